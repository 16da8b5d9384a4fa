/*
 * Implements the small controls of the title strip: icon buttons, the prompt icon, the button that
 * cycles the accent preset, and the terminal transparency control. A click or a slider move does
 * not change the shown setting directly; it calls the given action or writes to the settings
 * store, and the look follows when the new value comes back through a setter or the store's
 * signal. Hover flags choose the colours at paint time, and the timed looks end through callbacks
 * on the shared Clock.
 */
#include "app/TitleBarControls.h"

#include "app/ChromeColors.h"
#include "model/TerminalSettingsStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantile {

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    // A fully transparent colour ends here; the icon button relies on this, as it passes
    // Qt::transparent while it is neither pressed nor hovered.
    if (color.alpha() == 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void strokeRounded(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color)
{
    if (color.alpha() == 0)
        return;
    // A pen is centred on its path, so half the width would fall outside rect. Moving the path in
    // by that half keeps the line inside: for a 24-point box and width 1 the path runs from 0.5 to
    // 23.5.
    const double inset = width / 2.0;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.strokePath(path, QPen(color, width));
}

} // namespace

// TitleBarIconButton

TitleBarIconButton::TitleBarIconButton(QString systemName, std::function<void()> action, QString label, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(std::move(systemName))
    , m_action(std::move(action))
    , m_label(std::move(label))
{
    setFixedSize(24, 24);
    setFocusPolicy(Qt::NoFocus);
    usePointingHandCursor(this);
    updateAccessibleName();
    // The pressed look begins with clicked, so on release and not on mouse-down. The action runs
    // after the look is set, and may come back through a store's signal to change this button's
    // symbol and label.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_isPressed = true;
        update();
        // The Clock's callback is not tied to this widget the way a connection with a context
        // object is, so it holds a QPointer, which reads null once the button is destroyed.
        QPointer<TitleBarIconButton> self(this);
        m_pressReset = Clock::shared().schedule(kPressedDuration, [self] {
            if (!self)
                return;
            self->m_isPressed = false;
            self->update();
        });
        if (m_action)
            m_action();
    });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
}

void TitleBarIconButton::setSystemName(const QString& name)
{
    if (m_systemName == name)
        return;
    m_systemName = name;
    // The symbol's name serves as the accessible name while the label is empty, so a new symbol
    // has to refresh that too.
    updateAccessibleName();
    update();
}

void TitleBarIconButton::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    updateAccessibleName();
}

void TitleBarIconButton::updateAccessibleName()
{
    setAccessibleName(m_label.isEmpty() ? m_systemName : m_label);
}

QColor TitleBarIconButton::symbolColor() const
{
    if (m_isPressed)
        return ChromeColors::accent();
    if (m_isHovered)
        return ChromeColors::textPrimary();
    return ChromeColors::textSecondary();
}

void TitleBarIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 24, 24);
    QColor fill(Qt::transparent);
    if (m_isPressed)
        fill = ChromeColors::accent(0.15);
    else if (m_isHovered)
        fill = QColor::fromRgbF(1, 1, 1, 0.08);
    if (m_isPressed) {
        // Scales about the centre instead of the top left corner: the 24-point highlight then
        // spans 0.96 to 23.04. Set before any drawing, so highlight and symbol shrink together.
        painter.translate(12, 12);
        painter.scale(0.92, 0.92);
        painter.translate(-12, -12);
    }
    fillRounded(painter, box, 4, fill);
    // A 13-point symbol centred in the 24-point frame.
    SymbolIcon::named(m_systemName).paint(painter, QRectF(5.5, 5.5, 13, 13), symbolColor());
}

void TitleBarIconButton::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TitleBarIconButton::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// TerminalPromptIcon

TerminalPromptIcon::TerminalPromptIcon(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Vantile"));
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
}

void TerminalPromptIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // All but the 1-point line scales with the width: at 18 the inset is 1.08, the frame 15.84 on
    // a side with a corner radius of 3.96, and the font size 9.9.
    const double s = width();
    const double inset = s * 0.06;
    QColor frame = ChromeColors::textSecondary();
    frame.setAlphaF(frame.alphaF() * 0.4);
    strokeRounded(painter, QRectF(inset, inset, s - 2 * inset, s - 2 * inset), s * 0.22, 1.0, frame);
    painter.setFont(Fonts::system(s * 0.55, FontWeight::Bold, FontDesign::Monospaced));
    painter.setPen(ChromeColors::textPrimary());
    painter.drawText(QRectF(-1, 0.5, s, height()), Qt::AlignCenter, QStringLiteral(">_"));
}

// AccentThemeButton

AccentThemeButton::AccentThemeButton(ThemePreset currentPreset, std::function<void()> onCycle, QWidget* parent)
    : QAbstractButton(parent)
    , m_preset(currentPreset)
    , m_onCycle(std::move(onCycle))
{
    setFixedHeight(24);
    setFocusPolicy(Qt::NoFocus);
    usePointingHandCursor(this);
    // m_preset already holds this value; the call is for the tooltip and the accessible name. An
    // early return for an unchanged preset in setCurrentPreset() would leave both empty here.
    setCurrentPreset(currentPreset);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onCycle)
            m_onCycle();
    });
}

