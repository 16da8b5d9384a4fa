#include "sidebars/SidebarWidgetFactory.h"

#include "model/QtColor.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantile {

namespace {

// Stand-in heights, close to what the finished widgets take.
int standInHeight(WidgetType type)
{
    switch (type) {
    case WidgetType::systemStats: return 150;
    case WidgetType::shortcuts: return 170;
    case WidgetType::notes: return 160;
    case WidgetType::calendar: return 210;
    case WidgetType::recentCommands: return 170;
    }
    return 150;
}

} // namespace

QString widgetDisplayName(WidgetType type)
{
    switch (type) {
    case WidgetType::systemStats: return QStringLiteral("System Stats");
    case WidgetType::shortcuts: return QStringLiteral("Shortcuts");
    case WidgetType::notes: return QStringLiteral("Notes");
    case WidgetType::calendar: return QStringLiteral("Calendar");
    case WidgetType::recentCommands: return QStringLiteral("Recent Commands");
    }
    return {};
}

SidebarWidgetCard::SidebarWidgetCard(WidgetType type, std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent)
    , m_type(type)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("SidebarWidgetCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SidebarWidgetCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(toQColor(AppTheme::cardBackground()).name(), toQColor(AppTheme::border()).name()));
    setMinimumHeight(standInHeight(type));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 8, 10);
    auto* header = new QHBoxLayout;
    m_title = new QLabel(this);
    setPlainLabelText(m_title, widgetDisplayName(type).toUpper());
    m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 11px;")
                               .arg(toQColor(AppTheme::textSecondary()).name()));
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    m_dismiss->setText(QStringLiteral("×"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(plainToolTip(QStringLiteral("Hide")));
    usePointingHandCursor(m_dismiss);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_dismiss);
    layout->addLayout(header);
    layout->addStretch(1);
}

void SidebarWidgetCard::resetState()
{
    // A menu or dialog runs its own event loop: close it and let it return
    // before anything of the card changes underneath it.
    for (auto* menu : findChildren<QMenu*>())
        if (menu->isVisible())
            menu->close();
    for (auto* dialog : findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
    clearViewState();
    ++m_resetCount;
}

SidebarWidgetCard* makeSidebarWidget(WidgetDataStore& /*widgetData*/, WidgetType type, std::function<void()> onDismiss,
                                     QWidget* parent)
{
    // The finished widgets take their place here, each reading the store.
    return new SidebarWidgetCard(type, std::move(onDismiss), parent);
}

} // namespace vantile
