/*
 * Builds the window's content once, then keeps it in step with the store through signals. Changes
 * in opacity, appearance or accessibility go through evaluate, which settles whether the window is
 * translucent and refills the areas. The store's flags bring up and take down the tour, settings,
 * rename dialog and layout-switch question, and when one of these closes its flag is lowered
 * again, so handlers must tolerate being called back. Focus changes in the window end in one
 * queued step that gives the keyboard to the tour or the active pane.
 */
#include "app/MainWindowView.h"

#include "app/AppCommands.h"
#include "app/MainWindowParts.h"
#include "app/RenameDialog.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "model/AppState.h"
#include "model/QtColor.h"
#include "onboarding/WelcomeView.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/SystemAppearance.h"
#include "settings/SettingsDialog.h"
#include "sidebars/RightSidebarView.h"
#include "theme/AppTheme.h"
#include "widgets/PictureTransition.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vantile {

namespace {

QColor themeBackground()
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightBackground : AppTheme::darkBackground);
}

// The dark background, used behind the column while transparency is reduced
// whatever the appearance.
const QColor kReducedTransparencyBackground = QColor::fromRgb(17, 18, 20);

// Wraps a part in a plain widget, so that the background around it can be filled without touching
// the part's own palette. The part is reparented here, which is why callers may create it with no
// parent; the returned area then owns it.
QWidget* areaAround(QWidget* part, QWidget* parent, int margin = 0)
{
    auto* area = new QWidget(parent);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    part->setParent(area);
    layout->addWidget(part);
    return area;
}

// No color means the widget paints no background and what lies behind it shows through. The
// palette keeps its last color then, which has no effect while automatic filling is off.
void fill(QWidget* widget, const std::optional<QColor>& color)
{
    widget->setAutoFillBackground(color.has_value());
    if (color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, *color);
        widget->setPalette(palette);
    }
}

} // namespace

