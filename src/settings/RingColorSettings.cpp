/*
 * Builds the panel that edits the ring colours and ring opacity held in an AppearanceStore, with a
 * live preview on top. Data runs in a loop: a control writes to the store, the store's change
 * signals call sync, and sync reads the store again and moves the controls with the slider's and
 * palettes' signals blocked, so nothing is written back. Theme and accent changes take a second
 * path through refreshColors, which recolours without touching values. Both functions use widgets
 * made by the build functions, so those must run first. Per-ring widgets sit in arrays indexed by
 * StatRingKind.
 */
#include "settings/RingColorSettings.h"

#include "model/AppearanceStore.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "settings/ColorWell.h"
#include "settings/SettingsSection.h"
#include "theme/AppTheme.h"
#include "widgets/DotView.h"
#include "widgets/KeyboardFocusRing.h"
#include "widgets/StatRing.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace vantile {

namespace {

// The switch has no default case, so a compiler that checks enum switches can point out a palette
// added without a label. The empty string after it is reached only by a value outside the listed
// ones.
const char* presetLabel(RingColorPreset preset)
{
    switch (preset) {
    case RingColorPreset::Default: return "Default";
    case RingColorPreset::highContrast: return "High Contrast";
    case RingColorPreset::pastel: return "Pastel";
    case RingColorPreset::retro: return "Retro";
    case RingColorPreset::neon: return "Neon";
    case RingColorPreset::ocean: return "Ocean";
    case RingColorPreset::forest: return "Forest";
    case RingColorPreset::sunset: return "Sunset";
    }
    return "";
}

// What a ring's row is bound to in the store.
struct RingBinding {
    const char* title;
    const char* resetToolTip;
    // Pointers to members let one row builder, one connect loop and sync serve all three rings;
    // the object is supplied at the call, as in (m_appearance.*hex)().
    const std::string& (AppearanceStore::*hex)() const;
    void (AppearanceStore::*setHex)(std::string);
    void (AppearanceStore::*changed)();
};

// The enum value is the index, so the table must stay in the order cpu, ram, disk with values 0, 1
// and 2; a swapped entry would make one ring's row edit another's colour. at() throws for a value
// past the table. The table is static, so the returned reference stays valid.
const RingBinding& ringBinding(StatRingKind kind)
{
    static const std::array<RingBinding, 3> bindings{{
        {"CPU Ring", "Reset CPU ring to default", &AppearanceStore::cpuColorHex, &AppearanceStore::setCpuColorHex,
         &AppearanceStore::cpuColorHexChanged},
        {"RAM Ring", "Reset RAM ring to default", &AppearanceStore::ramColorHex, &AppearanceStore::setRamColorHex,
         &AppearanceStore::ramColorHexChanged},
        {"DISK Ring", "Reset DISK ring to default", &AppearanceStore::diskColorHex, &AppearanceStore::setDiskColorHex,
         &AppearanceStore::diskColorHexChanged},
    }};
    return bindings.at(std::size_t(kind));
}

// Gives the order of the ring rows from top to bottom, and the loops that connect, sync and
// recolour them.
constexpr std::array<StatRingKind, 3> kRings = {StatRingKind::cpu, StatRingKind::ram, StatRingKind::disk};

// The line is the widget's own background: with auto-fill on, Qt fills it from the palette's
// Window colour, which refreshColors sets. Until then it shows the inherited colour.
QWidget* makeDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setObjectName(QStringLiteral("ringDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    return divider;
}

// The preview's backdrop: a rounded rectangle of the card background at
// 0.35 under a faint border.
class PreviewFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen of width 1 straddles its path, so the box is pulled in by half a pixel: in a
        // widget 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100, with
        // nothing clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(toQColor(AppTheme::border(), 0.25), 1));
        painter.setBrush(toQColor(AppTheme::cardBackground(), 0.35));
        painter.drawRoundedRect(box, 8, 8);
    }
};

