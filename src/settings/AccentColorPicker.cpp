/*
 * Shows the accent presets as a grid of swatches and keeps the grid in step with the
 * AppearanceStore. A click runs the swatch's action, which only sets the preset in the store; the
 * store's change signal then leads to syncSelection, which marks the right swatch. Each swatch
 * holds two animated values, its scale and its hover amount, whose callbacks request a repaint,
 * and paintSwatch works out colours and sizes from them anew each time. The drawing goes through a
 * graphics effect, so that it may reach beyond the widget.
 */
#include "settings/AccentColorPicker.h"

#include "settings/SettingsSection.h"

#include "model/AppearanceStore.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

constexpr double kSymbolPoints = 16;
constexpr double kSymbolHoverScale = 1.1;
constexpr double kShadowRadius = 8;
constexpr double kShadowOffsetY = 3;
constexpr double kShadowOpacity = 0.3;

const MotionCurve kHoverScaleMotion = MotionCurve::spring(0.25, 0.7);
const MotionCurve kSelectionMotion = MotionCurve::spring(0.3, 0.7);
const MotionCurve kHoverFade = MotionCurve::easeOut(0.15);

// Linear and not clamped: mix(0.15, 0.22, 0.5) gives 0.185, and an amount outside 0 to 1 runs past
// the ends.
double mix(double from, double to, double amount)
{
    return from + (to - from) * amount;
}

QColor mix(const QColor& from, const QColor& to, double amount)
{
    return QColor::fromRgbF(float(mix(from.redF(), to.redF(), amount)), float(mix(from.greenF(), to.greenF(), amount)),
                            float(mix(from.blueF(), to.blueF(), amount)),
                            float(mix(from.alphaF(), to.alphaF(), amount)));
}

// Lets a swatch draw past its own rectangle: the hovered scale and the
// shadow would otherwise be cut at the widget's edges.
class SwatchOverflowEffect final : public QGraphicsEffect {
public:
    explicit SwatchOverflowEffect(AccentSwatchView* swatch)
        : QGraphicsEffect(swatch)
        , m_swatch(swatch)
    {
    }

    // The room is larger at the bottom by the shadow's downward offset. Anything painted outside
    // this rectangle may be cut off or left behind, so it has to grow with the drawing.
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const double margin = AccentSwatchView::kOverflow;
        return rect.adjusted(-margin, -margin, margin, margin + kShadowOffsetY);
    }

protected:
    // Paints the swatch directly instead of calling drawSource, so the widget's own paintEvent has
    // no part in it while the effect is enabled.
    void draw(QPainter* painter) override { m_swatch->paintSwatch(*painter); }

private:
    AccentSwatchView* m_swatch;
};

// A soft shadow of `shape`: layers growing a point at a time, so the
// strength falls off over `radius` points.
void paintShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const QColor& color)
{
    if (color.alphaF() <= 0)
        return;
    const int layers = int(kShadowRadius);
    // Each layer's share, so that where all of them overlap the shadow has
    // the colour's full strength.
    const double share = 1.0 - std::pow(1.0 - color.alphaF(), 1.0 / layers);
    // For a strength of 0.3 and 8 layers the share is 1 - 0.7^(1/8), about 0.044; eight such
    // layers on top of each other come back to 0.3.
    QColor layer = color;
    layer.setAlphaF(float(share));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    for (int i = 0; i < layers; ++i) {
        // From a little inside the shape to a little past it.
        const double grow = i - 2.0;
        // With 8 layers grow runs from -2 to 5, so the shadow is full inside the shape and fades
        // to a single layer 5 points out. The corners widen along with the outer layers; the inner
        // ones keep the plain radius.
        painter.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), cornerRadius + std::max(0.0, grow),
                                cornerRadius + std::max(0.0, grow));
    }
    painter.restore();
}

} // namespace

// A swatch