// All widgets are made before the first sync and evaluate calls, because those use the member
// pointers without checking them. A part added to evaluate or syncSidebars must therefore be
// created above them.
MainWindowView::MainWindowView(std::shared_ptr<AppState> state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_accessibility(AccessibilityEnvironment::shared().snapshot())
{
    setObjectName(QStringLiteral("MainWindowView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    AppState* store = m_state.get();

    m_backdrop = makeWindowBackdrop(this);

    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("mainColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = makeTitleBar(m_state, nullptr);
    m_titleArea = areaAround(m_titleBar, m_column);
    column->addWidget(m_titleArea);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftGroup = new QWidget(m_column);
    m_leftGroup->setObjectName(QStringLiteral("leftGroup"));
    auto* left = new QHBoxLayout(m_leftGroup);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_leftSidebar = makeLeftSidebar(m_state, m_leftGroup);
    // The handle's callbacks hold the state weakly, so they do not prolong its life. Once it is
    // gone, reading gives the default width and writing does nothing.
    std::weak_ptr<AppState> weak = m_state;
    m_resizeHandle = makeSidebarResizeHandle(
        [weak] {
            auto s = weak.lock();
            return s ? s->sidebars().leftSidebarWidth() : SidebarStore::kDefaultSidebarWidth;
        },
        [weak](double width) {
            if (auto s = weak.lock())
                s->sidebars().setLeftSidebarWidth(width);
        },
        SidebarStore::kMinSidebarWidth, SidebarStore::kMaxSidebarWidth, m_leftGroup);
    left->addWidget(m_leftSidebar);
    left->addWidget(m_resizeHandle);
    row->addWidget(m_leftGroup);

    m_grid = makeGrid(m_state, nullptr);
    m_gridArea = areaAround(m_grid, m_column, kGridMargin);
    m_gridArea->setObjectName(QStringLiteral("gridArea"));
    m_gridArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_gridArea->setMinimumSize(0, 0);
    row->addWidget(m_gridArea, 1);

    m_divider = new QWidget(m_column);
    m_divider->setObjectName(QStringLiteral("rightDivider"));
    m_divider->setFixedWidth(1);
    row->addWidget(m_divider);
    // The cheat sheet runs what the menu items run, on this window's store.
    const auto commands = std::make_shared<AppCommands>(m_state);
    m_rightSidebar = new RightSidebarView(SidebarWidgetSources{m_state->widgetData(), m_state->shortcuts(),
                                                               AppCommands::shortcutsWidgetActions(commands)},
                                          m_column);
    row->addWidget(m_rightSidebar);
    column->addLayout(row, 1);

    m_statusBar = makeStatusBar(m_state, nullptr);
    m_statusArea = areaAround(m_statusBar, m_column);
    column->addWidget(m_statusArea);

    connect(&store->terminalSettings(), &TerminalSettingsStore::terminalOpacityChanged, this,
            &MainWindowView::evaluate);
    connect(&store->appearance(), &AppearanceStore::accentPresetChanged, this, &MainWindowView::repaintAll);
    // An appearance change rereads the accessibility settings first, so the evaluation after it
    // works with the current snapshot. Other kinds of change only need the evaluation.
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this,
            [this](AppearanceNotifier::Changes what) {
                if (what & AppearanceNotifier::Change::Appearance)
                    refreshAccessibility();
                evaluate();
            });
    connect(&store->sidebars(), &SidebarStore::showLeftSidebarChanged, this, &MainWindowView::syncSidebars);
    connect(&store->sidebars(), &SidebarStore::showRightSidebarChanged, this, &MainWindowView::syncSidebars);
    connect(store, &AppState::showWelcomeChanged, this, [this] { syncWelcome(true); });
    connect(store, &AppState::showSettingsChanged, this, &MainWindowView::syncSettings);
    connect(&store->layouts(), &LayoutStore::showRenameAlertChanged, this, &MainWindowView::renameAlertChanged);
    connect(&store->layouts(), &LayoutStore::showLayoutSwitchAlertChanged, this,
            &MainWindowView::layoutSwitchAlertChanged);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keyboardMoved(now); });

    syncSidebars();
    // The window opens with the layer in place; only later changes move.
    syncWelcome(false);
    evaluate();
    // A flag already raised before this view existed sends no signal, so it is picked up here. The
    // sheet waits for the event loop instead of opening inside the constructor.
    if (store->showSettings())
        QTimer::singleShot(0, this, &MainWindowView::syncSettings);
    // No timer is needed here, since the handler queues the question itself. The check matters:
    // called with the flag down, the handler would clear the pending switch.
    if (store->layouts().showLayoutSwitchAlert())
        layoutSwitchAlertChanged();
}

MainWindowView::~MainWindowView() = default;

// The fills swap with translucency. When opaque, the column and the grid area are filled and the
// other areas stay clear over the column. When translucent, the column and the grid area are
// clear, so the bars and sidebars need fills of their own.
std::optional<QColor> MainWindowView::areaBackground(Area area) const
{
    if (area == Area::MainColumn) {
        if (m_isTransparent)
            return std::nullopt;
        return m_accessibility.reduceTransparency ? kReducedTransparencyBackground : themeBackground();
    }
    if (area == Area::Grid)
        return m_isTransparent ? std::nullopt : std::optional<QColor>(themeBackground());
    // The chrome around the panes stays solid while the window is
    // translucent; only the grid area shows the desktop through.
    return m_isTransparent ? std::optional<QColor>(themeBackground()) : std::nullopt;
}

bool MainWindowView::hasBackdrop() const
{
    // Asks whether the backdrop would show if this view were shown, so the answer also holds
    // before the window first appears.
    return m_backdrop->isVisibleTo(this);
}

// The snapshot is stored for other readers before evaluate runs, so whatever is redrawn by it
// finds the new values.
void MainWindowView::refreshAccessibility()
{
    m_accessibility = SystemAppearance::accessibility();
    AppearanceNotifier::shared().storeAccessibility(m_accessibility);
    evaluate();
}

void MainWindowView::evaluate()
{
    // Reduced transparency wins over the opacity setting: at 0.8 the window is translucent only
    // while that option is off. An opacity of 1.0 is opaque either way.
    m_isTransparent = m_state->terminalSettings().terminalOpacity() < kOpaqueFrom
        && !m_accessibility.reduceTransparency;
    m_backdrop->setVisible(m_isTransparent);
    fill(m_column, areaBackground(Area::MainColumn));
    fill(m_titleArea, areaBackground(Area::TitleBar));
    fill(m_leftGroup, areaBackground(Area::LeftSidebar));
    fill(m_gridArea, areaBackground(Area::Grid));
    fill(m_rightSidebar, areaBackground(Area::RightSidebar));
    fill(m_statusArea, areaBackground(Area::StatusBar));
    fill(m_divider, toQColor(AppTheme::border()));
    applyMainWindowChrome(window(), m_isTransparent);
    repaintAll();
}

void MainWindowView::repaintAll()
{
    // Views take the accent from the theme, which nobody observes: the
    // whole window draws again.
    update();
    for (auto* child : findChildren<QWidget*>())
        child->update();
}

void MainWindowView::syncSidebars()
{
    m_leftGroup->setVisible(m_state->sidebars().showLeftSidebar());
    m_divider->setVisible(m_state->sidebars().showRightSidebar());
    m_rightSidebar->setVisible(m_state->sidebars().showRightSidebar());
}

WelcomeView* MainWindowView::welcomeView() const
{
    // The layer can still exist while hidden and waiting for deletion. It counts as absent then,
    // so it neither holds the keyboard nor blocks a new showing.
    return m_welcome && m_welcome->isVisibleTo(this) ? m_welcome.data() : nullptr;
}

void MainWindowView::syncWelcome(bool animated)
{
    const bool shown = m_state->showWelcome();
    // Compares the wanted state with what is on screen, so a repeated signal does not restart the
    // tour or its motion.
    if (shown == (m_welcome && m_welcome->isVisibleTo(this)))
        return;
    if (shown) {
        // A fresh layer for every showing, from its first page.
        delete m_welcome.data();
        m_welcome = new WelcomeView(WelcomeView::Stores::of(*m_state), this);
        // Dismissing goes through the store; the layer is taken down only when showWelcomeChanged
        // comes back to this method.
        connect(m_welcome, &WelcomeView::dismissRequested, m_state.get(), &AppState::dismissWelcome);
        // The layer is in no layout, so it is sized by hand here and again in resizeEvent.
        m_welcome->setGeometry(rect());
        m_welcome->show();
        m_welcome->raise();
        // The tour holds the keyboard while it is shown.
        m_welcome->setFocus(Qt::OtherFocusReason);
        if (animated)
            PictureTransition::start(m_welcome, PictureTransition::Direction::In, kWelcomeMotion, kWelcomeInScale);
        return;
    }
    // The keyboard goes back to the active pane as the tour goes.
    queueKeyboardReturn();
    if (!animated) {
        delete m_welcome.data();
        return;
    }
    // The callback keeps its own guarded pointer to the old layer. By the time the motion ends,
    // m_welcome may already refer to a fresh one, or the old one may have been deleted by a new
    // showing.
    QPointer<WelcomeView> leaving = m_welcome;
    PictureTransition::start(leaving, PictureTransition::Direction::Out, kWelcomeMotion, kWelcomeOutScale, [leaving] {
        if (leaving)
            leaving->deleteLater();
    });
}

namespace {

void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void MainWindowView::openSettingsWindow()
{
    // An open sheet takes precedence, so the two settings dialogs are not opened side by side.
    if (m_settingsSheet) {
        bringForward(m_settingsSheet);
        return;
    }
    if (!m_settingsWindow) {
        // The main window as its parent keeps it above that window, whatever
        // is clicked there; it closes for good, so the next one starts on
        // the General tab.
        auto* settings = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal, window());
        settings->setObjectName(QStringLiteral("SettingsWindow"));
        m_settingsWindow = settings;
    }
    bringForward(m_settingsWindow);
}

// Brings the sheet in line with the store's flag. A raised flag opens a sheet, unless one is
// already there or the separate window can be brought forward; a lowered flag closes the sheet.
void MainWindowView::syncSettings()
{
    if (m_state->showSettings()) {
        if (m_settingsSheet)
            return;
        if (m_settingsWindow) {
            // The gear with the window open: that one comes forward, no second.
            bringForward(m_settingsWindow);
            // No sheet was opened, so the flag must come down here or the next request would find
            // it already raised. The resulting call back into this method finds no sheet and does
            // nothing.
            m_state->setShowSettings(false);
            return;
        }
        auto* sheet = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::WindowModal, window());
        sheet->setObjectName(QStringLiteral("settingsSheet"));
        // However the sheet ends, the flag is lowered with it.
        connect(sheet, &QDialog::finished, this, [this] { m_state->setShowSettings(false); });
        m_settingsSheet = sheet;
        sheet->open();
        return;
    }
    if (m_settingsSheet)
        m_settingsSheet->close();
}

