#pragma once

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QString>

namespace vantile {

// A plain-text label for a figure that changes every few seconds (a CPU
// share, a memory size). It holds the size its text asks for as a fixed
// size, so a new text of the same size repaints the label alone: a label's
// new text otherwise makes its layout and every layout above it place their
// items again, and repaint what moved, even when nothing did.
class FigureLabel final : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    // Does nothing when the text is the one shown.
    void setFigure(const QString& text);

    // The opaque colour the label lies on (its strip's or card's), or none.
    // With one the label paints every pixel of its own: a new figure
    // repaints the label alone, not what lies beneath it, and labels that
    // show the same figure alike (every pane's strip) lay its text out once
    // between them. Without one (the default) it is see-through.
    void setBackdrop(const QColor& color);
    QColor backdrop() const { return m_backdrop; }

    // The text's size, as QLabel measures a single line of plain text; the
    // same figure in the same font (every pane's strip shows it) is measured
    // once.
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitText();

    QSize m_size;
    // Read once per change: the widget works them out anew at every call.
    QMargins m_margins;
    QColor m_backdrop;
};

} // namespace vantile
