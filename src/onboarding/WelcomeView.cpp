/*
 * Runs the tour: lays out a Skip row, a page area and a footer, and moves m_page in answer to
 * buttons and keys. Both inputs end in advance(), goBack() or skip(). A move goes through
 * showPage(), which stores the index first, then has replacePage() build the page and syncFooter()
 * match the buttons. During a change m_current and m_leaving share one grid cell while m_fade
 * drives fadeStep(); when the fade ends or is cut short the old page is deleted. A new theme or
 * shortcut rebuilds the current page without a fade.
 */
#include "onboarding/WelcomeView.h"

#include "onboarding/PageDots.h"
#include "onboarding/PrimaryActionButton.h"
#include "onboarding/TourButton.h"
#include "onboarding/WelcomePages.h"

#include "model/AppState.h"
#include "model/QtColor.h"
#include "model/SettingsTable.h"
#include "model/ShortcutStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/DefaultsStore.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace vantile {

namespace {

constexpr double kGlowRadius = 500;
constexpr double kGlowOpacity = 0.12;
// Every square is stroked on its own at 15 %, so an inner line is drawn twice
// (27.75 %); the grid layer itself shows at 50 %. Drawn once per line here.
constexpr double kGridLineOpacity = 0.5 * (1.0 - (1.0 - 0.15) * (1.0 - 0.15));
constexpr double kGridLineWidth = 0.5;

void setOpacity(QWidget* widget, double opacity)
{
    if (!widget)
        return;
    // Fade steps come often, so an effect already in place is reused; setGraphicsEffect() would
    // delete it and start anew. The cast gives null for no effect or one of another kind, and a
    // new one is then installed, which the widget owns.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

WelcomeView::Stores WelcomeView::Stores::of(AppState& state)
{
    return {state.defaults(), state.shortcuts()};
}

// `stores` holds references, so the two stores must outlive the view. The fade starts at its end
// value, as there is nothing to fade yet.
WelcomeView::WelcomeView(Stores stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_fade(1.0, [this](double progress) { fadeStep(progress); })
{
    setObjectName(QStringLiteral("WelcomeView"));
    setAccessibleName(QStringLiteral("Welcome"));
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(24, 20, 24, 0);
    top->addStretch(1);
    m_skip = new TourButton(QStringLiteral("Skip"), std::nullopt, {}, this);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_skip->setToolTip(QStringLiteral("Skip the tour"));
    m_skip->setAccessibleName(QStringLiteral("Skip onboarding"));
    connect(m_skip, &QAbstractButton::clicked, this, &WelcomeView::skip);
    top->addWidget(m_skip);
    column->addLayout(top);

    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_pageLayout = new QGridLayout(m_pageArea);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pageArea, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(24, 0, 24, 36);
    footer->setSpacing(22);
    m_dots = new PageDots(kPageCount, this);
    footer->addWidget(m_dots, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_back = new TourButton(QStringLiteral("Back"), SymbolIcon::named("chevron.left"),
                            {.titlePoints = 13, .symbolPoints = 11, .paddingX = 20, .paddingY = 11, .cornerRadius = 10},
                            this);
    m_back->setObjectName(QStringLiteral("backButton"));
    // Hidden on the first page, but its place stays, so the primary button
    // stands still.
    QSizePolicy keepPlace = m_back->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keepPlace);
    connect(m_back, &QAbstractButton::clicked, this, &WelcomeView::goBack);
    buttons->addWidget(m_back);
    m_primary = new PrimaryActionButton(QStringLiteral("Continue"), "arrow.right", this);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    // The wider of the two titles syncFooter() switches between, so the button does not change
    // size on the last page.
    m_primary->setFixedWidth(
        std::max(m_primary->widthFor(QStringLiteral("Continue")), m_primary->widthFor(QStringLiteral("Get Started"))));
    connect(m_primary, &QAbstractButton::clicked, this, &WelcomeView::advance);
    buttons->addWidget(m_primary);
    buttons->addStretch(1);
    footer->addLayout(buttons);
    column->addLayout(footer);

    replacePage(false);
    syncFooter();

    // Seen before any widget: the keys of this window are the tour's while it
    // is shown, wherever the keyboard focus is.
    m_keys = EventMonitors::addKeyMonitor(EventMonitors::Kind::KeyPress, [this](QWindow& target, QKeyEvent& event) {
        // Before the native window is created windowHandle() is null and no target matches it, so
        // keys pass through untouched.
        if (!isVisible() || window()->windowHandle() != &target)
            return false;
        handleKey(event);
        return true;
    });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] {
        // The page keeps the colours it was built with, so it is built again; the backdrop reads
        // the theme while painting and needs a repaint only.
        replacePage(false);
        update();
    });
    connect(&m_stores.shortcuts, &ShortcutStore::shortcutConfigChanged, this, [this] {
        // Only the last page shows bindings.
        if (m_page == kLastPage)
            replacePage(false);
    });
}

WelcomeView::~WelcomeView() = default;

// A new page on each call, which the caller owns. WelcomePages has its own page count of 4; should
// kPageCount grow alone, the extra indexes would show the sidebars page again.
QWidget* WelcomeView::pageContent(int page) const
{
    return WelcomePages::build(page, m_stores.shortcuts.shortcutConfig());
}

void WelcomeView::advance()
{
    if (m_page >= kLastPage) {
        finish();
        return;
    }
    showPage(m_page + 1);
}

void WelcomeView::goBack()
{
    if (m_page > 0)
        showPage(m_page - 1);
}

void WelcomeView::skip()
{
    finish();
}

void WelcomeView::finish()
{
    // Stored before the signal, so whoever dismisses the tour already finds it set.
    m_stores.defaults.setValue(SettingsTable::hasLaunchedBefore.name(), true);
    emit dismissRequested();
}

void WelcomeView::showPage(int page)
{
    // replacePage() and syncFooter() read m_page, so it is set first. The index is not checked
    // here; advance() and goBack() keep it within 0 to kLastPage.
    m_page = page;
    replacePage(true);
    m_dots->setPage(page);
    syncFooter();
}

void WelcomeView::replacePage(bool animated)
{
    // A change during a fade: the page on its way out goes at once.
    dropLeavingPage();
    QWidget* next = pageContent(m_page);
    next->setParent(m_pageArea);
    m_pageLayout->addWidget(next, 0, 0, Qt::AlignCenter);
    m_leaving = m_current;
    m_current = next;
    // Needed since setParent() leaves a widget hidden.
    next->show();
    if (!m_leaving)
        return;
    if (!animated) {
        dropLeavingPage();
        return;
    }
    // The value rests at 1 after a finished fade; without going back to 0 there would be no way
    // left to run.
    m_fade.jumpTo(0.0);
    // Jumps to the end under reduce motion.
    m_fade.animateTo(1.0, MotionCurve::easeInOut(kPageFadeSeconds));
}

void WelcomeView::fadeStep(double progress)
{
    // If a rebuild has dropped the old page midway, steps still to come end here.
    if (!m_leaving)
        return;
    setOpacity(m_current, progress);
    setOpacity(m_leaving, 1.0 - progress);
    if (progress >= 1.0) {
        dropLeavingPage();
        if (m_current)
            m_current->setGraphicsEffect(nullptr);
    }
}

void WelcomeView::dropLeavingPage()
{
    if (!m_leaving)
        return;
    m_pageLayout->removeWidget(m_leaving);
    // Deleting clears the QPointer, so m_leaving needs no reset and a second call returns at once.
    delete m_leaving.data();
    // The page may have been stopped half faded in; without its effect it is opaque again.
    if (m_current)
        m_current->setGraphicsEffect(nullptr);
}

void WelcomeView::syncFooter()
{
    const bool canGoBack = m_page > 0;
    m_back->setVisible(canGoBack);
    m_back->setEnabled(canGoBack);
    if (m_page < kLastPage)
        m_primary->setContent(QStringLiteral("Continue"), "arrow.right");
    else
        m_primary->setContent(QStringLiteral("Get Started"), "checkmark");
    m_primary->setAccessibleName(m_primary->text());
}

// Shift+Right, for one, leaves a bit set after the keypad flag is masked out and does nothing.
void WelcomeView::handleKey(const QKeyEvent& event)
{
    // The tour's keys work without modifiers only (the keypad's Enter too).
    if (event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return;
    switch (event.key()) {
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter: advance(); break;
    case Qt::Key_Left: goBack(); break;
    case Qt::Key_Escape: skip(); break;
    default: break;
    }
}

void WelcomeView::keyPressEvent(QKeyEvent* event)
{
    // Keys sent to the tour itself; every one stops here.
    handleKey(*event);
    event->accept();
}

void WelcomeView::paintBackdrop(QPainter& painter, const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QRectF area(QPointF(0, 0), size);
    painter.fillRect(area, toQColor(AppTheme::windowBackground()));

    QColor glow = toQColor(accent(AppTheme::currentPreset()));
    QColor clear = glow;
    glow.setAlphaF(float(kGlowOpacity));
    // Same colour at both ends with alpha falling from 0.12 to 0; past the radius the last stop
    // carries on, so nothing more is tinted.
    clear.setAlphaF(0);
    QRadialGradient gradient(QPointF(size.width() / 2, 0), kGlowRadius);
    gradient.setColorAt(0, glow);
    gradient.setColorAt(1, clear);
    painter.fillRect(area, gradient);

    QColor line = toQColor(AppTheme::border());
    line.setAlphaF(float(kGridLineOpacity));
    painter.setPen(QPen(line, kGridLineWidth));
    // One path for the whole grid: a line per 40-point step, plus the far
    // edges of the last squares.
    QPainterPath grid;
    // Rounded up so that the last, partly visible squares are drawn too: at 1010 × 800 that is 26
    // columns and 20 rows, so `right` is 1040, past the edge, and `bottom` is 800. The loops
    // include the end, giving 27 and 21 lines.
    const double columns = std::ceil(size.width() / kGridSpacing);
    const double rows = std::ceil(size.height() / kGridSpacing);
    const double right = columns * kGridSpacing;
    const double bottom = rows * kGridSpacing;
    for (double x = 0; x <= right; x += kGridSpacing) {
        grid.moveTo(x, 0);
        grid.lineTo(x, bottom);
    }
    for (double y = 0; y <= bottom; y += kGridSpacing) {
        grid.moveTo(0, y);
        grid.lineTo(right, y);
    }
    painter.drawPath(grid);
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackdrop(painter, size());
}

} // namespace vantile
