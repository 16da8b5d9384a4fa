#pragma once

#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace vantile {

// The find bar's field: frameless, and the owner of Escape. Escape (and
// whatever the platform binds to cancel) closes the search and goes no
// further: not to the terminal, not to a window or menu shortcut.
class FindField final : public QLineEdit {
    Q_OBJECT
public:
    explicit FindField(QWidget* parent = nullptr);

    std::function<void()> onCancel;

    static bool isCancelKey(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// A borderless button that draws a symbol or a text in one colour; the
// pointing hand while hovered.
class FindBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    FindBarButton(const SymbolIcon& symbol, double points, QWidget* parent = nullptr);
    FindBarButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SymbolIcon> m_symbol;
    double m_points = 0;
    QColor m_color;
};

// The bar at the top of the output area while the pane's search is open:
// the magnifying glass, the field, a clear button while there is a query,
// and "Done". It only reports: every change of the query and every request
// to close; the pane decides what the search is and when the bar goes.
class OutputFindBar final : public QWidget {
    Q_OBJECT
public:
    explicit OutputFindBar(QWidget* parent = nullptr);

    std::function<void(const QString& query)> onQueryChanged;
    std::function<void()> onClose;

    FindField* field() const { return m_field; }
    // Shown only while the field holds text.
    FindBarButton* clearButton() const { return m_clear; }
    FindBarButton* doneButton() const { return m_done; }

    // The query as the pane holds it; setting it reports no change back.
    void setQuery(const QString& query);
    // Reads the palette again (appearance, accent).
    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged(const QString& text);

    FindField* m_field = nullptr;
    SymbolIconView* m_glass = nullptr;
    FindBarButton* m_clear = nullptr;
    FindBarButton* m_done = nullptr;
    bool m_settingQuery = false;
};

} // namespace vantile