void MainWindowView::renameAlertChanged()
{
    if (!m_state->layouts().showRenameAlert()) {
        // finishRename also lowers the flag, after the dialog has hidden itself. The visibility
        // check keeps that call from rejecting a dialog that is already finished.
        if (m_renameDialog && m_renameDialog->isVisible())
            m_renameDialog->reject();
        return;
    }
    if (const auto target = m_state->layouts().renameTargetPaneID()) {
        for (const auto& pane : m_state->layouts().paneList())
            if (pane.id == *target)
                m_renameText = QString::fromStdString(pane.title);
    }
    // The dialog is created once and reused, so finished is connected a single time and each
    // closing runs finishRename once.
    if (!m_renameDialog) {
        m_renameDialog = new RenameDialog(window());
        connect(m_renameDialog, &QDialog::finished, this,
                [this](int result) { finishRename(result == QDialog::Accepted); });
    }
    m_renameDialog->field()->setText(m_renameText);
    m_renameDialog->field()->selectAll();
    // open returns at once and does not wait for an answer; the result arrives through the
    // finished signal.
    m_renameDialog->open();
    m_renameDialog->field()->setFocus();
}

void MainWindowView::finishRename(bool renamed)
{
    // The text is kept after a cancel as well, so renameText reports what was last in the field.
    m_renameText = m_renameDialog->field()->text();
    if (renamed) {
        if (const auto target = m_state->layouts().renameTargetPaneID())
            m_state->layouts().renamePane(*target, m_renameText.toStdString());
    }
    // The target is cleared only after the rename above has read it, and the flag is lowered last,
    // so whoever reacts to the flag finds no target left over.
    m_state->layouts().setRenameTargetPaneID(std::nullopt);
    m_state->layouts().setShowRenameAlert(false);
}

