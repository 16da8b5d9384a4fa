#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <memory>

class QLabel;

namespace vantile {

class AppState;
class SymbolIconView;

// The one-line strip along the bottom of the window: the two sidebar
// toggles, the layout's name, the number of panes, the active pane's shell,
// and on the right a dot with the connection state. The word follows whether
// a pane is active; the colours follow whether any pane's shell still runs.
class StatusBarView : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarView(std::shared_ptr<AppState> state, QWidget* parent = nullptr);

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

    std::shared_ptr<AppState> m_state;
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
