/*
 * Lays out the window's own title strip, with the name in the middle and the controls on the
 * right, and lets its empty parts act as a title bar: a press starts a window move, a double click
 * maximises or restores. The controls write to the stores, and the stores' signals bring the new
 * state back, so a change made elsewhere shows up in the same way. The stores are held by
 * reference and have to outlive the strip.
 */
#include "app/TitleBarView.h"

#include "app/ChromeColors.h"
#include "app/TitleBarControls.h"
#include "model/AppearanceStore.h"
#include "model/SidebarStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "widgets/VisualEffectView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace vantile {

namespace {

TitleBarView::SystemMove& systemMoveOverride()
{
    // One value for the whole process, so it affects every strip; until one is set it tests false
    // and mousePressEvent() starts the real move.
    static TitleBarView::SystemMove move;
    return move;
}

} // namespace

void TitleBarView::setSystemMoveForTesting(SystemMove move)
{
    systemMoveOverride() = std::move(move);
}

TitleBarView::TitleBarView(SidebarStore& sidebars, AppearanceStore& appearance, TerminalSettingsStore& terminalSettings,
                           std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
    , m_sidebars(sidebars)
    , m_appearance(appearance)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Keeps the window manager's own buttons clear where they sit on the left.
    row->addSpacing(kLeadingSpace);
    // This stretch and the one after the title share the free width equally, so the title is
    // centred between the leading space and the controls, not in the whole window.
    row->addStretch(1);

    auto* titleGroup = new QHBoxLayout;
    titleGroup->setSpacing(8);
    m_icon = new TerminalPromptIcon(this);
    m_icon->setFixedSize(18, 18);
    titleGroup->addWidget(m_icon);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setFont(Fonts::system(13, FontWeight::Medium));
    setPlainLabelText(m_title, QStringLiteral("Vantile"));
    // Presses on the name move the window like the rest of the strip.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleGroup->addWidget(m_title);
    row->addLayout(titleGroup);
    row->addStretch(1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->setContentsMargins(0, 0, 14, 0);
    // Created with no symbol or label; refreshToggles() at the end of the constructor fills in
    // both from the store.
    m_leftToggle = new TitleBarIconButton(
        QString(), [&sidebars] { sidebars.toggleLeftSidebar(); }, QString(), this);
    m_rightToggle = new TitleBarIconButton(
        QString(), [&sidebars] { sidebars.toggleRightSidebar(); }, QString(), this);
    m_accentButton = new AccentThemeButton(
        appearance.accentPreset(), [&appearance] { appearance.cycleAccentPreset(); }, this);
    m_transparency = new TerminalTransparencySlider(&terminalSettings, this);
    m_settingsButton = new TitleBarIconButton(QStringLiteral("gearshape"), std::move(openSettings),
                                              QStringLiteral("Settings"), this);
    m_settingsButton->setToolTip(plainToolTip(QStringLiteral("Settings")));
    m_fullScreenButton = new TitleBarIconButton(
        QStringLiteral("macwindow"), [this] { toggleFullScreen(); }, QStringLiteral("Fullscreen"), this);
    m_fullScreenButton->setToolTip(plainToolTip(QStringLiteral("Fullscreen")));
    // The type is spelled out because the pointers differ in class, and no common one could be
    // deduced. The order here is the order on screen.
    for (QWidget* control : std::initializer_list<QWidget*>{m_leftToggle, m_rightToggle, m_accentButton, m_transparency,
                                                            m_settingsButton, m_fullScreenButton})
        controls->addWidget(control, 0, Qt::AlignVCenter);
    row->addLayout(controls);

    connect(&sidebars, &SidebarStore::showLeftSidebarChanged, this, [this] { refreshToggles(); });
    connect(&sidebars, &SidebarStore::showRightSidebarChanged, this, [this] { refreshToggles(); });
    connect(&appearance, &AppearanceStore::accentPresetChanged, this,
            [this] { m_accentButton->setCurrentPreset(m_appearance.accentPreset()); });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] {
        // The label keeps its colour in its palette, so it must be set again; the background is
        // read in paintEvent() and needs just the update().
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, ChromeColors::textPrimary());
        m_title->setPalette(palette);
        update();
    });
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, ChromeColors::textPrimary());
    m_title->setPalette(palette);
    refreshToggles();
}

// The symbol tells the state, the label what a click will do. setLabel() has to come before
// setToolTip(), which reads the label back.
void TitleBarView::refreshToggles()
{
    const bool left = m_sidebars.showLeftSidebar();
    m_leftToggle->setSystemName(left ? QStringLiteral("sidebar.left") : QStringLiteral("sidebar.leading"));
    m_leftToggle->setLabel(left ? QStringLiteral("Hide left sidebar") : QStringLiteral("Show left sidebar"));
    m_leftToggle->setToolTip(plainToolTip(m_leftToggle->label()));
    const bool right = m_sidebars.showRightSidebar();
    m_rightToggle->setSystemName(right ? QStringLiteral("sidebar.right") : QStringLiteral("sidebar.trailing"));
    m_rightToggle->setLabel(right ? QStringLiteral("Hide right sidebar") : QStringLiteral("Show right sidebar"));
    m_rightToggle->setToolTip(plainToolTip(m_rightToggle->label()));
}

QColor TitleBarView::backgroundColor() const
{
    return sidebarMaterialColor();
}

void TitleBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void TitleBarView::mousePressEvent(QMouseEvent* event)
{
    // Buttons take their own presses; what reaches the strip is an empty part.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The handle is null until the native window exists, and then there is nothing to move.
    QWindow* handle = window()->windowHandle();
    if (!handle)
        return;
    if (systemMoveOverride())
        systemMoveOverride()(handle);
    else
        handle->startSystemMove();
}

// Without this override QWidget would pass the double click to mousePressEvent() and start another
// move.
void TitleBarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The zoom of a title bar: maximise, or back to the size before.
    QWidget* top = window();
    // A strip shown without a parent is its own window, and is left at its size.
    if (!top->isWindow() || top == this)
        return;
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}

void TitleBarView::toggleFullScreen()
{
    // The window in front, else the one holding this strip.
    QWidget* target = QApplication::activeWindow();
    // activeWindow() is null while no window of the program has the focus.
    if (!target)
        target = window();
    if (!target || !target->isWindow())
        return;
    // showNormal() also clears the maximised state, so a window that was maximised before comes
    // back at its normal size.
    if (target->isFullScreen())
        target->showNormal();
    else
        target->showFullScreen();
}

} // namespace vantile
