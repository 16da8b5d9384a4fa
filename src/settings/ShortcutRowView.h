#pragma once

#include "model/ShortcutBinding.h"
#include "platform/qt/Clock.h"
#include "platform/qt/EventMonitors.h"
#include "platform/qt/Motion.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;

namespace vantile {

class SymbolIconView;

// What a key press does to a recording.
struct RecordedKey {
    enum class Action : std::uint8_t {
        Pass, // delivered as usual; recording goes on
        Cancel, // a bare Escape: recording ends, the binding stays
        Record, // becomes the new binding
    };
    Action action = Action::Pass;
    ShortcutBinding binding;
};

// The binding a press makes: the modifiers through the one mapping (in the
// order command, shift, option, control) and the key from the key-event
// conversion, never from the event's text, which Ctrl turns into control
// characters: Return and Enter give "\r", Tab and Backtab "\t", Escape
// "\x1b", the arrows their glyphs, any other key its own character
// lower-cased. A modifier key alone, a key without a modifier and a press
// that makes no valid binding (ShortcutBinding::fault: Shift+A, which types
// "A") pass on.
RecordedKey recordedKey(const QKeyEvent& event);

// The key pill of a shortcut row: the combination, or a breathing red dot
// and "Recording…" while it records. Painted by the row's state; its
// accessible name is the text it shows.
class ShortcutKeyPill final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShortcutKeyPill(class ShortcutRowView& row);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutRowView& m_row;
};

// One row of the Shortcuts tab: the action's label (yellow, with a warning
// symbol, while another action shares its combination) and the key pill.
// Clicking the pill records: the next press that makes a valid binding
// becomes it, written through `write` on the next turn. The press reaches
// no menu, no window shortcut and no other key handler. A bare Escape
// cancels, and recording ends by itself 5 s after it started. One row
// records at a time: starting one ends any other, its binding unchanged.
class ShortcutRowView final : public QWidget {
    Q_OBJECT
public:
    using Writer = std::function<void(const ShortcutBinding&)>;
    using TintSource = std::function<QColor()>;

    static constexpr auto kRecordingTimeout = std::chrono::seconds(5);
    static constexpr double kPulseSeconds = 0.6;

    // `id` names the binding's field ("newTab"); `tint` is read at each
    // paint, so a tint that follows the accent recolours in place.
    ShortcutRowView(QString id, QString label, TintSource tint, Writer write, QWidget* parent = nullptr);
    ~ShortcutRowView() override;

    const QString& id() const { return m_id; }
    const QString& label() const { return m_label; }
    // The binding shown and the labels of the other actions bound alike,
    // with what the shared combination runs ("⌘T runs New Tab"); updates in
    // place, so a recording goes on.
    void setBinding(const ShortcutBinding& binding, std::vector<std::string> conflicts, QString runs = {});
    const ShortcutBinding& binding() const { return m_binding; }
    const std::vector<std::string>& conflicts() const { return m_conflicts; }

    void startRecording();
    // Ends a recording without a binding; nothing when none runs.
    void stopRecording();
    bool isRecording() const { return m_recording; }
    bool isHovered() const { return m_hovered; }
    double pulseOpacity() const { return m_pulse.value(); }

    ShortcutKeyPill* pill() const { return m_pill; }
    QLabel* labelView() const { return m_labelView; }
    bool showsConflictSymbol() const;
    QColor tint() const { return m_tint(); }
    // The pill's text colour, fill and outline in the current state.
    QColor pillTextColor() const;
    QColor recordingBackground() const;
    QColor recordingBorder() const;

    // Re-reads the colours of the label and the symbol.
    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool handleKey(QKeyEvent& event, bool act);
    void endRecording();
    void pulseChanged(double value);
    void setHovered(bool hovered);

    QString m_id;
    QString m_label;
    TintSource m_tint;
    Writer m_write;
    ShortcutBinding m_binding;
    std::vector<std::string> m_conflicts;
    bool m_recording = false;
    bool m_hovered = false;
    EventMonitors::Token m_overrideMonitor;
    EventMonitors::Token m_pressMonitor;
    // Each start has its own: ending a recording cancels its timeout, so an
    // earlier start's check never ends a later recording.
    TaskHandle m_timeout;
    Motion m_pulse;

    SymbolIconView* m_conflictSymbol = nullptr;
    QLabel* m_labelView = nullptr;
    ShortcutKeyPill* m_pill = nullptr;
};

} // namespace vantile
