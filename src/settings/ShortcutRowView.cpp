/*
 * Records a keyboard shortcut in a settings row and shows its state. A click on the pill starts a
 * recording, which installs two key monitors and a timeout; handleKey receives what they catch and
 * lets recordedKey decide whether a press passes, cancels or records. A recorded binding goes to
 * the row's writer on a later turn of the event loop. Escape, a recorded key, the timeout and the
 * start of another row all finish in endRecording, and a file-wide pointer keeps it to one
 * recording row. The row holds the state and works out the colours; the pill reads both whenever
 * it measures or paints itself.
 */
#include "settings/ShortcutRowView.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/KeyEventInput.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace vantile {

namespace {

constexpr double kLabelPoints = 11;
constexpr double kSymbolPoints = 8;
constexpr double kPillPoints = 10;
constexpr double kPillPaddingX = 10;
constexpr double kPillPaddingY = 5;
constexpr double kPillRadius = 5;
constexpr double kDotSize = 7;
constexpr double kDotSpacing = 6;
constexpr int kLabelColumnWidth = 150;
constexpr double kPulseLow = 0.3;

// The row that records now, if any: one at a time.
QPointer<ShortcutRowView> gRecordingRow;

QColor primaryText()
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary);
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.08 ends at 0.04.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Measured in sizeHint, drawn in paintEvent and used as the accessible name, so all three must
// take it from here.
QString recordingText()
{
    return QStringLiteral("Recording\u2026");
}

// On the way to Ctrl+T the Ctrl key sends a press of its own first. This tells that press apart,
// so that recording waits for the T.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

// The key of a binding from the conversion's fixed key code, else the key's
// own character.
std::string bindingKey(const KeyEventInput& input)
{
    // These keys are settled by code before their characters are looked at. Return and keypad
    // Enter both give "\r", so either one makes the same binding.
    switch (input.keyCode) {
    case 36: // Return
    case 76: return "\r"; // keypad Enter
    case 48: return "\t";
    case 53: return "\x1b";
    case 123: return "\u2190";
    case 124: return "\u2192";
    case 125: return "\u2193";
    case 126: return "\u2191";
    default: break;
    }
    const QString own = input.charactersIgnoringModifiers;
    // No character means no key; recordedKey then lets the press pass and the recording goes on.
    if (own.isEmpty())
        return {};
    // One character, a surrogate pair kept whole.
    const QString first = own.left(own.at(0).isHighSurrogate() && own.size() > 1 ? 2 : 1).toLower();
    // Catches a line break that came with another key code, so it is stored in the same form as
    // Return.
    if (first == QLatin1String("\r") || first == QLatin1String("\n"))
        return "\r";
    // What is left below 0x20, and 0x7F, are control characters with nothing to show on a pill, so
    // they make no binding.
    if (first.at(0).unicode() < 0x20 || first.at(0).unicode() == 0x7F)
        return {};
    return first.toStdString();
}

// Shared by sizeHint and paintEvent: with different fonts the measured width would not fit the
// drawn text.
QFont pillFont(bool recording)
{
    return Fonts::system(kPillPoints, recording ? FontWeight::Regular : FontWeight::Semibold, FontDesign::Monospaced);
}

} // namespace

// Keeps no state, so the override and the press of one key stroke get the same answer. Each
// doubtful case returns the default, Pass, which leaves the key to its usual receiver.
RecordedKey recordedKey(const QKeyEvent& event)
{
    if (isModifierKey(event.key()))
        return {};
    const KeyEventInput input = keyEventInput(event);
    const ModifierKeys& keys = input.modifiers;
    // Without a modifier only Escape means something here. Escape with a modifier goes on below
    // and is tried as a binding with the key "\x1b".
    if (!keys.command && !keys.shift && !keys.option && !keys.control) {
        if (event.key() == Qt::Key_Escape)
            return {RecordedKey::Action::Cancel, {}};
        return {};
    }
    ShortcutBinding binding;
    binding.key = bindingKey(input);
    if (binding.key.empty())
        return {};
    // Modifiers are collected in the order of this list, not in the order they were pressed, so
    // one combination gives one sequence.
    for (const ShortcutModifier modifier : kAllShortcutModifiers) {
        const bool held = [&] {
            switch (modifierKey(modifier)) {
            case ModifierKey::command: return keys.command;
            case ModifierKey::shift: return keys.shift;
            case ModifierKey::option: return keys.option;
            case ModifierKey::control: return keys.control;
            }
            return false;
        }();
        if (held)
            binding.modifiers.push_back(modifier);
    }
    // The rule every binding keeps: Shift+A goes on to type "A".
    if (!binding.isValid())
        return {};
    return {RecordedKey::Action::Record, std::move(binding)};
}