ThemePreset AccentThemeButton::nextPreset(ThemePreset preset)
{
    // A preset that is not in the list starts over at the first, just as the last one does. The
    // end() test must come first, because std::next() may not be applied to end().
    const auto at = std::find(kAllThemePresets.begin(), kAllThemePresets.end(), preset);
    if (at == kAllThemePresets.end() || std::next(at) == kAllThemePresets.end())
        return kAllThemePresets.front();
    return *std::next(at);
}

QString AccentThemeButton::helpText(ThemePreset preset)
{
    QString name = QString::fromUtf8(toString(preset).data(), qsizetype(toString(preset).size()));
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return QStringLiteral("Theme: ") + name + QStringLiteral(" — Click to cycle");
}

void AccentThemeButton::setCurrentPreset(ThemePreset preset)
{
    m_preset = preset;
    setToolTip(plainToolTip(helpText(preset)));
    setAccessibleName(helpText(preset));
    updateGeometry();
    update();
}

QString AccentThemeButton::iconName() const
{
    // The vantile:: is needed: inside the class a plain iconName finds this member, which takes no
    // argument.
    const std::string_view name = vantile::iconName(m_preset);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QColor AccentThemeButton::swatchColor() const
{
    return ChromeColors::toQColor(accent(nextPreset(m_preset)));
}

QSize AccentThemeButton::sizeHint() const
{
    // 6 + icon 14 + 4 + swatch 10 + 4 + chevron 6 + 6.
    return {50, 24};
}

void AccentThemeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor presetAccent = ChromeColors::toQColor(accent(m_preset));
    const QRectF box(rect());
    if (m_isHovered) {
        QColor fill = presetAccent;
        fill.setAlphaF(0.12);
        fillRounded(painter, box, 4, fill);
        QColor line = presetAccent;
        line.setAlphaF(0.3);
        strokeRounded(painter, box, 4, 1, line);
    }
    const double mid = height() / 2.0;
    // x walks from left to right: at the hinted width of 50 it is 4 for the icon, 22 for the
    // swatch and 36 for the chevron. Each shape is centred vertically on mid.
    double x = (width() - 42) / 2.0;
    SymbolIcon::named(iconName()).paint(painter, QRectF(x, mid - 7, 14, 14), presetAccent, FontWeight::Semibold);
    x += 14 + 4;
    const QRectF swatch(x, mid - 5, 10, 10);
    fillRounded(painter, swatch, 2, swatchColor());
    strokeRounded(painter, swatch, 2, 0.5, QColor::fromRgbF(1, 1, 1, 0.2));
    x += 10 + 4;
    SymbolIcon::named("chevron.right.2")
        .paint(painter, QRectF(x - 1, mid - 4, 8, 8), QColor::fromRgbF(1, 1, 1, 0.5), FontWeight::Heavy);
}

void AccentThemeButton::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AccentThemeButton::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// TerminalTransparencySlider

class TerminalTransparencySlider::ToggleButton : public QAbstractButton {
public:
    explicit ToggleButton(TerminalTransparencySlider* owner)
        : QAbstractButton(owner)
        , m_owner(owner)
    {
        setFixedSize(16, 16);
        setFocusPolicy(Qt::NoFocus);
        usePointingHandCursor(this);
    }
    QString symbolName() const
    {
        return m_full ? QStringLiteral("circle.fill") : QStringLiteral("circle.lefthalf.filled");
    }
    void setFull(bool full)
    {
        m_full = full;
        setAccessibleName(symbolName());
        setToolTip(plainToolTip(full ? QStringLiteral("Click to reduce terminal opacity")
                                     : QStringLiteral("Click to reset to full opacity")));
        // Repaints even when full has not changed, because the colour also depends on the owner's
        // hover flag and refresh() comes through here on a hover change.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = (m_owner->isHovered() || !m_full) ? ChromeColors::accent() : ChromeColors::textSecondary();
        const SymbolIcon symbol = m_full ? SymbolIcon::named("circle.fill")
                                         : SymbolIcon::named("circle.lefthalf.filled");
        symbol.paint(painter, QRectF(3, 3, 10, 10), color);
    }

private:
    TerminalTransparencySlider* m_owner;
    bool m_full = true;
};

