/*
 * Builds a sidebar card around one stored note, with an editor and a markdown preview taking turns
 * in the same slot, and times the note's saving. Text flows one way round: an edit goes through
 * userEdited into the store, whose change signals bring the body, the counts and the time up to
 * date. An accepted edit starts a chain of delayed tasks from typing over saving to the write,
 * which a save shortcut, a focus loss or a switch to the preview cuts short. m_state holds the
 * phase, and refreshStatus turns it into the footer's look. Call flushAutoSave before
 * showSavedFeedback, since the flush cancels the feedback task.
 */
#include "widgets/NotesWidget.h"

#include "model/QtColor.h"
#include "model/ShortcutPrecedence.h"
#include "model/ShortcutStore.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "platform/qt/SystemBeep.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/BusySpinner.h"
#include "widgets/FormatToolbar.h"
#include "widgets/MarkdownPreviewView.h"
#include "widgets/ShrinkingLabel.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vantile {

namespace {

// "Preview" / "Edit": the symbol and the word alone, no bezel, hover or
// focus frame, as the card's other plain buttons; dimmed while pressed.
class PlainToolButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Draws the label element alone; the style's full tool button drawing would add the panel and
    // the focus frame.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // With these flags left in, a style could still tint or shift the label on hover or press.
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Sunken | QStyle::State_On
                          | QStyle::State_Raised);
        // The press is read from the button itself, as its flag in the option has just been
        // cleared.
        if (isDown())
            painter.setOpacity(0.6);
        painter.drawControl(QStyle::CE_ToolButtonLabel, option);
    }
};

// Reads the clock that also schedules the save tasks, cut to whole milliseconds, the finest step
// QDateTime holds.
QDateTime wallNow()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::shared().wallNow().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

} // namespace

// Counts words, lines and characters in one walk over the UTF-16 units. Characters are added late,
// when a stretch between two sure boundaries closes, so their count is complete only after the
// last endStretch.
NoteCounts countNote(const QString& text)
{
    NoteCounts counts;
    if (text.isEmpty())
        return counts;
    bool inWord = false;
    counts.lines = 1;
    // Between two characters below U+0300 there is always a grapheme
    // boundary, but for CR LF: no mark, joiner, prepend, Hangul or regional
    // indicator lies below it. Only the stretches between such sure
    // boundaries go through the boundary finder, so plain text is one pass.
    constexpr char16_t kFirstJoining = 0x300;
    qsizetype stretch = 0; // start of the stretch with no sure boundary yet
    // Counts the clusters in [stretch, end) and starts the next stretch at end. Single units and a
    // lone CR LF skip the finder. "e", U+0301, "x" has no sure boundary inside, so its three units
    // reach the finder together and count as 2.
    const auto endStretch = [&](qsizetype end) {
        if (end - stretch == 1) {
            ++counts.characters;
        } else if (end - stretch == 2 && text[stretch] == u'\r' && text[stretch + 1] == u'\n') {
            ++counts.characters;
        } else {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, QStringView(text).sliced(stretch, end - stretch));
            // The finder starts at position 0 and reports the end of each cluster, then -1, so the
            // number of boundaries found is the number of clusters.
            while (graphemes.toNextBoundary() != -1)
                ++counts.characters;
        }
        stretch = end;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Both neighbours must lie below U+0300: a plain letter after a combining mark closes
        // nothing and is left to the finder. In "a", CR, LF, "b" the stretches end at 1 and 3,
        // then at the end, giving 3 characters.
        if (i > 0 && c < kFirstJoining && text[i - 1].unicode() < kFirstJoining && !(c == u'\n' && text[i - 1] == u'\r'))
            endStretch(i);
        // White_Space is exactly Qt's separators plus the break controls.
        const bool space = c < 0x80 ? (c == u' ' || (c >= 0x09 && c <= 0x0D)) : QChar(c).isSpace();
        // A word counts at its first unit, so runs of spaces add nothing: "a  b" gives 2.
        // Surrogate halves are not spaces, so an emoji standing alone is a word too.
        if (!space && !inWord)
            ++counts.words;
        inWord = !space;
        if (isNoteLineBreak(QChar(c)))
            ++counts.lines;
    }
    // The loop closes a stretch only when a later unit follows, so the last one is still open
    // here. The text is not empty, so it holds at least one unit.
    endStretch(text.size());
    return counts;
}