// A strip that scrolls sideways without scroll bars: the wheel moves it
// either way, and a palette taking the keyboard focus is scrolled into view.
class PresetStrip final : public QScrollArea {
public:
    explicit PresetStrip(QWidget* parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own size instead of being fitted to the viewport; that extra width
        // is what there is to scroll.
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        // The height is taken from the content, or 0 before setWidget has been called.
        return {QScrollArea::sizeHint().width(), widget() ? widget()->sizeHint().height() : 0};
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        // Pixel deltas win when the device sends them, and the sideways axis wins over the upright
        // one, so a plain wheel scrolls the strip too. Otherwise the angle is divided by 4: a
        // usual notch of 120 moves 30 pixels. A positive delta lowers the bar's value.
        const int delta = !pixels.isNull() ? (pixels.x() ? pixels.x() : pixels.y())
                                           : (angle.x() ? angle.x() : angle.y()) / 4;
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        bar->setValue(before - delta);
        // Accepted only if the bar really moved. At either end the event is ignored and Qt passes
        // it on to the parent, so the surrounding page can scroll.
        event->setAccepted(bar->value() != before);
    }
    bool focusNextPrevChild(bool next) override
    {
        // The base class has to move the focus first, since only then does focusWidget() name the
        // newly focused widget. The ancestor test limits the scrolling to widgets inside the
        // strip's content, and 8 pixels of margin are kept beside them.
        const bool moved = QScrollArea::focusNextPrevChild(next);
        if (QWidget* focused = focusWidget(); focused && widget() && widget()->isAncestorOf(focused))
            ensureWidgetVisible(focused, 8, 0);
        return moved;
    }
};

// These measures are shared by sizeHint and paintEvent of the palette button; changing the
// arithmetic in one without the other cuts the label or leaves a gap.
constexpr double kDot = 7;
constexpr double kDotSpacing = 2;
constexpr double kLabelSpacing = 6;
constexpr double kPaddingX = 8;
constexpr double kPaddingY = 5;

QFont presetFont(bool selected)
{
    return Fonts::system(9, selected ? FontWeight::Semibold : FontWeight::Regular);
}

} // namespace

// A palette's button

RingPresetButton::RingPresetButton(RingColorPreset preset, QWidget* parent)
    : QAbstractButton(parent)
    , m_preset(preset)
{
    const QString label = QString::fromLatin1(presetLabel(preset));
    setText(label);
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
}

QSize RingPresetButton::sizeHint() const
{
    // The semibold width, so selecting a palette moves nothing.
    const QFontMetricsF metrics(presetFont(true));
    // Without the text this is 16 + 21 + 4 + 6 = 47: both side paddings, three dots, the two gaps
    // between them and the gap before the label.
    const double width = 2 * kPaddingX + 3 * kDot + 2 * kDotSpacing + kLabelSpacing + metrics.horizontalAdvance(text());
    const double height = 2 * kPaddingY + std::max(kDot, metrics.height());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void RingPresetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QColor tint = currentAccentColor();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(selected ? toQColor(accent(AppTheme::currentPreset()), 0.4) : toQColor(AppTheme::border(), 0.3), 1));
    painter.setBrush(selected ? toQColor(accent(AppTheme::currentPreset()), 0.12)
                              : toQColor(AppTheme::cardBackground(), 0.4));
    painter.drawRoundedRect(box, 6, 6);

    // The dots show the palette's own three colours, not the ones now in the store, so a button
    // looks the same whether or not its palette is in use.
    const RingPalette palette = ringPalette(m_preset);
    double x = kPaddingX;
    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    for (std::string_view hex : {palette.cpuColorHex, palette.ramColorHex, palette.diskColorHex}) {
        painter.setBrush(toQColor(Color::fromHex(hex)));
        painter.drawEllipse(QRectF(x, middle - kDot / 2, kDot, kDot));
        x += kDot + kDotSpacing;
    }
    // The loop leaves a dot gap after the last dot, which is taken off again here. The dots start
    // at 8, 17 and 26, x ends at 35, and 35 + 6 - 2 puts the label at 39, which is 6 past the last
    // dot's edge at 33.
    x += kLabelSpacing - kDotSpacing;
    painter.setFont(presetFont(selected));
    painter.setPen(selected ? tint : toQColor(AppTheme::textSecondary()));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    // The pressed shade is drawn last but for the focus ring, so it dims dots and label along with
    // the background.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(AppTheme::border(), 0.2));
        painter.drawRoundedRect(box, 6, 6);
    }
    paintKeyboardFocusRing(painter, this, box, 6);
}

// The section