TerminalTransparencySlider::TerminalTransparencySlider(TerminalSettingsStore* settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);

    m_toggle = new ToggleButton(this);
    layout->addWidget(m_toggle);

    m_percentage = new QLabel(this);
    m_percentage->setObjectName(QStringLiteral("transparencyPercentage"));
    m_percentage->setFont(Fonts::system(9, FontWeight::Medium, FontDesign::Monospaced));
    m_percentage->setMinimumWidth(24);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_percentage);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("transparencySlider"));
    // Setting the range lifts the slider's initial value of 0 to 4 and emits valueChanged. The
    // signal is connected further down, so this does not reach the store; connected before, it
    // would write an opacity of 0.2.
    m_slider->setRange(kMinimumStep, kMaximumStep);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(80);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setAttribute(Qt::WA_Hover);
    m_slider->installEventFilter(this);
    layout->addWidget(m_slider);

    // m_wasFull is what the last refresh() showed. From 1.0 a click stores 0.75, which is slider
    // step 15; from a value below 0.99, such as 0.5, it stores 1.0.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        if (m_settings)
            m_settings->setTerminalOpacity(m_wasFull ? 0.75 : 1.0);
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        // Whole steps, stored as step / 20: exact for every step, so the
        // percentage never reads one below (0.2 + 5 × 0.05 is 0.4499…).
        if (!m_syncing && m_settings)
            m_settings->setTerminalOpacity(double(step) / double(kMaximumStep));
    });
    if (m_settings)
        connect(m_settings, &TerminalSettingsStore::terminalOpacityChanged, this, [this] { opacityChanged(); });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { refresh(); });
    refresh();
}

long long TerminalTransparencySlider::percentage(double opacity)
{
    // Tested before the clamp: NaN passes through std::clamp, and converting it to an integer is
    // undefined. Finite values are limited, so 1.7 gives 100 and -0.2 gives 0.
    if (!std::isfinite(opacity))
        return 100;
    return static_cast<long long>(std::trunc(std::clamp(opacity, 0.0, 1.0) * 100.0));
}

int TerminalTransparencySlider::stepFor(double opacity)
{
    if (!std::isfinite(opacity))
        return kMaximumStep;
    // Rounds to the nearest step, then limits it: 0.52 is 10.4 steps and gives 10, while 0.1 is 2
    // steps and gives 4. The slider then rests at its left end although the percentage reads 10%.
    return std::clamp(int(std::lround(opacity * kMaximumStep)), kMinimumStep, kMaximumStep);
}

QAbstractButton* TerminalTransparencySlider::toggleButton() const
{
    // Defined here because the header only declares ToggleButton, and the conversion to its base
    // class needs the full class.
    return m_toggle;
}

bool TerminalTransparencySlider::isRevealed() const
{
    const double opacity = m_settings ? m_settings->terminalOpacity() : 1.0;
    // A hidden slider gets no enter events, so from the folded state it is an opacity change that
    // reveals it; hovering then keeps it open.
    return !isFull(opacity) || m_isHovered || m_isDragging;
}

// The hold matters at full opacity, as a lower one reveals the control by itself. After a drag to
// 1.0 the percentage and the slider stay until the delayed refresh(), and longer while the pointer
// is on the slider.
void TerminalTransparencySlider::opacityChanged()
{
    // Every change holds the control open for its own 0.3 s; an earlier
    // reset is left to run, so a long drag folds 0.3 s after any pause.
    m_isDragging = true;
    QPointer<TerminalTransparencySlider> self(this);
    Clock::shared()
        .schedule(kDraggingHold,
                  [self] {
                      if (!self)
                          return;
                      self->m_isDragging = false;
                      self->refresh();
                  })
        .detach();
    refresh();
}

void TerminalTransparencySlider::refresh()
{
    const double opacity = m_settings ? m_settings->terminalOpacity() : 1.0;
    const bool full = isFull(opacity);
    m_wasFull = full;
    const long long p = percentage(opacity);
    const QString percent = QString::number(p) + QLatin1Char('%');
    m_toggle->setFull(full);
    m_percentage->setText(percent);
    QPalette palette = m_percentage->palette();
    palette.setColor(QPalette::WindowText, full ? ChromeColors::textMuted() : ChromeColors::accent());
    m_percentage->setPalette(palette);
    {
        // setValue() emits valueChanged at once, and the flag keeps that from going back to the
        // store. Without it a stored 0.52 would move the slider to step 10 and be overwritten with
        // 0.5.
        m_syncing = true;
        m_slider->setValue(stepFor(opacity));
        m_syncing = false;
    }
    const bool revealed = isRevealed();
    m_percentage->setVisible(revealed);
    // The slider keeps its place while the pointer is on it; folding it away
    // under the pointer would end the hover that keeps it open.
    m_slider->setVisible(revealed);
    setToolTip(plainToolTip(QStringLiteral("Terminal transparency: ") + percent));
    update();
}

bool TerminalTransparencySlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        // One crossing of the pointer can bring both an enter and a hover event; the flag test
        // lets just the first one refresh.
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            if (!m_isHovered) {
                m_isHovered = true;
                refresh();
            }
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            if (m_isHovered) {
                m_isHovered = false;
                refresh();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalTransparencySlider::paintEvent(QPaintEvent*)
{
    const double opacity = m_settings ? m_settings->terminalOpacity() : 1.0;
    // m_isDragging is left out, unlike in isRevealed(): during the hold at full opacity the slider
    // shows without the card unless it is hovered.
    const bool emphasised = !isFull(opacity) || m_isHovered;
    if (!emphasised)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 6, ChromeColors::cardBackground(0.5));
    strokeRounded(painter, QRectF(rect()), 6, 1, ChromeColors::border(0.3));
}

} // namespace vantile
