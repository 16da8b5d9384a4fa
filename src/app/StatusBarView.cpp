/*
 * Shows the layout, the number of panes, the active shell and the connection state in one row,
 * with two buttons for the sidebars. The constructor builds the widgets and connects the stores,
 * the session manager and the appearance notifier to refresh, which reads everything anew instead
 * of applying single changes. Clicks only call the sidebar store; the buttons change when its
 * signals come back. The sessions come and go, so watchSessions renews their connections whenever
 * the list or the active one changes.
 */
#include "app/StatusBarView.h"

#include "app/ChromeColors.h"
#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/SidebarStore.h"
#include "model/LayoutType.h"
#include "platform/qt/AppearanceNotifier.h"
#include "widgets/DotView.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vantile {

namespace {

// A borderless symbol button: the accent while its sidebar is shown, else
// the muted colour.
class SidebarToggle : public QAbstractButton {
public:
    SidebarToggle(SymbolIcon symbol, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(16, 16);
        setFocusPolicy(Qt::NoFocus);
        usePointingHandCursor(this);
    }
    // Takes the state and its text together, so the tooltip and the accessible name match the
    // colour. The property is a stored copy and has to be set again whenever the colour may have
    // changed, the accent included.
    void setShown(bool shown, const QString& text)
    {
        m_shown = shown;
        setToolTip(plainToolTip(text));
        setAccessibleName(text);
        // Readable by tests and accessibility inspectors alike.
        setProperty("symbolColor", color());
        update();
    }
    QColor color() const { return m_shown ? ChromeColors::accent() : ChromeColors::textMuted(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves a margin of 2 on each side of the 16 by 16 button. The colour is looked up at
        // paint time.
        m_symbol.paint(painter, QRectF(2, 2, 12, 12), color());
    }

private:
    SymbolIcon m_symbol;
    bool m_shown = false;
};

// The object name lets a label be found from outside; the parent owns the label.
QLabel* makeText(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(Fonts::system(11));
    return label;
}

// Passes the length explicitly, because a string view need not end in a null character.
QString fromStd(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// The stores and the session manager are held or captured by reference and must outlive this view.
// The appearance store is used only to connect its signal.
StatusBarView::StatusBarView(LayoutStore& layouts, SidebarStore& sidebars, AppearanceStore& appearance,
                             PTYSessionManager& sessions, QWidget* parent)
    : QWidget(parent)
    , m_layouts(layouts)
    , m_sidebars(sidebars)
    , m_sessions(sessions)
{
    setObjectName(QStringLiteral("statusBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);

    auto* left = new SidebarToggle(SymbolIcon::named("sidebar.left"), this);
    auto* right = new SidebarToggle(SymbolIcon::named("sidebar.right"), this);
    m_leftButton = left;
    m_rightButton = right;
    connect(left, &QAbstractButton::clicked, this, [&sidebars] { sidebars.toggleLeftSidebar(); });
    connect(right, &QAbstractButton::clicked, this, [&sidebars] { sidebars.toggleRightSidebar(); });
    row->addWidget(left);
    row->addWidget(right);

    // Each divider is also kept in m_dividers, so refresh can recolour them all when the
    // appearance changes.
    auto divider = [this] {
        QLabel* label = makeText(this, "statusDivider");
        // Two blanks, a middle dot, two blanks.
        label->setText(QStringLiteral("  \u00B7  "));
        m_dividers.append(label);
        return label;
    };
    row->addWidget(divider());

    auto* items = new QHBoxLayout;
    // The dividers bring their own blanks, so the layout adds no space between the items.
    items->setSpacing(0);
    m_layout = makeText(this, "layoutItem");
    items->addWidget(m_layout);
    items->addWidget(divider());
    m_paneCount = makeText(this, "paneCountItem");
    items->addWidget(m_paneCount);
    items->addWidget(divider());
    m_shellIcon = new SymbolIconView(SymbolIcon::named("terminal"), 10, ChromeColors::textSecondary(),
                                     FontWeight::Regular, this);
    items->addWidget(m_shellIcon);
    items->addSpacing(4);
    m_shell = makeText(this, "shellItem");
    // The shell's name comes from the session, so it is shown literally and not interpreted as
    // rich text.
    m_shell->setTextFormat(Qt::PlainText);
    items->addWidget(m_shell);
    row->addLayout(items);
    row->addStretch(1);

    auto* connection = new QHBoxLayout;
    connection->setSpacing(6);
    auto* dot = new DotView(6, this);
    dot->setObjectName(QStringLiteral("connectionDot"));
    m_dot = dot;
    connection->addWidget(dot, 0, Qt::AlignVCenter);
    m_connection = makeText(this, "connectionText");
    connection->addWidget(m_connection);
    row->addLayout(connection);

    connect(&sidebars, &SidebarStore::showLeftSidebarChanged, this, &StatusBarView::refresh);
    connect(&sidebars, &SidebarStore::showRightSidebarChanged, this, &StatusBarView::refresh);
    connect(&layouts, &LayoutStore::currentLayoutChanged, this, &StatusBarView::refresh);
    connect(&layouts, &LayoutStore::panesChanged, this, &StatusBarView::refresh);
    connect(&appearance, &AppearanceStore::accentPresetChanged, this, &StatusBarView::refresh);
    PTYSessionManager* manager = &sessions;
    // The connections are renewed before the refresh, so later changes of a newly active session
    // are already followed.
    connect(manager, &PTYSessionManager::activeSessionChanged, this, [this] {
        watchSessions();
        refresh();
    });
    connect(manager, &PTYSessionManager::sessionsChanged, this, [this] {
        watchSessions();
        refresh();
    });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &StatusBarView::refresh);
    // Sessions that exist before this view send no list change for it, so they are picked up here,
    // and refresh fills in the first texts and colours.
    watchSessions();
    refresh();
}

// Drops all earlier session connections before making new ones; otherwise each change of the list
// would add another refresh per signal.
void StatusBarView::watchSessions()
{
    for (const auto& connection : m_sessionConnections)
        disconnect(connection);
    m_sessionConnections.clear();
    PTYSessionManager& manager = m_sessions;
    auto watch = [this](PTYSession* session) {
        m_sessionConnections.append(connect(session, &PTYSession::isRunningChanged, this, &StatusBarView::refresh));
        m_sessionConnections.append(connect(session, &PTYSession::shellNameChanged, this, &StatusBarView::refresh));
    };
    for (const auto& registered : manager.sessions())
        if (registered.session)
            watch(registered.session.get());
    // The active session is watched even if the list does not hold it. One that is in both gets
    // two connections, which merely repeats a refresh that gives the same result.
    if (auto active = manager.activeSession())
        watch(active.get());
}

// Reads the colour back from the label's palette, so it reports what the label really holds.
QColor StatusBarView::textColor(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Can run at any time and in any number, since it derives everything from the current state of the
// stores and sessions.
void StatusBarView::refresh()
{
    const bool left = m_sidebars.showLeftSidebar();
    const bool right = m_sidebars.showRightSidebar();
    // The cast holds because the constructor stores only SidebarToggle objects in these two
    // members.
    static_cast<SidebarToggle*>(m_leftButton)
        ->setShown(left, left ? QStringLiteral("Hide left sidebar") : QStringLiteral("Show left sidebar"));
    static_cast<SidebarToggle*>(m_rightButton)
        ->setShown(right, right ? QStringLiteral("Hide right sidebar") : QStringLiteral("Show right sidebar"));

    const QColor secondary = ChromeColors::textSecondary();
    for (QLabel* divider : m_dividers)
        setTextColor(divider, ChromeColors::textMuted());
    m_layout->setText(QStringLiteral("Layout: ") + fromStd(toString(m_layouts.currentLayout())));
    setTextColor(m_layout, secondary);
    // No singular form: "1 Panes".
    m_paneCount->setText(QString::number(m_layouts.paneList().size()) + QStringLiteral(" Panes"));
    setTextColor(m_paneCount, secondary);

    PTYSessionManager& manager = m_sessions;
    const auto active = manager.activeSession();
    // Without an active session the icon and the name are hidden; the old name stays in the label
    // until the next active one replaces it.
    m_shellIcon->setVisible(bool(active));
    m_shellIcon->setColor(secondary);
    m_shell->setVisible(bool(active));
    if (active)
        setPlainLabelText(m_shell, fromStd(active->shellName()));
    setTextColor(m_shell, secondary);

    // The word follows the active pane; the colours any running shell.
    bool anyRunning = false;
    // One running session is enough, so the search stops at the first; entries without a session
    // are skipped.
    for (const auto& registered : manager.sessions()) {
        if (registered.session && registered.session->isRunning()) {
            anyRunning = true;
            break;
        }
    }
    // With no active session but a shell running elsewhere, this reads "Disconnected" in the
    // secondary colour beside an accent dot.
    m_connection->setText(active ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    setTextColor(m_connection, anyRunning ? secondary : ChromeColors::red());
    m_dotColor = anyRunning ? ChromeColors::accent() : ChromeColors::red();
    static_cast<DotView*>(m_dot)->setColor(m_dotColor);
    // Repaints the bar itself, whose background colour is looked up in paintEvent and may have
    // changed with the appearance.
    update();
}

void StatusBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ChromeColors::cardBackground());
}

} // namespace vantile
