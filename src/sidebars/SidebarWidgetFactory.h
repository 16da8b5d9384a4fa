#pragma once

#include "model/WidgetType.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace vantile {

class WidgetDataStore;

// The name a widget goes by in the column's help texts.
QString widgetDisplayName(WidgetType type);

// One card of the right sidebar. The column calls resetState() to start a
// card afresh; a card closes whatever menu or dialog it has open first, so
// nothing it owns is torn down while a nested event loop runs inside it.
class SidebarWidgetCard : public QFrame {
    Q_OBJECT
public:
    SidebarWidgetCard(WidgetType type, std::function<void()> onDismiss, QWidget* parent = nullptr);

    WidgetType type() const { return m_type; }
    // Closes open menus and dialogs of the card, then drops its view state.
    void resetState();
    // How many times the card was started afresh (tests read it).
    int resetCount() const { return m_resetCount; }
    QToolButton* dismissButton() const { return m_dismiss; }

protected:
    // The widget's own view state goes back to its start here.
    virtual void clearViewState() {}

private:
    WidgetType m_type;
    std::function<void()> m_onDismiss;
    QLabel* m_title = nullptr;
    QToolButton* m_dismiss = nullptr;
    int m_resetCount = 0;
};

// The one place the column gets its widgets from: a card of the kind with a
// dismiss button that calls `onDismiss`. Recent Commands shows at most
// `maxDisplayCount` entries in `visibleRowCount` rows.
SidebarWidgetCard* makeSidebarWidget(WidgetDataStore& widgetData, WidgetType type, std::function<void()> onDismiss,
                                     QWidget* parent);

} // namespace vantile