QString MainWindowView::layoutSwitchTitle() const
{
    if (const auto& pending = m_state->layouts().pendingLayoutSwitch())
        return QStringLiteral("Switch to ") + QString::fromUtf8(toString(pending->layout)) + QStringLiteral("?");
    return QStringLiteral("Switch Layout?");
}

// The count picks the noun: 1 gives "close 1 terminal", 3 gives "close 3 terminals".
QString MainWindowView::layoutSwitchWarningMessage(const PendingLayoutSwitch& pending)
{
    return QStringLiteral("Switching to ") + QString::fromUtf8(toString(pending.layout))
        + QStringLiteral(" will close ") + QString::number(pending.runningPaneCount) + QStringLiteral(" ")
        + (pending.runningPaneCount == 1 ? QStringLiteral("terminal") : QStringLiteral("terminals"))
        + QStringLiteral(" you've typed into. The shell process will be terminated and anything you ran in it will "
                         "be lost. Terminals where you haven't typed anything close without asking.");
}

void MainWindowView::layoutSwitchAlertChanged()
{
    if (!m_state->layouts().showLayoutSwitchAlert()) {
        // However the confirmation went away, its switch goes with it.
        m_state->layouts().setPendingLayoutSwitch(std::nullopt);
        return;
    }
    // Asked from the store's own setter: present once it has returned.
    if (m_layoutSwitchQueued || m_presentingLayoutSwitch)
        return;
    m_layoutSwitchQueued = true;
    QTimer::singleShot(0, this, &MainWindowView::presentLayoutSwitch);
}