ShortcutKeyPill::ShortcutKeyPill(ShortcutRowView& row)
    : QAbstractButton(&row)
    , m_row(row)
{
    setObjectName(QStringLiteral("shortcutPill"));
    // Tab reaches the pill, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    usePointingHandCursor(this);
}

// Must add up the same parts as paintEvent. A recording text 60 wide gives 60 + 7 + 6 for the dot
// and its gap, plus 20 of padding, so 93. Rounding up keeps fractions of a pixel from cutting the
// text.
QSize ShortcutKeyPill::sizeHint() const
{
    const bool recording = m_row.isRecording();
    const QFontMetricsF metrics(pillFont(recording));
    double width = metrics.horizontalAdvance(recording ? recordingText() : text());
    if (recording)
        width += kDotSize + kDotSpacing;
    return {int(std::ceil(width + 2 * kPillPaddingX)), int(std::ceil(metrics.height() + 2 * kPillPaddingY))};
}

void ShortcutKeyPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = m_row.isRecording();
    const double border = recording ? 1.5 : 1.0;
    // A pen is centred on its path, so the box moves in by half the border, 0.75 for a border of
    // 1.5. Otherwise the outer half would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(m_row.recordingBorder(), border));
    painter.setBrush(m_row.recordingBackground());
    painter.drawRoundedRect(box, kPillRadius, kPillRadius);

    const QFont font = pillFont(recording);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString shown = recording ? recordingText() : text();
    double contentWidth = metrics.horizontalAdvance(shown) + (recording ? kDotSize + kDotSpacing : 0);
    // Dot and text are centred as one group. In a pill 93 wide with 73 of content, the dot starts
    // at x = 10 and the text at 23.
    double x = (width() - contentWidth) / 2;
    if (recording) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(AppTheme::ansiRed, m_row.pulseOpacity()));
        painter.drawEllipse(QRectF(x, (height() - kDotSize) / 2, kDotSize, kDotSize));
        x += kDotSize + kDotSpacing;
    }
    painter.setPen(m_row.pillTextColor());
    painter.drawText(QRectF(x, 0, contentWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// The pulse's callback ends in pulseChanged, which uses m_pill. The pill exists only once the body
// has made it, so the pulse must not move before then.
ShortcutRowView::ShortcutRowView(QString id, QString label, TintSource tint, Writer write, QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_label(std::move(label))
    , m_tint(std::move(tint))
    , m_write(std::move(write))
    , m_pulse(1.0, [this](double value) { pulseChanged(value); })
{
    setObjectName(m_id);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);

    auto* labelColumn = new QWidget(this);
    // The width is fixed, so the symbol coming and going moves the label inside this column and
    // nothing beside it.
    labelColumn->setFixedWidth(kLabelColumnWidth);
    auto* labelRow = new QHBoxLayout(labelColumn);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    m_conflictSymbol = new SymbolIconView(SymbolIcon::named("exclamationmark.triangle.fill"), kSymbolPoints,
                                          toQColor(AppTheme::ansiYellow), FontWeight::Regular, labelColumn);
    m_conflictSymbol->hide();
    m_labelView = new QLabel(labelColumn);
    m_labelView->setFont(Fonts::system(kLabelPoints));
    setPlainLabelText(m_labelView, m_label);
    labelRow->addWidget(m_conflictSymbol);
    labelRow->addWidget(m_labelView);
    labelRow->addStretch(1);
    row->addWidget(labelColumn);
    row->addStretch(1);

    m_pill = new ShortcutKeyPill(*this);
    connect(m_pill, &QAbstractButton::clicked, this, &ShortcutRowView::startRecording);
    row->addWidget(m_pill);
    refreshColors();
}

// A row destroyed while recording writes nothing; it only gives up its place as the recording row.
ShortcutRowView::~ShortcutRowView()
{
    // The monitors go with their tokens; the timeout with its handle.
    if (gRecordingRow == this)
        gRecordingRow = nullptr;
}

void ShortcutRowView::setBinding(const ShortcutBinding& binding, std::vector<std::string> conflicts, QString runs)
{
    m_binding = binding;
    m_conflicts = std::move(conflicts);
    const QString shown = QString::fromStdString(m_binding.displayString());
    m_pill->setText(shown);
    // While recording, the accessible name stays the recording text; endRecording sets it from the
    // pill's text, which is already the new one.
    if (!m_recording)
        m_pill->setAccessibleName(shown);
    QString tip = QStringLiteral("Click to record new shortcut");
    if (!m_conflicts.empty()) {
        QStringList labels;
        for (const std::string& label : m_conflicts)
            labels << QString::fromStdString(label);
        // With conflicts A and B and runs R the tip reads "Conflicts with: A, B (R) — click to
        // change"; with empty runs the brackets are left out.
        tip = QStringLiteral("Conflicts with: ") + labels.join(QStringLiteral(", "))
            + (runs.isEmpty() ? QString() : QStringLiteral(" (") + runs + QStringLiteral(")"))
            + QStringLiteral(" \u2014 click to change");
    }
    m_pill->setToolTip(plainToolTip(tip));
    m_conflictSymbol->setVisible(!m_conflicts.empty());
    m_pill->updateGeometry();
    refreshColors();
}

bool ShortcutRowView::showsConflictSymbol() const
{
    // Asks for the symbol's own state. isVisible() would also be false whenever a parent is
    // hidden, such as a page that is not selected.
    return !m_conflictSymbol->isHidden();
}

// A second start on a recording row does nothing, so it does not extend the timeout.
void ShortcutRowView::startRecording()
{
    if (m_recording)
        return;
    // The other row lets go of its monitors before this one installs its own, so one press never
    // reaches two recordings.
    if (gRecordingRow && gRecordingRow != this)
        gRecordingRow->stopRecording();
    gRecordingRow = this;
    m_recording = true;
    // Ahead of the window's own key handling (the pane moves), so that every
    // combination can be recorded; the override keeps menu shortcuts off it.
    m_overrideMonitor = EventMonitors::addKeyMonitor(
        EventMonitors::Kind::ShortcutOverride, [this](QWindow&, QKeyEvent& event) { return handleKey(event, false); },
        EventMonitors::Placement::First);
    m_pressMonitor = EventMonitors::addKeyMonitor(
        EventMonitors::Kind::KeyPress, [this](QWindow&, QKeyEvent& event) { return handleKey(event, true); },
        EventMonitors::Placement::First, EventMonitors::Pairing::WithOverride);
    m_timeout = Clock::shared().schedule(kRecordingTimeout, [this] { stopRecording(); });
    m_pill->setAccessibleName(recordingText());
    // The first swing runs from 0.3 up to 1; pulseChanged starts each later one. m_recording has
    // to be true by now, or it would not turn the pulse round.
    m_pulse.jumpTo(kPulseLow);
    m_pulse.animateTo(1.0, MotionCurve::easeInOut(kPulseSeconds), Motion::ReduceMotion::Ignore);
    m_pill->updateGeometry();
    update();
}

// Returns true to swallow the event and false to let it travel on. Qt sends a ShortcutOverride
// ahead of the KeyPress, so a key comes here twice: first with act false, then with act true.
bool ShortcutRowView::handleKey(QKeyEvent& event, bool act)
{
    const RecordedKey key = recordedKey(event);
    if (key.action == RecordedKey::Action::Pass)
        return false;
    // The override is only swallowed, so that no shortcut takes the key;
    // the press that follows it acts, once.
    if (!act)
        return true;
    // Released before the queued write, so neither another press nor the timeout can act in
    // between. m_recording stays true until the write, so the pill goes on showing the recording.
    m_overrideMonitor.reset();
    m_pressMonitor.reset();
    m_timeout.cancel();
    if (key.action == RecordedKey::Action::Cancel) {
        endRecording();
        return true;
    }
    // After this event: whatever the press was bound to before must not see
    // the new binding while the press is still being dispatched.
    QMetaObject::invokeMethod(
        this,
        [this, binding = key.binding] {
            if (m_write)
                m_write(binding);
            // Comes after the write: if the writer answers with setBinding, the pill goes from the
            // recording text straight to the new combination.
            endRecording();
        },
        Qt::QueuedConnection);
    return true;
}

// The way out for the timeout and for another row's start, when the monitors are still installed.
// handleKey has released them itself and calls endRecording directly.
void ShortcutRowView::stopRecording()
{
    if (!m_recording)
        return;
    m_overrideMonitor.reset();
    m_pressMonitor.reset();
    m_timeout.cancel();
    endRecording();
}

void ShortcutRowView::endRecording()
{
    // The queued write may find the recording already ended, because another row started in
    // between; the binding is still written and this call then does nothing.
    if (!m_recording)
        return;
    m_recording = false;
    if (gRecordingRow == this)
        gRecordingRow = nullptr;
    // m_recording is false by now, so pulseChanged only repaints and starts no further swing.
    m_pulse.jumpTo(1.0);
    m_pill->setAccessibleName(m_pill->text());
    m_pill->updateGeometry();
    update();
}

// Turns round only when the value equals the target: on reaching 1 it heads for 0.3, on reaching
// 0.3 for 1. At a value between, such as 0.6, it just repaints. The motion has to land exactly on
// its target, or the breathing would stop.
void ShortcutRowView::pulseChanged(double value)
{
    // Breathes between 0.3 and 1 while recording, 0.6 s each way.
    if (m_recording && value == m_pulse.target())
        m_pulse.animateTo(value >= 1.0 ? kPulseLow : 1.0, MotionCurve::easeInOut(kPulseSeconds),
                          Motion::ReduceMotion::Ignore);
    m_pill->update();
}

// Recording outranks a conflict, and a conflict outranks hovering. The fill and the outline below
// test in the same order, so the three colours always belong to one state.
QColor ShortcutRowView::pillTextColor() const
{
    if (m_recording)
        return currentAccentColor();
    if (!m_conflicts.empty())
        return toQColor(AppTheme::ansiYellow);
    return m_hovered ? tint() : primaryText();
}

QColor ShortcutRowView::recordingBackground() const
{
    if (m_recording)
        return withOpacity(currentAccentColor(), 0.1);
    if (!m_conflicts.empty())
        return toQColor(AppTheme::ansiYellow, 0.08);
    if (m_hovered)
        return withOpacity(tint(), 0.08);
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground, 0.5);
}

QColor ShortcutRowView::recordingBorder() const
{
    if (m_recording)
        return currentAccentColor();
    if (!m_conflicts.empty())
        return toQColor(AppTheme::ansiYellow, 0.4);
    if (m_hovered)
        return withOpacity(tint(), 0.3);
    return toQColor(AppTheme::border());
}

void ShortcutRowView::refreshColors()
{
    // The label keeps its colour in its palette, so a new theme or conflict state has to be
    // written into it. The pill asks the row at each paint and needs only an update.
    QPalette palette = m_labelView->palette();
    palette.setColor(QPalette::WindowText, m_conflicts.empty() ? primaryText() : toQColor(AppTheme::ansiYellow));
    m_labelView->setPalette(palette);
    update();
    m_pill->update();
}

// Paints just the hover wash, inset by 4 at the left and right; the label and the pill are child
// widgets that draw themselves.
void ShortcutRowView::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint(), 0.04));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 4, 4);
}

void ShortcutRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

// Moving onto the pill does not leave the row, since the pill is its child, so the hover holds
// there.
void ShortcutRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ShortcutRowView::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
    // The pill's text, fill and outline depend on the row's hover state, so it has to repaint
    // along with the row.
    m_pill->update();
}

} // namespace vantile
