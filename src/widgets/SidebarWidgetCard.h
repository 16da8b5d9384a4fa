#pragma once

#include "model/WidgetType.h"
#include "platform/qt/Motion.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QToolButton>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vantile {

class SymbolIconView;

// The name a widget goes by in the column's help texts.
QString widgetDisplayName(WidgetType type);

// The ✕ at the end of a card's header: the symbol at 9 pt medium in an 18 pt
// square. `HoverSquare` shows a rounded square in the border colour and turns
// the cross from muted to primary while hovered (with a quick spring);
// `Circle` always sits on a faint circle and never changes.
class CardDismissButton final : public QToolButton {
    Q_OBJECT
public:
    enum class Look { HoverSquare, Circle };
    static constexpr int kSide = 18;

    explicit CardDismissButton(QWidget* parent = nullptr);

    Look look() const { return m_look; }
    void setLook(Look look);
    bool isHovered() const { return m_hovered; }
    // 0 at rest, 1 fully hovered; between while the spring runs.
    double hoverProgress() const { return m_hover.value(); }
    // The colours it paints with now.
    QColor symbolColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    Look m_look = Look::HoverSquare;
    bool m_hovered = false;
    Motion m_hover;
};

// One card of the right sidebar, painted the same for every widget: a
// rounded 12 pt card in the card background of the appearance, 12 pt of
// padding, and a header row of an optional symbol, the title at 10 pt bold
// and the dismiss button last. A widget adds its rows below the header and
// picks its row spacing and its dismiss button's look and texts.
//
// The column calls resetState() to start a card afresh; a card closes
// whatever menu or dialog it has open first, so nothing it owns is torn down
// while a nested event loop runs inside it.
class SidebarWidgetCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr double kCornerRadius = 12;

    SidebarWidgetCard(WidgetType type, std::function<void()> onDismiss, QWidget* parent = nullptr);

    WidgetType type() const { return m_type; }
    // The opaque colour the card is filled with, inside its rounded corners.
    static QColor backgroundColor();
    // Closes open menus and dialogs of the card, then drops its view state.
    void resetState();
    // How many times the card was started afresh (tests read it).
    int resetCount() const { return m_resetCount; }
    CardDismissButton* dismissButton() const { return m_dismiss; }
    QLabel* titleLabel() const { return m_title; }
    // The header's symbol, when the widget gave one.
    SymbolIconView* headerSymbol() const { return m_symbol; }

protected:
    // The widget's own view state goes back to its start here.
    virtual void clearViewState() {}
    // Runs after an appearance change, once the header has its new colours.
    virtual void refreshColors() {}

    // The header: `symbol` null for none.
    void setHeader(const char* symbol, const QString& title);
    void setHeaderSpacing(int spacing);
    // Puts a control in the header just before the dismiss button.
    void addHeaderItem(QWidget* item);
    // The dismiss button's look; an empty tooltip gives none.
    void setDismissLook(CardDismissButton::Look look, const QString& toolTip, const QString& accessibleName);
    // The card's column: the header, then the widget's rows.
    QVBoxLayout* rows() const { return m_rows; }
    void setRowSpacing(int spacing);

    void paintEvent(QPaintEvent* event) override;

private:
    void refreshHeaderColors();

    WidgetType m_type;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_rows = nullptr;
    QHBoxLayout* m_header = nullptr;
    SymbolIconView* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    CardDismissButton* m_dismiss = nullptr;
    int m_resetCount = 0;
};

} // namespace vantile