// Compares local calendar days, not elapsed time: edited at 23:50 and read at 00:10, a note is
// already "Yesterday", 20 minutes later. A date after today falls through to the month and day
// form.
QString formatNoteTime(const QDateTime& edited, const QDateTime& now)
{
    if (!edited.isValid())
        return {};
    const QDateTime local = edited.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QLocale locale;
    // By calendar date: days around a clock change last 23 or 25 hours.
    if (local.date() == today)
        return QStringLiteral("Today, ") + locale.toString(local, QStringLiteral("h:mm AP"));
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + locale.toString(local, QStringLiteral("h:mm AP"));
    return locale.toString(local, QStringLiteral("MMM d, h:mm AP"));
}

NotesWidget::NotesWidget(WidgetDataStore& widgetData, const ShortcutStore* shortcuts, std::function<void()> onDismiss,
                         QWidget* parent)
    : SidebarWidgetCard(WidgetType::notes, std::move(onDismiss), parent)
    , m_data(widgetData)
    , m_shortcuts(shortcuts)
{
    setHeader(nullptr, QStringLiteral("NOTES"));
    setRowSpacing(8);

    m_previewToggle = new PlainToolButton(this);
    m_previewToggle->setObjectName(QStringLiteral("previewToggle"));
    m_previewToggle->setAutoRaise(true);
    m_previewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_previewToggle->setFont(Fonts::system(9, FontWeight::Medium));
    // A click leaves the keyboard where it is; togglePreview does the saving that a focus loss
    // would have brought.
    m_previewToggle->setFocusPolicy(Qt::NoFocus);
    usePointingHandCursor(m_previewToggle);
    connect(m_previewToggle, &QToolButton::clicked, this, &NotesWidget::togglePreview);
    addHeaderItem(m_previewToggle);
    auto* pin = new SymbolIconView(SymbolIcon::named("pin.fill"), 11, QColor(255, 149, 0));
    pin->setRotation(45);
    pin->setToolTip(QStringLiteral("Pinned note"));
    pin->setAccessibleName(QStringLiteral("Pinned note"));
    addHeaderItem(pin);
    setDismissLook(CardDismissButton::Look::HoverSquare, QStringLiteral("Hide notes"), QStringLiteral("Dismiss notes"));

    m_toolbar = new FormatToolbar(
        [this](const QString& wrapper, const QString& prefix, const QString& placeholder) {
            insertMarkdown(wrapper, prefix, placeholder);
        },
        this);
    rows()->addWidget(m_toolbar);
    // An empty holder that keeps the slot between toolbar and footer while showBody swaps the
    // widget inside it.
    m_body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    rows()->addWidget(m_body);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("notesTime"));
    m_timeLabel->setTextFormat(Qt::PlainText);
    m_timeLabel->setFont(Fonts::system(10));
    // Long counts shrink, then lose whole items off their end (the tooltip
    // keeps them all).
    m_countsLabel = new ShrinkingLabel(0.7, QStringLiteral(" · "), this);
    m_countsLabel->setObjectName(QStringLiteral("notesCounts"));
    m_countsLabel->setTextFormat(Qt::PlainText);
    m_countsLabel->setFont(Fonts::system(9));
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("notesStatus"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setFont(Fonts::system(9));
    m_statusCheck = new SymbolIconView(SymbolIcon::named("checkmark.circle.fill"), 10, currentAccentColor());
    m_spinner = new BusySpinner(10, this);
    m_spinner->setObjectName(QStringLiteral("notesSpinner"));
    m_spinner->hide();
    // The sidebar's card is too narrow for the time, the counts and the
    // indicator side by side: the counts take the line below.
    status->addWidget(m_timeLabel);
    status->addStretch(1);
    auto* indicator = new QHBoxLayout;
    indicator->setSpacing(4);
    indicator->addWidget(m_spinner);
    indicator->addWidget(m_statusLabel);
    status->addLayout(indicator);
    status->addWidget(m_statusCheck);
    m_fullLabel = new QLabel(QStringLiteral("The note is full: it holds up to %1 of text. Delete some to add more.")
                                 .arg(WidgetDataStore::maxNoteSizeText()),
                             this);
    m_fullLabel->setObjectName(QStringLiteral("notesFull"));
    m_fullLabel->setTextFormat(Qt::PlainText);
    m_fullLabel->setWordWrap(true);
    m_fullLabel->setFont(Fonts::system(9, FontWeight::Medium));
    m_fullLabel->hide();
    auto* footer = new QVBoxLayout;
    footer->setSpacing(2);
    footer->addWidget(m_fullLabel);
    footer->addLayout(status);
    footer->addWidget(m_countsLabel);
    rows()->addLayout(footer);

    // The toast floats over the card's top centre.
    m_toast = new QFrame(this);
    m_toast->setObjectName(QStringLiteral("saveToast"));
    // It only tells: a click on it reaches the header it floats over, so the
    // Preview button stays usable while it shows.
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* toastRow = new QHBoxLayout(m_toast);
    toastRow->setContentsMargins(10, 6, 10, 6);
    toastRow->setSpacing(6);
    toastRow->addWidget(new SymbolIconView(SymbolIcon::named("checkmark.circle.fill"), 10, currentAccentColor()));
    auto* saved = new QLabel(QStringLiteral("Note saved"), m_toast);
    saved->setFont(Fonts::system(10, FontWeight::Medium));
    toastRow->addWidget(saved);
    auto* hint = new QLabel(QStringLiteral("⌘S"), m_toast); // the same hint whatever the binding
    hint->setObjectName(QStringLiteral("saveToastHint"));
    hint->setFont(Fonts::system(8, FontWeight::Medium, FontDesign::Monospaced));
    hint->setContentsMargins(4, 2, 4, 2);
    toastRow->addWidget(hint);
    m_toast->hide();

    m_saveReturn = new QShortcut(this);
    m_saveCmdS = new QShortcut(this);
    // Window scope lets both fire wherever the focus is in the card's window, not just inside the
    // editor.
    for (QShortcut* s : {m_saveReturn, m_saveCmdS})
        s->setContext(Qt::WindowShortcut);
    // The same save as saveNotes, but without the toast.
    connect(m_saveReturn, &QShortcut::activated, this, [this] {
        flushAutoSave();
        showSavedFeedback();
    });
    connect(m_saveCmdS, &QShortcut::activated, this, &NotesWidget::saveNotes);
    rebuildShortcuts();
    if (m_shortcuts)
        connect(m_shortcuts, &ShortcutStore::shortcutConfigChanged, this, &NotesWidget::rebuildShortcuts);

    // When the change came from the editor itself, it already shows this text and setNoteText
    // leaves it alone.
    connect(&m_data, &WidgetDataStore::noteContentChanged, this, [this] {
        const QString text = QString::fromStdString(m_data.noteContent());
        if (m_editor) {
            // Text added at the end from elsewhere (a pane's Add to Notes)
            // while the user writes elsewhere: the next focus request goes on
            // after it.
            const QString shown = m_editor->textView()->rawText();
            // Must be tested before setNoteText replaces what is shown. With "ab" on show, a
            // stored "ab cd" sets the flag; "x ab" does not, as the new text is not at the end.
            if (!m_editor->textView()->hasFocus() && text.size() > shown.size() && text.startsWith(shown))
                m_caretToEndOnFocus = true;
            m_editor->setNoteText(text);
        }
        if (m_preview)
            m_preview->setNoteText(text);
        refreshCounts();
    });
    connect(&m_data, &WidgetDataStore::noteLastEditedChanged, this, &NotesWidget::refreshTime);
    connect(&m_data, &WidgetDataStore::isPreviewingChanged, this, &NotesWidget::showBody);
    connect(&m_data, &WidgetDataStore::notesFocusTriggerChanged, this, &NotesWidget::focusTriggered);

    // Comes after the child widgets are made: showBody ends in refreshColors, which touches the
    // toggle, the toast and the footer's labels.
    showBody();
    refreshCounts();
    refreshColors();
}

