/*
 * Draws a foldable section and animates the height of a clip widget around its content. A click on
 * the chevron or the header only runs the toggle callback; nothing folds until the owner calls
 * setExpanded. That call stores the target state, turns the chevron and starts a spring, whose
 * values reach applyOpenness and become the clip's height limit. So m_expanded tells where the
 * fold is heading, while m_openness tells where it is now.
 */
#include "sidebars/SidebarSection.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"
#include "sidebars/SidebarColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

DisclosureButton::DisclosureButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // sizeHint is called from the constructor, so it resolves to this class's own version; the
    // size is then fixed.
    setFixedSize(sizeHint());
    usePointingHandCursor(this);
}

void DisclosureButton::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // The accessible name states what a click will do, not the current state, so it has to change
    // along with the flag.
    setAccessibleName(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    update();
}

QSize DisclosureButton::sizeHint() const
{
    return QSize(12, 12);
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SymbolIcon chevron = m_expanded ? SymbolIcon::named("chevron.down") : SymbolIcon::named("chevron.right");
    chevron.paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), SidebarColors::textMuted(), FontWeight::Bold);
}

SidebarSection::SidebarSection(const QString& title, const SymbolIcon& symbol, QWidget* content, bool expanded,
                               std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent)
    , m_onToggle(std::move(onToggle))
    , m_header(new QWidget)
    , m_disclosure(new DisclosureButton)
    , m_symbol(new SymbolIconView(symbol, 10, SidebarColors::textMuted(), FontWeight::Bold))
    , m_title(new QLabel)
    , m_clip(new QWidget)
    , m_content(content)
    , m_expanded(expanded)
    , m_openness(expanded ? 1.0 : 0.0)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(6, 6, 6, 4);
    headerRow->setSpacing(6);
    m_title->setFont(Fonts::system(10, FontWeight::Bold));
    setPlainLabelText(m_title, title);
    headerRow->addWidget(m_disclosure);
    headerRow->addWidget(m_symbol);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_header->setAccessibleName(title);
    // The header is a plain QWidget without a click signal, so its mouse events are watched in
    // eventFilter.
    m_header->installEventFilter(this);
    usePointingHandCursor(m_header);
    column->addWidget(m_header);

    // The content hangs in a clip whose height follows the fold.
    auto* clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(content, 0, Qt::AlignTop);
    column->addWidget(m_clip);

    connect(m_disclosure, &QAbstractButton::clicked, this, [this] {
        if (m_onToggle)
            m_onToggle();
    });
    m_openness.setCallback([this](double value) { applyOpenness(value); });
    m_disclosure->setExpanded(expanded);
    // Puts the clip in its starting state directly, with no animation. It needs m_clip and
    // m_content, which are set by now.
    applyOpenness(m_openness.value());
    recolor();
}

QString SidebarSection::title() const
{
    return m_title->text();
}

bool SidebarSection::isContentShown() const
{
    // isHidden looks at the clip's own flag, so the answer does not depend on the window being on
    // screen. The height test covers a fold so nearly closed that its height rounds to 0 before
    // the clip is hidden.
    return !m_clip->isHidden() && m_clip->maximumHeight() > 0;
}

void SidebarSection::setExpanded(bool expanded)
{
    // Handing back the state already held must not start the spring again.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_disclosure->setExpanded(expanded);
    m_openness.animateTo(expanded ? 1.0 : 0.0, MotionCurve::spring(kFoldResponse, kFoldDamping));
}

// Maps the spring's value to the clip's height in three cases. At 1 or above, overshoot included,
// the limit is lifted; at 0 or below the clip is hidden; in between it gets a share of the
// content's preferred height. With a hint of 200, an openness of 0.25 allows 50 pixels.
void SidebarSection::applyOpenness(double openness)
{
    if (openness >= 1.0) {
        // Fully open: the content takes what it needs, also when it grows.
        m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
        m_clip->setMinimumHeight(0);
        m_clip->setVisible(true);
        return;
    }
    if (openness <= 0.0) {
        m_clip->setMaximumHeight(0);
        m_clip->setVisible(false);
        return;
    }
    // Read again at each step, so a content whose size hint changes during the fold is followed.
    const int full = m_content->sizeHint().height();
    const int height = int(std::lround(full * std::clamp(openness, 0.0, 1.2)));
    m_clip->setVisible(true);
    m_clip->setMinimumHeight(0);
    m_clip->setMaximumHeight(std::max(0, std::min(height, full)));
}

void SidebarSection::recolor()
{
    const QColor muted = SidebarColors::textMuted();
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, muted);
    m_title->setPalette(palette);
    m_symbol->setColor(muted);
    m_disclosure->update();
}

bool SidebarSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_headerPressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // Returning true ends the event here, so the header's own handler does not see it. A
            // press the chevron accepts does not reach the header, which keeps one click from
            // toggling twice.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A click needs a left press on the header and a left release inside it; dragging off
            // before letting go cancels it.
            const bool click = m_headerPressed && mouse->button() == Qt::LeftButton
                && m_header->rect().contains(mouse->position().toPoint());
            m_headerPressed = false;
            if (click && m_onToggle)
                m_onToggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantile
