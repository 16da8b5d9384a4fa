/*
 * Builds the settings window's content once, then switches, overlays and recolours it in place.
 * The constructor lays a header, the tab switch and a page stack in one column and hands each tab
 * on the pages the stores it needs. A tab choice goes from the switch through setSelectedTab to
 * the stack, where a tab's enum value is its page index. Toast requests set one of two flags, and
 * syncToast turns both flags into what the single toast widget shows. Alerts and legal sheets open
 * on top, and the view guards against being destroyed while a confirmation is up.
 */
#include "settings/SettingsView.h"

#include "onboarding/PrivacyPolicyView.h"
#include "onboarding/TermsOfServiceView.h"
#include "settings/AboutTab.h"
#include "settings/GeneralSettingsTab.h"
#include "settings/LegalRowButton.h"
#include "settings/RingColorSettings.h"
#include "settings/SettingsAlerts.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsTabSwitch.h"
#include "settings/SettingsToast.h"
#include "settings/ShortcutsSettingsView.h"

#include "model/AppState.h"
#include "model/QtColor.h"
#include "model/SettingsBackup.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "theme/AppTheme.h"
#include "widgets/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantile {

namespace {

constexpr double kClosePoints = 18;
constexpr int kToastTopPadding = 8;

QColor cardBackground()
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground);
}

} // namespace

// The values bind by position, so their order must follow the members of Stores. Those are
// references: the AppState has to outlive a view built from them.
SettingsView::Stores SettingsView::Stores::of(AppState& state)
{
    return {state.settingsBackup(),   state.appearance(),    state.widgetData(), state.shortcuts(),
            state.terminalSettings(), state.terminalSizes(), state.defaults()};
}

QString SettingsView::resetMessage()
{
    return QStringLiteral("This will restore all settings to their factory defaults and clear all saved data. "
                          "This action cannot be undone.");
}

SettingsView::SettingsView(Stores stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
{
    setObjectName(QStringLiteral("SettingsView"));
    // At least the card's size; a larger window gives the tabs more room.
    setMinimumWidth(kWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->addStretch(1);
    m_close = new SymbolButton(SymbolIcon::named("xmark.circle.fill"), kClosePoints, QStringLiteral("Close settings"),
                               this);
    connect(m_close, &QAbstractButton::clicked, this, &SettingsView::dismissRequested);
    header->addWidget(m_close);
    column->addLayout(header);

    auto* switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(12, 0, 12, 8);
    m_tabSwitch = new SettingsTabSwitch(this);
    // The signal carries a plain int, so the switch must number its tabs as the Tab enum does, 0
    // to 2.
    connect(m_tabSwitch, &SettingsTabSwitch::selectedChanged, this, [this](int tab) { setSelectedTab(Tab(tab)); });
    switchRow->addWidget(m_tabSwitch);
    column->addLayout(switchRow);

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("settingsContent"));
    m_content->setMinimumSize(kWidth, kContentHeight);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Listed in the order of Tab's values. The loop adds the pages in that order too, so a new tab
    // needs its enum value, its name and a larger m_pages together.
    static constexpr std::array<const char*, 3> kPageNames{"generalTab", "shortcutsTab", "aboutTab"};
    for (std::size_t tab = 0; tab < m_pages.size(); ++tab) {
        auto* page = new QWidget(m_content);
        page->setObjectName(QString::fromLatin1(kPageNames[tab]));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_pages[tab] = page;
        m_content->addWidget(page);
    }
    // Adding the tab to the page's layout makes the page its parent, and so its owner.
    auto* general = new GeneralSettingsTab(*this, m_stores.widgetData, m_stores.settingsBackup);
    general->section(GeneralSettingsTab::Section::RingColors)->addRow(new RingColorSettings(m_stores.appearance));
    m_pages[std::size_t(Tab::General)]->layout()->addWidget(general);
    buildAboutPlace();
    QWidget* shortcutsPage = m_pages[std::size_t(Tab::Shortcuts)];
    shortcutsPage->layout()->addWidget(new ShortcutsSettingsView(m_stores.shortcuts, shortcutsPage));
    column->addWidget(m_content, 1);

    // Created after the page stack, so as the later sibling it is drawn above it. It sits in no
    // layout; placeToast alone sets its geometry.
    m_toast = new SettingsToast(this);

    // With this view as the receiver, Qt drops the connection when the view is destroyed, though
    // the shared notifier lives on.
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &SettingsView::refreshColors);
    refreshColors();
}

// The sheets are created on window(), not on this view, so they need deleting here. A sheet
// already destroyed reads as null through its QPointer, and deleting null does nothing.
SettingsView::~SettingsView()
{
    // The sheets are windows of their own: they go with the settings.
    delete m_termsSheet.data();
    delete m_privacySheet.data();
}