NotesWidget::~NotesWidget() = default;

// Makes the body match the store's preview flag. The old widget is deleted, not hidden, so a
// pointer taken from editor() or preview() is good only until the next switch.
void NotesWidget::showBody()
{
    const bool previewing = m_data.isPreviewing();
    // On the first call both pointers are null, so edit mode would already seem to match; the
    // second test is what lets the editor be built.
    if (previewing == (m_preview != nullptr) && (m_editor || m_preview))
        return;
    delete m_editor;
    m_editor = nullptr;
    delete m_preview;
    m_preview = nullptr;
    const QString text = QString::fromStdString(m_data.noteContent());
    if (previewing) {
        m_preview = new MarkdownPreviewView(text, m_body);
        m_body->layout()->addWidget(m_preview);
        m_preview->show();
    } else {
        m_editor = new NotesEditor(m_formatter, m_body);
        m_editor->setNoteText(text);
        m_editor->onTextChange = [this](const QString& edited) { userEdited(edited); };
        m_editor->textView()->maxBytes = WidgetDataStore::kMaxNoteBytes;
        m_editor->textView()->onRefused = [this] { showNoteFull(); };
        m_editor->onFocusChange = [this](bool focused) { editorFocusChanged(focused); };
        m_body->layout()->addWidget(m_editor);
        m_editor->show();
    }
    // A click on the card that no control below it takes (a toolbar button,
    // the header) would give the keyboard to the nearest ancestor taking
    // clicks, the sidebar's scroll area, and so away from the note: the card
    // takes it instead and hands it to the editor.
    setFocusProxy(m_editor ? m_editor->textView() : nullptr);
    // The text view is new after each switch, so proxy and policy are set anew; a preview has
    // nothing to type into, and the card then takes no focus.
    setFocusPolicy(m_editor ? Qt::ClickFocus : Qt::NoFocus);
    m_toolbar->setVisible(!previewing);
    m_previewToggle->setText(previewing ? QStringLiteral("Edit") : QStringLiteral("Preview"));
    m_previewToggle->setToolTip(previewing ? QStringLiteral("Switch to editor") : QStringLiteral("Preview markdown"));
    refreshColors();
}

