#pragma once

#include "input/TerminalGridGeometry.h"
#include "input/TerminalInputView.h"
#include "input/TerminalOutputSelection.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QUuid>

#include <memory>

class QPlainTextEdit;

namespace vantile {

class TerminalInputWidget;

// A small output for tools and widget tests, standing where a pane's output
// view will stand: a scroll area holding a read-only, mouse-selectable plain
// text view, with the pane's input view laid over the whole of it. It takes no
// keyboard focus, writes the live bottom edge (and, in alternate-screen mode,
// the live top edge) into the pane's geometry box, and the cell and grid
// sizes of its font as the pane would.
class StandInOutputView final : public QAbstractScrollArea, public TerminalOutputSelection {
    Q_OBJECT
public:
    static constexpr double kContentInset = 10;

    StandInOutputView(const QUuid& paneID, std::shared_ptr<TerminalGridGeometryBox> geometry,
                      QWidget* parent = nullptr);
    // Makes the overlay through the bridge, as the pane's output view does;
    // the bridge's box (a new one when it has none) is the pane's geometry.
    explicit StandInOutputView(TerminalInputView bridge, QWidget* parent = nullptr);
    ~StandInOutputView() override;

    TerminalInputWidget* inputView() const { return m_inputView; }
    QPlainTextEdit* textView() const { return m_text; }
    const std::shared_ptr<TerminalGridGeometryBox>& geometryBox() const { return m_geometry; }
    const QUuid& paneID() const { return m_paneID; }

    void setPlainText(const QString& text);
    void appendLine(const QString& line);
    void setTerminalFont(const QString& name, double size);
    // The last `rows` lines stand for an alternate screen: their top edge is
    // written as the live top.
    void setAlternateScreen(bool on);
    // Holds the geometry as given, whatever the font and size: for tools
    // that replay at a fixed grid.
    void pinGeometry(const TerminalGridGeometry& geometry);

    bool hasSelection() const override;
    QString selectedText() const override;
    void copySelection() override;
    void selectAll() override;
    void clearSelection() override;
    // No scrollback of its own: the keys go on to the shell.
    bool scrollScrollback(ScrollbackMove) override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTerminalSize();
    void updateLiveEdges();

    QUuid m_paneID;
    std::shared_ptr<TerminalGridGeometryBox> m_geometry;
    QPlainTextEdit* m_text = nullptr;
    TerminalInputWidget* m_inputView = nullptr;
    QFont m_font;
    bool m_alternateScreen = false;
    bool m_pinned = false;
};

} // namespace vantile