// Runs after the page loop in the constructor, because it takes the About page and its layout from
// m_pages.
void SettingsView::buildAboutPlace()
{
    auto* page = m_pages[std::size_t(Tab::About)];
    m_aboutTab = new AboutTab(page);
    m_termsRow = m_aboutTab->termsRow();
    m_privacyRow = m_aboutTab->privacyRow();
    connect(m_termsRow, &QAbstractButton::clicked, this, &SettingsView::showTermsOfService);
    connect(m_privacyRow, &QAbstractButton::clicked, this, &SettingsView::showPrivacyPolicy);
    page->layout()->addWidget(m_aboutTab);
}

void SettingsView::setSelectedTab(Tab tab)
{
    m_selectedTab = tab;
    // When the change came from the switch, this hands the same value back. setSelected must not
    // announce a tab it already has, or the two would call each other without end.
    m_tabSwitch->setSelected(int(tab));
    // At once: no transition between tabs.
    m_content->setCurrentIndex(int(tab));
}

void SettingsView::showToast(Toast toast)
{
    const bool isExport = toast == Toast::Export;
    bool& flag = isExport ? m_showExportSuccess : m_showImportSuccess;
    TaskHandle& task = isExport ? m_exportToastTask : m_importToastTask;
    // Without this the hide of an earlier call would cut the new toast short: with calls at 0 s
    // and 1 s, the first task would hide it at 1.8 s instead of 2.8 s.
    task.cancel();
    flag = true;
    syncToast();
    // The handle belongs to the view: closing the window cancels the hide.
    task = Clock::shared().schedule(kToastDuration, [this, isExport] {
        (isExport ? m_showExportSuccess : m_showImportSuccess) = false;
        syncToast();
    });
}

void SettingsView::syncToast()
{
    // Export is tested first, so an import shown meanwhile waits beneath it. With export at 0 s
    // and import at 1 s, the export text stays until 1.8 s, then the import text until 2.8 s.
    if (m_showExportSuccess)
        m_toast->present(QStringLiteral("Settings exported successfully"));
    else if (m_showImportSuccess)
        m_toast->present(QStringLiteral("Settings imported successfully"));
    else
        m_toast->dismiss();
    // The size hint depends on the text, so each change of text needs a new position.
    placeToast();
}

void SettingsView::placeToast()
{
    // Centred over the top edge of the page, its card 8 pt below that edge;
    // the toast's own margin holds its shadow.
    const QSize size = m_toast->sizeHint();
    // The stack and the toast are both children of this view, so their coordinates match. A stack
    // 520 wide at x 0 and a toast 220 wide give x = (520 - 220) / 2 = 150.
    const QPoint top = m_content->geometry().topLeft();
    m_toast->setGeometry(top.x() + (m_content->width() - size.width()) / 2,
                         top.y() + kToastTopPadding - SettingsToast::kShadowMargin, size.width(), size.height());
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

void SettingsView::confirmResetAllSettings()
{
    m_showResetConfirmation = true;
    // The confirmation returns its answer only once it is closed, and the view may be destroyed
    // meanwhile. Members, the stores included, may be touched only after the check below.
    const QPointer<SettingsView> self(this);
    const bool reset = confirmDestructive(resetTitle(), resetMessage(), QStringLiteral("Reset"));
    if (!self)
        return;
    m_showResetConfirmation = false;
    if (reset)
        m_stores.settingsBackup.resetAllSettings();
}

void SettingsView::showImportError(const QString& message)
{
    m_importErrorMessage = message;
    showFailure(QStringLiteral("Import Failed"), m_importErrorMessage);
}

void SettingsView::showExportError(const QString& message)
{
    m_exportErrorMessage = message;
    showFailure(QStringLiteral("Export Failed"), m_exportErrorMessage);
}

// Takes the member itself rather than a copy of its text, so that dismissing the alert can clear
// what the error accessors report.
void SettingsView::showFailure(const QString& title, std::optional<QString>& message)
{
    presentFailure(title, message, this);
}

// The pointer turns null when the dialog is destroyed, not when it is hidden, so a sheet can open
// again only after the former one is deleted.
void SettingsView::showTermsOfService()
{
    if (!m_termsSheet)
        openSheet(m_termsSheet, new TermsOfServiceView(window()));
}

void SettingsView::showPrivacyPolicy()
{
    if (!m_privacySheet)
        openSheet(m_privacySheet, new PrivacyPolicyView(window()));
}

QDialog* SettingsView::openSheet(QPointer<QDialog>& slot, QDialog* sheet)
{
    slot = sheet;
    // open() returns at once, unlike exec(), so the slot is already filled while the sheet is up.
    sheet->open();
    return sheet;
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), cardBackground());
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshColors();
}

void SettingsView::refreshColors()
{
    // Re-evaluates every colour the window draws; nothing is rebuilt, so the
    // tab, the toast and whatever a tab has under way stay as they are.
    m_close->setColor(toQColor(AppTheme::textSecondary()));
    update();
    // The search is recursive, so widgets deep inside the tabs repaint too. update() only queues a
    // paint, so repeated calls in one turn merge.
    for (auto* child : findChildren<QWidget*>())
        child->update();
}

} // namespace vantile