// Counts the stored text, so it works in either mode. It goes on to refreshTime and from there to
// refreshStatus, whose check mark in the preview depends on the note not being empty.
void NotesWidget::refreshCounts()
{
    const NoteCounts c = countNote(QString::fromStdString(m_data.noteContent()));
    m_countsLabel->setText(QStringLiteral("%1 words · %2 chars · %3 lines").arg(c.words).arg(c.characters).arg(c.lines));
    m_countsLabel->setToolTip(
        plainToolTip(QStringLiteral("%1 words, %2 characters, %3 lines").arg(c.words).arg(c.characters).arg(c.lines)));
    refreshTime();
}

// The formatted time is kept in m_timeText because "Saved" covers it for a while and refreshStatus
// then has to put it back.
void NotesWidget::refreshTime()
{
    m_timeText = formatNoteTime(m_data.noteLastEdited(), wallNow());
    refreshStatus();
}

// Derives the whole footer from m_state, the preview flag and m_editorFocused and changes none of
// them, so it can be called after any change to these.
void NotesWidget::refreshStatus()
{
    const bool saved = m_state == AutoSaveState::Saved;
    m_timeLabel->setText(saved ? QStringLiteral("Saved") : m_timeText);
    setTextColor(m_timeLabel, saved ? currentAccentColor() : toQColor(AppTheme::textMuted()));
    QString text;
    bool check = false;
    const bool busy = m_state == AutoSaveState::Typing || m_state == AutoSaveState::Saving;
    QColor color = toQColor(AppTheme::textSecondary());
    switch (m_state) {
    case AutoSaveState::Typing: text = QStringLiteral("Typing…"); break;
    case AutoSaveState::Saving: text = QStringLiteral("Saving…"); break;
    case AutoSaveState::Saved: check = true; break;
    case AutoSaveState::Idle:
        // Idle has three looks: "Editing…" in the accent colour with the editor focused, a check
        // mark when previewing a note that has text, and otherwise nothing.
        if (!m_data.isPreviewing() && m_editorFocused) {
            text = QStringLiteral("Editing…");
            color = currentAccentColor();
        } else if (m_data.isPreviewing() && !m_data.noteContent().empty()) {
            check = true;
        }
        break;
    }
    m_statusLabel->setText(text);
    // Hidden rather than left empty, so the layout keeps no spacing for it.
    m_statusLabel->setVisible(!text.isEmpty());
    setTextColor(m_statusLabel, color);
    m_statusCheck->setVisible(check);
    QPalette spinnerPalette = m_spinner->palette();
    spinnerPalette.setColor(QPalette::WindowText, color);
    m_spinner->setPalette(spinnerPalette);
    m_spinner->setVisible(busy);
}

// The one place that assigns m_state, so the footer cannot lag behind it.
void NotesWidget::setState(AutoSaveState state)
{
    m_state = state;
    refreshStatus();
}