RingColorSettings::RingColorSettings(AppearanceStore& appearance, QWidget* parent)
    : QWidget(parent)
    , m_appearance(appearance)
{
    setObjectName(QStringLiteral("ringColorSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The extra 2 pixels above and below add to the column's spacing of 8, so a divider stands 10
    // pixels from its neighbours. The index must be a different one at each call, because
    // refreshColors walks the whole array.
    const auto addDivider = [&](std::size_t index) {
        m_dividers[index] = makeDivider(this);
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(0, 2, 0, 2);
        padded->addWidget(m_dividers[index]);
        column->addLayout(padded);
    };
    column->addWidget(buildPreview());
    addDivider(0);
    column->addWidget(buildPresets());
    addDivider(1);
    for (StatRingKind kind : kRings)
        column->addWidget(buildRingRow(kind));
    addDivider(2);
    column->addWidget(buildOpacity());
    m_caption = SettingsSection::makeCaption(
        QStringLiteral("Customize the gauge ring colors and opacity shown in the System Stats widget."), 1, this);
    m_caption->setWordWrap(false);
    column->addWidget(m_caption);

    // All these signals lead to the same sync, which reads everything afresh. A change that raises
    // several of them just repeats the work, and their order doesn't matter.
    connect(&m_appearance, &AppearanceStore::ringColorPresetChanged, this, &RingColorSettings::sync);
    connect(&m_appearance, &AppearanceStore::ringOpacityChanged, this, &RingColorSettings::sync);
    for (StatRingKind kind : kRings)
        connect(&m_appearance, ringBinding(kind).changed, this, &RingColorSettings::sync);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &RingColorSettings::refreshColors);
    // The first fill has to come after the build calls, since sync and refreshColors use the
    // widget pointers without checking them.
    sync();
    refreshColors();
}

// The preview uses real StatRing widgets with fixed sample figures, not live readings. The
// progress and the text are given separately, so a changed sample needs both, as in 0.45 with
// "45%".
QWidget* RingColorSettings::buildPreview()
{
    m_preview = new PreviewFrame(this);
    m_preview->setObjectName(QStringLiteral("ringPreview"));
    auto* row = new QHBoxLayout(m_preview);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(16);
    row->addStretch(1);
    struct Sample {
        StatRingKind kind;
        const char* label;
        double progress;
        const char* value;
    };
    static constexpr std::array<Sample, 3> kSamples{{
        {StatRingKind::cpu, "CPU", 0.45, "45%"},
        {StatRingKind::ram, "RAM", 0.62, "62%"},
        {StatRingKind::disk, "DISK", 0.35, "35%"},
    }};
    for (const Sample& sample : kSamples) {
        auto* ring = new StatRing(sample.kind, QString::fromLatin1(sample.label), m_preview);
        ring->setValue(QString::fromLatin1(sample.value));
        ring->setProgress(sample.progress, false);
        m_previewRings[std::size_t(sample.kind)] = ring;
        row->addWidget(ring);
    }
    row->addStretch(1);
    return m_preview;
}

QWidget* RingColorSettings::buildPresets()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_presetCaption = new QLabel(box);
    setPlainLabelText(m_presetCaption, QStringLiteral("PRESET SCHEMES"));
    QFont captionFont = Fonts::system(9, FontWeight::Bold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_presetCaption->setFont(captionFont);
    column->addWidget(m_presetCaption);

    m_presetStrip = new PresetStrip(box);
    m_presetStrip->setObjectName(QStringLiteral("presetStrip"));
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (RingColorPreset preset : kAllRingColorPresets) {
        auto* button = new RingPresetButton(preset, strip);
        // Qt toggles a checkable button before it emits clicked, so a click on the selected
        // palette has already unchecked it here. If the store then sees no change and stays
        // silent, only the direct call to sync checks it again.
        connect(button, &QAbstractButton::clicked, this, [this, preset, button] {
            // A palette half under the strip's edge comes into view.
            m_presetStrip->ensureWidgetVisible(button, 8, 0);
            m_appearance.applyRingColorPreset(preset);
            // A click on the selected palette applies it again and keeps it selected.
            sync();
        });
        // Stored by enum value, while the place in the row follows kAllRingColorPresets. Both sync
        // and refreshColors use every slot, so the list must cover the whole array.
        m_presets[std::size_t(preset)] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The scroll area doesn't resize its content, so the strip must have its full size before it
    // is handed over.
    strip->adjustSize();
    m_presetStrip->setWidget(strip);
    // setWidget turns auto-fill on for the widget it takes over, so it has to be switched off
    // again after that call. The scroll area also owns the strip from then on.
    strip->setAutoFillBackground(false);
    m_presetStrip->setFixedHeight(strip->sizeHint().height());
    column->addWidget(m_presetStrip);
    return box;
}

QWidget* RingColorSettings::buildRingRow(StatRingKind kind)
{
    const RingBinding& binding = ringBinding(kind);
    // One index ties the dot, title, reset button and well of a ring together; sync looks them up
    // by the same number.
    const std::size_t index = std::size_t(kind);
    auto* rowWidget = new QWidget(this);
    rowWidget->setObjectName(QStringLiteral("ringRow"));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);

    auto* lead = new QHBoxLayout;
    lead->setSpacing(8);
    m_dots[index] = new DotView(10, rowWidget);
    m_titles[index] = new QLabel(rowWidget);
    setPlainLabelText(m_titles[index], QString::fromLatin1(binding.title));
    m_titles[index]->setFont(Fonts::system(11));
    lead->addWidget(m_dots[index]);
    lead->addWidget(m_titles[index]);
    row->addLayout(lead);
    row->addStretch(1);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(4);
    m_resetButtons[index] = new SymbolButton(SymbolIcon::named("arrow.counterclockwise"), 9,
                                             QString::fromLatin1(binding.resetToolTip), rowWidget);
    // Resetting stores an empty string, which means that no colour of the user's own is set. On
    // the store's signal, sync hides this button and the well goes back to the built-in colour.
    connect(m_resetButtons[index], &QAbstractButton::clicked, this,
            [this, setHex = binding.setHex] { (m_appearance.*setHex)(std::string()); });
    trailing->addWidget(m_resetButtons[index]);
    // The well shows the built-in colour while none is set, and writes what
    // is picked as "#RRGGBB"; a colour without that form writes nothing.
    m_wells[index] = new ColorWell(
        [this, kind, hex = binding.hex] {
            const std::string& stored = (m_appearance.*hex)();
            return stored.empty() ? builtInRingColor(kind) : Color::fromHex(stored);
        },
        [this, setHex = binding.setHex](const Color& picked) {
            if (const std::optional<std::string> hex = picked.toHex())
                (m_appearance.*setHex)(*hex);
        },
        QString::fromLatin1(binding.title), rowWidget);
    trailing->addWidget(m_wells[index]);
    row->addLayout(trailing);
    return rowWidget;
}

QWidget* RingColorSettings::buildOpacity()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    m_opacitySymbol = new SymbolIconView(SymbolIcon::named("circle.lefthalf.filled"), 11,
                                         toQColor(AppTheme::textSecondary()), FontWeight::Regular, box);
    m_opacitySymbol->setFixedWidth(16);
    m_opacityTitle = new QLabel(box);
    setPlainLabelText(m_opacityTitle, QStringLiteral("Opacity"));
    m_opacityTitle->setFont(Fonts::system(11));
    title->addWidget(m_opacitySymbol);
    title->addWidget(m_opacityTitle);
    header->addLayout(title);
    header->addStretch(1);
    m_percentage = new QLabel(box);
    m_percentage->setObjectName(QStringLiteral("opacityPercentage"));
    m_percentage->setTextFormat(Qt::PlainText);
    m_percentage->setFont(Fonts::system(11, FontWeight::Semibold, FontDesign::Monospaced));
    // With the right alignment, the minimum width keeps short and longer percentages ending at the
    // same edge.
    m_percentage->setMinimumWidth(32);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_percentage);
    column->addLayout(header);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    // The form it stands in keeps the wheel (FormWheelRouter).
    m_slider = new QSlider(Qt::Horizontal, box);
    // Strong focus takes Tab and clicks but not the wheel, so scrolling over the slider doesn't
    // give it the keyboard focus.
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_slider->setObjectName(QStringLiteral("ringOpacitySlider"));
    m_slider->setAccessibleName(QStringLiteral("Opacity"));
    // The range is set before valueChanged is connected: if it moves the slider's starting value,
    // the resulting signal reaches nobody and the store isn't overwritten while the panel is being
    // built.
    m_slider->setRange(kMinOpacityStep, kMaxOpacityStep);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(2);
    usePointingHandCursor(m_slider);
    // Each step is written as step / 20, never as a sum of 0.05s, so 0.35 is
    // 0.35 and its percentage is 35.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int step) { m_appearance.setRingOpacity(step / kStepsPerUnit); });
    sliderRow->addWidget(m_slider);
    column->addLayout(sliderRow);
    return box;
}

