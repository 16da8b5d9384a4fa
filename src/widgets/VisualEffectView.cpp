/*
 * Fills widgets with a material's tint, or with the palette's window colour where transparency is
 * to be reduced. VisualEffectView answers reduced transparency by hiding itself, so each setter
 * goes through refresh(), which settles visibility before asking for a repaint.
 * SidebarBackgroundModifier stays visible and picks its colour at each paint, so a plain update()
 * is enough for it.
 */
#include "widgets/VisualEffectView.h"

#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AppearanceNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>

namespace vantile {

VisualEffectView::VisualEffectView(Material material, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
{
    // A material is a backdrop: it never takes the focus and paints itself.
    setFocusPolicy(Qt::NoFocus);
    // Keeps Qt from erasing the area first, so the translucent tint lands on whatever lies
    // beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void VisualEffectView::setMaterial(Material material)
{
    m_material = material;
    refresh();
}

void VisualEffectView::setBlendingMode(BlendingMode mode)
{
    m_blendingMode = mode;
    refresh();
}

void VisualEffectView::setReduceTransparency(std::optional<bool> reduce)
{
    m_reduceTransparency = reduce;
    refresh();
}

QColor VisualEffectView::tint(Material material, bool light)
{
    // Alphas chosen so the text drawn on top keeps its contrast over any
    // desktop behind a translucent window.
    switch (material) {
    // The alpha is the same in both appearances: 214 of 255 is about 84% opaque, 199 about 78% and
    // 235 about 92%.
    case Material::Sidebar: return light ? QColor(232, 232, 237, 214) : QColor(28, 29, 33, 214);
    case Material::HudWindow: return light ? QColor(246, 246, 248, 199) : QColor(22, 23, 26, 199);
    case Material::Window: return light ? QColor(242, 242, 247, 235) : QColor(17, 18, 20, 235);
    }
    return {};
}

QColor VisualEffectView::tint() const
{
    return tint(m_material, AppearanceNotifier::shared().isLight());
}

void VisualEffectView::refresh()
{
    const bool hide = m_reduceTransparency.value_or(AccessibilityEnvironment::shared().reduceTransparency());
    // isHidden() is the view's own flag, whereas isVisible() is also false while a parent is
    // hidden. A caller's own hide() lasts only until the next refresh() that finds nothing to hide
    // for.
    if (isHidden() != hide)
        setHidden(hide);
    update();
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect(), tint());
}

QColor windowBackgroundColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

bool sidebarMaterialIsWindowColor()
{
    return AccessibilityEnvironment::shared().reduceTransparency();
}

QColor sidebarMaterialColor()
{
    if (sidebarMaterialIsWindowColor())
        return windowBackgroundColor();
    return VisualEffectView::tint(Material::Sidebar, AppearanceNotifier::shared().isLight());
}

SidebarBackgroundModifier* SidebarBackgroundModifier::apply(QWidget* content)
{
    return new SidebarBackgroundModifier(content);
}

SidebarBackgroundModifier::SidebarBackgroundModifier(QWidget* content)
    : QWidget(content)
{
    setObjectName(QStringLiteral("sidebarBackground"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The event filter sees only later resizes, so the starting size is taken here.
    setGeometry(content->rect());
    lower();
    content->installEventFilter(this);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
}

bool SidebarBackgroundModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        // lower() restacks the siblings without adding a child, so it does not set off this branch
        // again.
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            lower();
    }
    // The content still handles its own events; this filter just watches.
    return false;
}

void SidebarBackgroundModifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

} // namespace vantile
