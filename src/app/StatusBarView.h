#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMetaObject>
#include <QWidget>

class QLabel;

namespace vantile {

class AppearanceStore;
class LayoutStore;
class PTYSessionManager;
class SidebarStore;
class SymbolIconView;

// The one-line strip along the bottom of the window: the two sidebar
// toggles, the layout's name, the number of panes, the active pane's shell,
// and on the right a dot with the connection state. The word follows whether
// a pane is active; the colours follow whether any pane's shell still runs.
class StatusBarView : public QWidget {
    Q_OBJECT
public:
    StatusBarView(LayoutStore& layouts, SidebarStore& sidebars, AppearanceStore& appearance,
                  PTYSessionManager& sessions, QWidget* parent = nullptr);

    QAbstractButton* leftSidebarButton() const { return m_leftButton; }
    QAbstractButton* rightSidebarButton() const { return m_rightButton; }
    QLabel* layoutItem() const { return m_layout; }
    QLabel* paneCountItem() const { return m_paneCount; }
    // Hidden while no pane is active.
    SymbolIconView* shellIcon() const { return m_shellIcon; }
    QLabel* shellItem() const { return m_shell; }
    QLabel* connectionText() const { return m_connection; }
    QColor connectionDotColor() const { return m_dotColor; }
    // The colour a label is drawn in.
    static QColor textColor(const QLabel* label);

    // Reads the store and the sessions again; runs on every change of what
    // the strip shows.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void watchSessions();

    LayoutStore& m_layouts;
    SidebarStore& m_sidebars;
    PTYSessionManager& m_sessions;
    QAbstractButton* m_leftButton = nullptr;
    QAbstractButton* m_rightButton = nullptr;
    QList<QLabel*> m_dividers;
    QLabel* m_layout = nullptr;
    QLabel* m_paneCount = nullptr;
    SymbolIconView* m_shellIcon = nullptr;
    QLabel* m_shell = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_connection = nullptr;
    QColor m_dotColor;
    QList<QMetaObject::Connection> m_sessionConnections;
};

} // namespace vantile