void MainWindowView::presentLayoutSwitch()
{
    // Cleared before any early return, otherwise a later request would be taken for one still
    // queued and never be shown.
    m_layoutSwitchQueued = false;
    // The flag may have been lowered between queuing and this turn, in which case the question is
    // no longer wanted.
    if (!m_state->layouts().showLayoutSwitchAlert())
        return;
    // This is a copy, so it still holds the switch the user was asked about even if the store's
    // pending switch changes meanwhile.
    const auto pending = m_state->layouts().pendingLayoutSwitch();
    if (!pending) {
        // Nothing to confirm: lower the flag so the next request raises it.
        m_state->layouts().setShowLayoutSwitchAlert(false);
        return;
    }
    AlertRequest request;
    request.title = layoutSwitchTitle();
    request.message = layoutSwitchWarningMessage(*pending);
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("Switch Anyway"), AlertButton::Role::Destructive},
                       {QStringLiteral("Cancel"), AlertButton::Role::Cancel}};
    // While the question is up, a further raised flag must not queue a second one;
    // layoutSwitchAlertChanged checks this.
    m_presentingLayoutSwitch = true;
    const AlertAnswer answer = AlertPresenter::current().present(request);
    m_presentingLayoutSwitch = false;
    // Button 0 is "Switch Anyway", the first in the list above, so reordering the buttons means
    // changing this test. The comparison ensures that an answer applies only to the switch named
    // in the question, not to one that replaced it.
    if (answer.button == 0 && m_state->layouts().pendingLayoutSwitch() == pending)
        m_state->layouts().confirmPendingLayoutSwitch();
    // Runs for every answer. Lowering the flag leads back to layoutSwitchAlertChanged, which
    // clears the pending switch again without further effect.
    m_state->layouts().setPendingLayoutSwitch(std::nullopt);
    m_state->layouts().setShowLayoutSwitchAlert(false);
}

void MainWindowView::keyboardMoved(QWidget* now)
{
    // A button, row or card that took the keyboard with a click, or a
    // focused widget that went away (the panes a layout switch rebuilds),
    // hands it straight back to the active pane; otherwise the next keys
    // land nowhere, or a Space clicks the button again.
    QWidget* top = window();
    // Focus that went to another window, such as a dialog, is left there. With no focused widget
    // at all, the keyboard is taken back only if this window is still active; otherwise the user
    // has gone elsewhere.
    if (now ? now->window() != top : !top->isActiveWindow())
        return;
    if (QWidget* tour = welcomeView()) {
        // While the tour is up it keeps the keyboard, also from a pane that a
        // pane move made active.
        if (now != tour)
            queueKeyboardReturn();
        return;
    }
    // Text fields and terminal inputs are the widgets allowed to keep the keyboard; anything else
    // in this window gives it back.
    if (TerminalFocusRouter::isEditableText(now) || qobject_cast<TerminalInputWidget*>(now))
        return;
    queueKeyboardReturn();
}

// Several focus changes in one turn, as when panes are rebuilt, lead to a single return.
void MainWindowView::queueKeyboardReturn()
{
    if (m_keyboardReturnQueued)
        return;
    // On the next turn: the widget losing the keyboard may be being deleted.
    m_keyboardReturnQueued = true;
    // The call is bound to this view, so it is dropped if the view is destroyed before the next
    // turn.
    QMetaObject::invokeMethod(this, &MainWindowView::returnKeyboardToActivePane, Qt::QueuedConnection);
}

void MainWindowView::returnKeyboardToActivePane()
{
    // Reset before focus is moved, since setting focus calls keyboardMoved again and that must be
    // able to queue another return.
    m_keyboardReturnQueued = false;
    if (QWidget* tour = welcomeView()) {
        tour->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* top = window();
    // Checked again because focus may have settled in a text field or a pane since the return was
    // queued. The window's own focusWidget is used, which is remembered even while the window is
    // inactive.
    QWidget* holder = top->focusWidget();
    if (holder && (TerminalFocusRouter::isEditableText(holder) || qobject_cast<TerminalInputWidget*>(holder)))
        return;
    // Without an active pane there is nowhere to send the keyboard, and focus stays as it is.
    if (const std::optional<QUuid> active = m_state->layouts().activePaneID())
        TerminalFocusRouter::shared().focus(*active);
}

// The backdrop, column and tour overlap and no layout places them. Each resize gives them the full
// area and restores the stacking, with the backdrop at the bottom and the tour on top.
void MainWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    m_column->setGeometry(rect());
    m_backdrop->lower();
    if (m_welcome && m_welcome->isVisibleTo(this)) {
        m_welcome->setGeometry(rect());
        m_welcome->raise();
    }
}

// The settings may have changed while the window was hidden, so each showing reads them again.
void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshAccessibility();
}

void MainWindowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::StyleChange)
        refreshAccessibility();
}

} // namespace vantile