// Cuts off the fraction instead of rounding. A stored 0.678 that the clamp leaves alone shows 67%,
// while sync puts the slider at the nearest step: 0.678 * 20 = 13.56, so step 14. Values written
// by the slider lie on whole steps.
QString RingColorSettings::percentageText(double storedOpacity)
{
    // The clamped value only: a huge or odd stored number never reaches the
    // conversion to a whole number.
    return QString::number(int(std::trunc(clampedRingOpacity(storedOpacity) * 100))) + QLatin1Char('%');
}

// Brings the controls in line with the store and can be called at any time after construction, as
// often as needed.
void RingColorSettings::sync()
{
    // Empty when the store names no palette. The comparison below is then false for every button
    // and none stays checked, which works because the buttons aren't set to be exclusive.
    const std::optional<RingColorPreset> selected = m_appearance.ringColorPreset();
    for (RingPresetButton* button : m_presets) {
        const QSignalBlocker blocker(button);
        button->setChecked(selected == button->preset());
        button->updateGeometry();
    }
    for (StatRingKind kind : kRings) {
        const std::size_t index = std::size_t(kind);
        // An empty hex string means the built-in colour is in use, so there is nothing to reset
        // and the button is hidden.
        const bool userColor = !(m_appearance.*ringBinding(kind).hex)().empty();
        m_resetButtons[index]->setVisible(userColor);
        m_dots[index]->setColor(toQColor(effectiveRingColor(kind)));
        m_wells[index]->refresh();
        m_previewRings[index]->update();
    }
    const double stored = m_appearance.ringOpacity();
    {
        // Showing the store's value writes nothing back.
        const QSignalBlocker blocker(m_slider);
        // Rounding, not a cast, picks the step: a product that lands a hair under a whole number,
        // such as 6.9999999, would otherwise drop to the step below. The clamp comes first so that
        // lround gets a sensible number.
        m_slider->setValue(int(std::lround(clampedRingOpacity(stored) * kStepsPerUnit)));
    }
    m_percentage->setText(percentageText(stored));
}

