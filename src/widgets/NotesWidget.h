#pragma once

#include "platform/qt/Clock.h"
#include "widgets/NotesEditor.h"
#include "widgets/SidebarWidgetCard.h"

#include <QDateTime>

class QLabel;
class QShortcut;
class QToolButton;

namespace vantile {

class BusySpinner;
class FormatToolbar;
class MarkdownPreviewView;
class ShrinkingLabel;
class ShortcutStore;
class SymbolIconView;
class WidgetDataStore;

// What the autosave cycle is doing: typing (keys less than 0.3 s apart),
// saving (the write is due 1.5 s later), saved (shown for 1.2 s), idle.
enum class AutoSaveState { Typing, Saving, Saved, Idle };

// The note's counts: words are runs of non-White_Space characters,
// characters are grapheme clusters, lines are one more than the line-break
// characters, each break counted by itself (0 for an empty note).
struct NoteCounts {
    qsizetype words = 0;
    qsizetype characters = 0;
    qsizetype lines = 0;
};
NoteCounts countNote(const QString& text);

// "Today, 3:05 PM", "Yesterday, 3:05 PM" or "Mar 4, 3:05 PM" in the current
// locale, by local calendar date; "" for no date.
QString formatNoteTime(const QDateTime& edited, const QDateTime& now);

// The notes card: one persistent note edited with a markdown toolbar or read
// as a preview. It saves by itself 1.8 s after typing stops, at once on the
// two save shortcuts and when the editor loses focus, and shows the note's
// counts and the time of its last edit.
class NotesWidget final : public SidebarWidgetCard {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTypingPause{300};
    static constexpr std::chrono::milliseconds kDebounceDelay{1500};
    static constexpr std::chrono::milliseconds kSavedFeedback{1200};
    static constexpr std::chrono::milliseconds kToastPeriod{1800};

    // `shortcuts` null: the default save bindings.
    NotesWidget(WidgetDataStore& widgetData, const ShortcutStore* shortcuts, std::function<void()> onDismiss,
                QWidget* parent = nullptr);
    ~NotesWidget() override;

    AutoSaveState autoSaveState() const { return m_state; }
    bool isToastShown() const { return m_toastShown; }
    bool isEditorFocused() const { return m_editorFocused; }
    NotesEditor* editor() const { return m_editor; }
    MarkdownPreviewView* preview() const { return m_preview; }
    FormatToolbar* toolbar() const { return m_toolbar; }
    QToolButton* previewToggle() const { return m_previewToggle; }
    QLabel* timeLabel() const { return m_timeLabel; }
    ShrinkingLabel* countsLabel() const { return m_countsLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    // Shown when an edit was refused for taking the note past its cap,
    // until the next edit the note takes.
    QLabel* fullLabel() const { return m_fullLabel; }
    BusySpinner* spinner() const { return m_spinner; }
    QWidget* saveToast() const { return m_toast; }

protected:
    void clearViewState() override;
    void refreshColors() override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showBody();
    void refreshCounts();
    void refreshTime();
    void refreshStatus();
    void setState(AutoSaveState state);
    void userEdited(const QString& text);
    void showNoteFull();
    void debounceAutoSave();
    void flushAutoSave();
    void showSavedFeedback();
    void saveNotes();
    void togglePreview();
    void insertMarkdown(const QString& wrapper, const QString& prefix, const QString& placeholder);
    void rebuildShortcuts();
    void editorFocusChanged(bool focused);
    void focusTriggered();

    WidgetDataStore& m_data;
    const ShortcutStore* m_shortcuts;
    MarkdownFormatter m_formatter;
    FormatToolbar* m_toolbar = nullptr;
    QWidget* m_body = nullptr;
    NotesEditor* m_editor = nullptr;
    MarkdownPreviewView* m_preview = nullptr;
    QToolButton* m_previewToggle = nullptr;
    QLabel* m_timeLabel = nullptr;
    ShrinkingLabel* m_countsLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    SymbolIconView* m_statusCheck = nullptr;
    QLabel* m_fullLabel = nullptr;
    BusySpinner* m_spinner = nullptr;
    QWidget* m_toast = nullptr;
    QShortcut* m_saveReturn = nullptr;
    QShortcut* m_saveCmdS = nullptr;

    AutoSaveState m_state = AutoSaveState::Idle;
    bool m_caretToEndOnFocus = false; // text was appended since the user last wrote here
    bool m_editorFocused = false;
    bool m_toastShown = false;
    QString m_timeText;
    TaskHandle m_typingTask;   // typing → saving
    TaskHandle m_debounceTask; // saving → written
    TaskHandle m_feedbackTask; // saved → idle
    TaskHandle m_toastTask;
};

} // namespace vantile