// Hands the text to the store first; only if it is taken do the edit time and the save cycle
// follow. A refused edit starts no cycle, but one already running goes on and writes what the
// store holds.
void NotesWidget::userEdited(const QString& text)
{
    // The editor refuses what would take the note past its cap; a note that
    // was over it already is kept as stored until it is back under.
    if (!m_data.setNoteContent(text.toStdString())) {
        showNoteFull();
        return;
    }
    m_fullLabel->hide();
    m_data.setNoteLastEdited(wallNow());
    debounceAutoSave();
}

// Reached from the view, which refuses text before it goes in, and from userEdited, when the store
// turns the text down. The save cycle is not touched.
void NotesWidget::showNoteFull()
{
    m_fullLabel->show();
    SystemBeep::beep();
}

void NotesWidget::debounceAutoSave()
{
    // Stops a write left from an earlier edit, which would otherwise show "Saved" in the middle of
    // typing.
    m_debounceTask.cancel();
    setState(AutoSaveState::Typing);
    // After a last edit at 0 ms, Saving shows from 300 ms, the write comes at 1800 ms and Saved
    // turns to Idle at 3000 ms. Another edit at 1000 ms cancels that write and moves it to 2800
    // ms.
    m_typingTask = Clock::shared().schedule(kTypingPause, [this] {
        setState(AutoSaveState::Saving);
        m_debounceTask = Clock::shared().schedule(kDebounceDelay, [this] {
            flushAutoSave();
            showSavedFeedback();
        });
    });
}

// Writes now and drops the pending steps, so no second write follows. It leaves m_state as it was
// with no task left to move it on, so callers follow it with showSavedFeedback. It also runs
// inside m_debounceTask's own callback.
void NotesWidget::flushAutoSave()
{
    m_typingTask.cancel();
    m_debounceTask.cancel();
    m_feedbackTask.cancel();
    m_data.persistNoteNow();
}

void NotesWidget::showSavedFeedback()
{
    setState(AutoSaveState::Saved);
    m_feedbackTask = Clock::shared().schedule(kSavedFeedback, [this] {
        // A new edit moves the state to Typing without cancelling this task, so it may end Saved
        // only, not a cycle that has begun since.
        if (m_state == AutoSaveState::Saved)
            setState(AutoSaveState::Idle);
    });
}

void NotesWidget::saveNotes()
{
    flushAutoSave();
    showSavedFeedback();
    // Kept apart from the widget's visibility, which is also false while a parent is hidden.
    m_toastShown = true;
    // The toast is in no layout, so it needs its size before it can be centred: 120 wide on a card
    // of 280 puts it at x = 80.
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, 6);
    m_toast->raise();
    m_toast->show();
    m_toastTask = Clock::shared().schedule(kToastPeriod, [this] {
        m_toastShown = false;
        m_toast->hide();
    });
}

// Only flips the store's flag; the body is swapped by showBody through isPreviewingChanged.
void NotesWidget::togglePreview()
{
    m_data.setIsPreviewing(!m_data.isPreviewing());
    if (m_data.isPreviewing()) {
        // The view reports a focus loss one event loop turn late, when it may already be deleted,
        // so the flag is cleared here.
        m_editorFocused = false;
        flushAutoSave();
        // The write happened: say so, so the indicator never stays on typing.
        showSavedFeedback();
    }
    // Needed for the way back to the editor, where no state changes but the idle look depends on
    // the mode.
    refreshStatus();
}

// A wrapper wins over a prefix, and with both empty no text is inserted. The change comes back
// through the editor's own report to userEdited, so it is capped and saved like typing.
void NotesWidget::insertMarkdown(const QString& wrapper, const QString& prefix, const QString& placeholder)
{
    if (!wrapper.isEmpty())
        m_formatter.wrapSelection(wrapper, placeholder);
    else if (!prefix.isEmpty())
        m_formatter.insertPrefix(prefix, placeholder);
    m_data.setNoteLastEdited(wallNow());
}