// Handles theme and accent changes; stored values and slider position are left alone. Labels,
// symbols, dots and palettes hold a colour that was given to them, so they need a new one, whereas
// the preview frame and palette buttons ask for colours as they paint and only need update().
void RingColorSettings::refreshColors()
{
    const QColor secondary = toQColor(AppTheme::textSecondary());
    const QColor muted = toQColor(AppTheme::textMuted());
    const QColor primary = toQColor(AppTheme::textPrimary());
    setTextColor(m_presetCaption, muted);
    setTextColor(m_caption, muted);
    setTextColor(m_opacityTitle, primary);
    for (QLabel* title : m_titles)
        setTextColor(title, primary);
    m_opacitySymbol->setColor(secondary);
    setTextColor(m_percentage, currentAccentColor());
    for (SymbolButton* reset : m_resetButtons)
        reset->setColor(muted);
    for (QWidget* divider : m_dividers) {
        // The palette is copied, changed in one role and set again, so the divider's other colours
        // are kept.
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, toQColor(AppTheme::border()));
        divider->setPalette(palette);
    }
    QPalette sliderPalette = m_slider->palette();
    // Styles such as Fusion use the Highlight role for the filled part of the slider's groove,
    // which makes it follow the accent.
    sliderPalette.setColor(QPalette::Highlight, currentAccentColor());
    m_slider->setPalette(sliderPalette);
    for (StatRingKind kind : kRings)
        m_dots[std::size_t(kind)]->setColor(toQColor(effectiveRingColor(kind)));
    m_preview->update();
    for (RingPresetButton* button : m_presets)
        button->update();
}

} // namespace vantile