AccentSwatchView::AccentSwatchView(ThemePreset preset, bool isSelected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_preset(preset)
    , m_selected(isSelected)
    , m_action(std::move(action))
    , m_scale(isSelected ? kSelectedScale : 1.0)
{
    const QString name = displayName(preset);
    setText(name);
    setAccessibleName(name);
    setToolTip(plainToolTip(name));
    // Focus comes by the Tab key but not by a click, so choosing with the mouse leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
    setGraphicsEffect(new SwatchOverflowEffect(this));
    // The scale already started at its resting value in the initialiser list, so a selected swatch
    // appears at full size without an animation.
    m_scale.setCallback([this](double) { update(); });
    m_hover.setCallback([this](double) { update(); });
    // The click does not touch m_selected; the mark moves only when setSelected is called.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

// Raises the first letter of each word and leaves the others alone: "ab cd" becomes "Ab Cd".
QString AccentSwatchView::displayName(ThemePreset preset)
{
    QString name = QString::fromUtf8(toString(preset));
    bool wordStart = true;
    for (QChar& c : name) {
        if (wordStart)
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return name;
}

void AccentSwatchView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_scale.animateTo(targetScale(), kSelectionMotion);
    // Needed besides the animation: outline and name font switch at once, and under the pointer
    // the target scale is the same whether selected or not.
    update();
}

// Hover takes precedence over selection; when the pointer leaves, the swatch returns to the size
// its selection calls for.
double AccentSwatchView::targetScale() const
{
    if (m_hovered)
        return kHoverScale;
    return m_selected ? kSelectedScale : 1.0;
}

void AccentSwatchView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    // Must be stored before targetScale() is called below, which reads it.
    m_hovered = hovered;
    m_hover.animateTo(hovered ? 1.0 : 0.0, kHoverFade);
    m_scale.animateTo(targetScale(), kHoverScaleMotion);
}

void AccentSwatchView::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void AccentSwatchView::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

double AccentSwatchView::tileFillOpacity() const
{
    return mix(0.15, 0.22, hoverAmount());
}

double AccentSwatchView::outlineWidth() const
{
    return m_selected ? 2.0 : 1.0;
}

// An unselected swatch has no visible outline at rest; it fades in with the hover up to 40 % of
// the tint.
QColor AccentSwatchView::outlineColor() const
{
    const Color tint = accent(m_preset);
    if (m_selected)
        return toQColor(tint);
    return toQColor(tint, 0.4 * hoverAmount());
}

QColor AccentSwatchView::nameColor() const
{
    const Color tint = accent(m_preset);
    if (m_selected)
        return toQColor(tint);
    return mix(toQColor(AppTheme::textSecondary()), toQColor(tint, 0.8), hoverAmount());
}

QColor AccentSwatchView::shadowColor() const
{
    return toQColor(accent(m_preset), kShadowOpacity * hoverAmount());
}

QFont AccentSwatchView::nameFont() const
{
    return Fonts::system(9, m_selected ? FontWeight::Semibold : FontWeight::Regular);
}

QSize AccentSwatchView::sizeHint() const
{
    // Measured in the semibold face even when the name is drawn in the regular one, so a change of
    // selection does not alter the size hint.
    const QFontMetricsF metrics(Fonts::system(9, FontWeight::Semibold));
    return {int(std::ceil(std::max(44.0, metrics.horizontalAdvance(text())))),
            int(std::ceil(kTileHeight + kNameSpacing + metrics.height()))};
}

QSize AccentSwatchView::minimumSizeHint() const
{
    // Far narrower than the hint, to let the grid squeeze its columns; the height is not given up.
    return {10, sizeHint().height()};
}

void AccentSwatchView::paintEvent(QPaintEvent*)
{
    // Without the overflow effect (a grab of the widget alone, say).
    if (!graphicsEffect() || !graphicsEffect()->isEnabled()) {
        QPainter painter(this);
        paintSwatch(painter);
    }
}

void AccentSwatchView::paintSwatch(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the centre to the origin and back makes the swatch grow evenly around the middle of
    // tile and name together.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);

    const Color tint = accent(m_preset);
    const double hover = hoverAmount();
    const QRectF tile(0, 0, width(), kTileHeight);
    paintShadow(painter, tile.translated(0, kShadowOffsetY), kCornerRadius, shadowColor());

    QPainterPath shape;
    // With the half-unit inset a 1-wide outline ends exactly at the tile's edge, and the 2-wide
    // one of a selected swatch reaches 0.5 beyond it.
    shape.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, toQColor(tint, tileFillOpacity()));
    // Lies over the first fill, so the two add up: at rest 1 - 0.85 * 0.92, about 0.22, and fully
    // hovered 1 - 0.78 * 0.86, about 0.33.
    painter.fillPath(shape, toQColor(tint, mix(0.08, 0.14, hover)));
    const QColor outline = outlineColor();
    if (outline.alphaF() > 0) {
        // The stroke straddles the edge, as a stroked shape does.
        painter.setPen(QPen(outline, outlineWidth()));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

    // Grows from 16 to 17.6 on hover, on top of the scale already applied to the painter.
    const double symbolSide = kSymbolPoints * mix(1.0, kSymbolHoverScale, hover);
    const QPointF tileCentre = tile.center();
    SymbolIcon::named(iconName(m_preset))
        .paint(painter,
               QRectF(tileCentre.x() - symbolSide / 2, tileCentre.y() - symbolSide / 2, symbolSide, symbolSide),
               toQColor(tint), FontWeight::Semibold);

    painter.setFont(nameFont());
    painter.setPen(nameColor());
    const double nameTop = kTileHeight + kNameSpacing;
    // Wider than the swatch by kOverflow on both sides, so a name longer than a narrow column can
    // run over its edges.
    painter.drawText(QRectF(-kOverflow, nameTop, width() + 2 * kOverflow, height() - nameTop),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
    paintKeyboardFocusRing(painter, this, tile.adjusted(-2, -2, 2, 2), kCornerRadius + 2);
    painter.restore();
}

// The picker

AccentColorPicker::AccentColorPicker(AppearanceStore& appearance, QWidget* parent)
    : QWidget(parent)
    , m_appearance(appearance)
{
    setObjectName(QStringLiteral("accentColorPicker"));
    auto* column = new QVBoxLayout(this);
    // The picker clips its swatches: this is the room they grow into.
    column->setContentsMargins(kRoom, kRoom, kRoom, 0);
    column->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int c = 0; c < kColumns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    for (std::size_t i = 0; i < kAllThemePresets.size(); ++i) {
        const ThemePreset preset = kAllThemePresets[i];
        // The store is held by reference and used on each click, so it must outlive the picker.
        m_swatches[i] = new AccentSwatchView(
            preset, preset == m_appearance.accentPreset(), [this, preset] { m_appearance.setAccentPreset(preset); },
            this);
        // Fills row by row: index kColumns opens the second row at column 0.
        grid->addWidget(m_swatches[i], int(i) / kColumns, int(i) % kColumns, Qt::AlignVCenter);
    }
    column->addLayout(grid);

    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 2, 0, 0);
    hintRow->setSpacing(6);
    // The empty colour is replaced by the refreshColors call at the end of the constructor.
    m_hintSymbol = new SymbolIconView(SymbolIcon::named("sparkles"), 9, QColor(), FontWeight::Regular, this);
    m_hint = SettingsSection::makeCaption(
        QStringLiteral("You can also cycle themes by clicking the accent icon in the title bar."), 1, this, 9);
    m_hint->setWordWrap(false);
    hintRow->addWidget(m_hintSymbol);
    hintRow->addWidget(m_hint, 1);
    column->addLayout(hintRow);

    connect(&m_appearance, &AppearanceStore::accentPresetChanged, this, &AccentColorPicker::syncSelection);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &AccentColorPicker::refreshColors);
    refreshColors();
}

AccentSwatchView* AccentColorPicker::swatch(ThemePreset preset) const
{
    for (AccentSwatchView* swatch : m_swatches)
        if (swatch->preset() == preset)
            return swatch;
    return nullptr;
}

void AccentColorPicker::syncSelection()
{
    // Visits all swatches, so the old mark goes as the new one comes; those whose state stays the
    // same return early from setSelected.
    for (AccentSwatchView* swatch : m_swatches)
        swatch->setSelected(swatch->preset() == m_appearance.accentPreset());
}

void AccentColorPicker::refreshColors()
{
    m_hintSymbol->setColor(toQColor(accent(m_appearance.accentPreset())));
    SettingsSection::refreshPieceColors(this);
    // Swatches look up their colours while painting, so a repaint is all they need.
    for (AccentSwatchView* swatch : m_swatches)
        swatch->update();
}

} // namespace vantile