void NotesWidget::rebuildShortcuts()
{
    const ShortcutConfig config = m_shortcuts ? m_shortcuts->shortcutConfig() : ShortcutConfig();
    // Neither takes a combination a command before it holds: Qt would run
    // neither of the two.
    const ShortcutPrecedence precedence(config);
    // Without a key left for it, a shortcut gets an empty sequence, which unbinds it until the
    // next rebuild.
    m_saveReturn->setKey(precedence.keyFor("Save Note (Return)").value_or(QKeySequence()));
    m_saveCmdS->setKey(precedence.keyFor("Save Note (Cmd+S)").value_or(QKeySequence()));
}

void NotesWidget::editorFocusChanged(bool focused)
{
    m_editorFocused = focused;
    // The user came to the note another way: the caret is where they put it.
    if (focused)
        m_caretToEndOnFocus = false;
    // Leaving the editor saves at once, without asking whether an edit was waiting.
    if (!focused && m_editor) {
        flushAutoSave();
        showSavedFeedback();
    }
    refreshStatus();
}

// Leaves the preview first, so that an editor exists by the time the queued step runs. That step
// is bound to this card and is dropped if the card is destroyed before it.
void NotesWidget::focusTriggered()
{
    m_data.setIsPreviewing(false);
    QTimer::singleShot(0, this, [this] {
        // Set ahead of the view's own report, which comes a turn after the focus does, so
        // "Editing…" shows at once.
        m_editorFocused = true;
        // The flag is used up by one jump to the end, and stays set if there is no editor. This
        // has to precede the focus, whose report clears the flag.
        if (m_editor && std::exchange(m_caretToEndOnFocus, false))
            m_editor->placeCaretAtEnd();
        if (m_editor)
            m_editor->setFocused(true);
        refreshStatus();
    });
}

// Resets what the card shows and writes nothing; accepted text stays in the store. The tasks are
// cancelled first, so none can move the state away from Idle afterwards.
void NotesWidget::clearViewState()
{
    m_typingTask.cancel();
    m_debounceTask.cancel();
    m_feedbackTask.cancel();
    m_toastTask.cancel();
    m_toastShown = false;
    m_toast->hide();
    m_editorFocused = false;
    setState(AutoSaveState::Idle);
    refreshCounts();
}

// Also run by showBody, because the toggle's colour and symbol depend on the mode as well as on
// the theme.
void NotesWidget::refreshColors()
{
    setTextColor(m_countsLabel, toQColor(AppTheme::textMuted()));
    setTextColor(m_fullLabel, QColor(255, 149, 0));
    QPalette palette = m_previewToggle->palette();
    palette.setColor(QPalette::ButtonText, m_data.isPreviewing() ? currentAccentColor() : toQColor(AppTheme::textSecondary()));
    m_previewToggle->setPalette(palette);
    // The icon is made in a given colour and does not follow the palette, so it is built anew each
    // time.
    const QColor toggleColor = palette.color(QPalette::ButtonText);
    m_previewToggle->setIcon(m_data.isPreviewing() ? SymbolIcon::named("pencil").icon(9, toggleColor)
                                                   : SymbolIcon::named("eye").icon(9, toggleColor));
    // HexArgb keeps the alpha, as in #80ffffff for half-transparent white, which a plain name()
    // would drop. The hint's rule has two ids and so beats the general label colour.
    m_toast->setStyleSheet(QStringLiteral("#saveToast { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                          "#saveToast QLabel { color: %3; }"
                                          "#saveToast #saveToastHint { color: %4; border-radius: 3px; background: %5; }")
                               .arg(toQColor(AppTheme::cardBackground()).name(QColor::HexArgb),
                                    toQColor(AppTheme::border()).name(QColor::HexArgb),
                                    toQColor(AppTheme::textPrimary()).name(QColor::HexArgb),
                                    toQColor(AppTheme::textMuted()).name(QColor::HexArgb),
                                    toQColor(AppTheme::border(), 0.3).name(QColor::HexArgb)));
    refreshStatus();
}

void NotesWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_editor) {
        // Set before the focus arrives, as in focusTriggered, so the footer answers the click at
        // once.
        m_editorFocused = true;
        m_editor->setFocused(true);
        refreshStatus();
    }
    SidebarWidgetCard::mousePressEvent(event);
}

void NotesWidget::resizeEvent(QResizeEvent* event)
{
    SidebarWidgetCard::resizeEvent(event);
    // No layout moves the toast, so it is centred again by hand; while hidden it can wait, as
    // saveNotes places it before showing it.
    if (m_toast->isVisible())
        m_toast->move((width() - m_toast->width()) / 2, 6);
}

} // namespace vantile
