// The clipboard half of the input view: copy, paste, select all, the context
// menu and the copy on release.
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputNSView.h"
#include "input/TerminalOutputSelection.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/Pasteboard.h"
#include "sessions/PTYSession.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace vantile {

namespace {

// Shared by every input view in the process. The raw pointer is only stored, so the presenter must
// outlive its use here or be replaced with null first.
DefinitionPresenter* g_definitionPresenter = nullptr;

// Stored as the action's data: what the item does.
enum class MenuCommand {
    // The number travels through QAction::data as an int and is cast back in validateMenuItems.
    copy,
    copyAllOutput,
    paste,
    pasteEscaped,
    selectAll,
    restartShell,
    addToNotes,
    lookUp,
};

// lookUpWord strips these marks from the two ends of a word only, so "(don't)." becomes "don't"
// with its inner apostrophe kept.
bool isLookUpPunctuation(QChar c)
{
    static const QString marks = QStringLiteral(".,;:!?()[]{}\"'`");
    return marks.contains(c);
}

// Qt's own text widgets copy through their copy() slot.
bool copyFromTextWidget(QWidget* widget)
{
    // qobject_cast gives null for a null widget, so a call made while nothing has the focus falls
    // through to false.
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->copy();
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        text->copy();
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->copy();
        return true;
    }
    return false;
}

} // namespace

void TerminalInputNSView::setDefinitionPresenter(DefinitionPresenter* presenter)
{
    g_definitionPresenter = presenter;
}

DefinitionPresenter* TerminalInputNSView::definitionPresenter()
{
    return g_definitionPresenter;
}

// No selection and an empty selection both come back as nullopt, so a value returned from here is
// never an empty string.
std::optional<QString> TerminalInputNSView::selectedText() const
{
    if (!m_outputSelection || !m_outputSelection->hasSelection())
        return std::nullopt;
    QString text = m_outputSelection->selectedText();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Text captured when the menu was prepared counts even if the live selection has gone since,
// because copySelection can still copy it.
bool TerminalInputNSView::hasSelectionForCopy() const
{
    if (m_contextSelectionText && !m_contextSelectionText->isEmpty())
        return true;
    return selectedText().has_value();
}

// Removes trailing spaces from each row and keeps the number of rows: "ls   \n  a " becomes "ls\n
// a". Leading spaces, tabs and other white space stay, so a row ending in a tab is not shortened.
QString TerminalInputNSView::trimmingRowPadding(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
            --end;
        line.truncate(end);
    }
    return lines.join(QLatin1Char('\n'));
}

// Picks the last word of the text and peels punctuation off both ends. For "see (foo)," the last
// piece is "(foo),"; begin moves to 1 and end from 6 to 4, so mid(1, 3) gives "foo".
std::optional<QString> TerminalInputNSView::lookUpWord(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList pieces = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString& last = pieces.last();
    qsizetype begin = 0;
    qsizetype end = last.size();
    while (begin < end && isLookUpPunctuation(last.at(begin)))
        ++begin;
    while (end > begin && isLookUpPunctuation(last.at(end - 1)))
        --end;
    // A last piece made only of punctuation, such as "...", gives no word; earlier pieces are not
    // tried.
    if (begin == end)
        return std::nullopt;
    return last.mid(begin, end - begin);
}

// Reads the clipboard string and writes it back as a plain string without row padding. With no
// string there, nothing is written.
void TerminalInputNSView::sanitizePasteboardToPlainText()
{
    const std::optional<QString> text = Pasteboard::string();
    if (!text)
        return;
    Pasteboard::setString(trimmingRowPadding(*text));
}

// Lets the output selection do the copy, then compares the pasteboard's change count to see
// whether anything was written. If not, the text is put there directly; if so, the result is
// rewritten as trimmed plain text. Each path ends by reclaiming the focus.
void TerminalInputNSView::copySelection()
{
    const long before = Pasteboard::changeCount();
    if (selectedText())
        m_outputSelection->copySelection();
    if (Pasteboard::changeCount() == before) {
        // The text captured for the menu wins over the live selection, which may have changed
        // while the menu was open.
        std::optional<QString> text = m_contextSelectionText ? m_contextSelectionText : selectedText();
        if (!text) {
            reclaimFirstResponder();
            return;
        }
        if (!text->isEmpty())
            Pasteboard::setString(trimmingRowPadding(*text));
    } else {
        sanitizePasteboardToPlainText();
    }
    reclaimFirstResponder();
}

void TerminalInputNSView::copyAllOutput()
{
    if (onCopyAllOutput)
        onCopyAllOutput();
    reclaimFirstResponder();
}

// Common end of the three paste commands. Missing text returns before the focus is touched,
// whereas an expired session only drops the text and the focus still moves.
void TerminalInputNSView::pasteText(const std::optional<QString>& text, bool escapeShell)
{
    if (!text)
        return;
    if (const std::shared_ptr<PTYSession> session = m_session.lock())
        session->pasteToPTY(text->toStdString(), escapeShell);
    // Runs later on the main thread, by which time the view may have been destroyed, hence the
    // weak pointer.
    MainThread::async([self = QPointer<TerminalInputNSView>(this)] {
        if (self)
            TerminalFocusRouter::shared().focusActivePane(self);
    });
}

void TerminalInputNSView::paste()
{
    pasteText(Pasteboard::string(), false);
}

void TerminalInputNSView::pasteEscaped()
{
    pasteText(Pasteboard::string(), true);
}

// Reads the selection string, not the clipboard string that paste uses.
void TerminalInputNSView::pastePrimarySelection()
{
    pasteText(Pasteboard::selectionString(), false);
}

void TerminalInputNSView::selectAll()
{
    if (m_outputSelection)
        m_outputSelection->selectAll();
}

void TerminalInputNSView::lookUpFromMenu()
{
    // The word found when the menu was prepared is preferred; the captured selection is searched
    // again only when there is none.
    const std::optional<QString> word = m_contextLookUpWord ? m_contextLookUpWord : lookUpWord(m_contextSelectionText);
    if (!word || word->isEmpty() || !g_definitionPresenter)
        return;
    g_definitionPresenter->showDefinition(*word, this, m_lastMenuLocation);
}

void TerminalInputNSView::restartShellFromMenu()
{
    if (contextMenuActions.restartShell)
        contextMenuActions.restartShell();
}

void TerminalInputNSView::addToNotesFromMenu()
{
    if (contextMenuActions.addToNotes)
        contextMenuActions.addToNotes();
}

// Must run before makeContextMenu, which decides from these fields whether to offer "Look Up". The
// word is derived from the selection just captured, so the order of the two assignments matters.
void TerminalInputNSView::prepareMenuState(const QPointF& windowPos)
{
    m_lastMenuLocation = viewPoint(windowPos);
    m_contextSelectionText = selectedText();
    m_contextLookUpWord = lookUpWord(m_contextSelectionText);
}

QMenu* TerminalInputNSView::makeContextMenu()
{
    auto* menu = new QMenu(QStringLiteral("Terminal"), this);
    // The menu deletes itself once closed; its parent, this view, takes it along if the view is
    // destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TerminalInputNSView> self(this);
    // Builds one item: its command goes into the action's data for validation, and its method runs
    // on trigger if the view still exists.
    auto add = [&](const QString& title, const char* key, MenuCommand command, void (TerminalInputNSView::*method)()) {
        // The key equivalent is shown, not bound: the view's keys do the work.
        const QString text = key ? title + QStringLiteral("\t\u2318") + QString::fromLatin1(key).toUpper() : title;
        QAction* action = menu->addAction(text);
        action->setData(int(command));
        QObject::connect(action, &QAction::triggered, this, [self, method] {
            if (self)
                (self.data()->*method)();
        });
        return action;
    };
    add(QStringLiteral("Copy"), "c", MenuCommand::copy, &TerminalInputNSView::copySelection);
    add(QStringLiteral("Copy All Output"), nullptr, MenuCommand::copyAllOutput, &TerminalInputNSView::copyAllOutput);
    menu->addSeparator();
    add(QStringLiteral("Paste"), "v", MenuCommand::paste, &TerminalInputNSView::paste);
    add(QStringLiteral("Paste with Escaping"), nullptr, MenuCommand::pasteEscaped, &TerminalInputNSView::pasteEscaped);
    menu->addSeparator();
    add(QStringLiteral("Select All"), "a", MenuCommand::selectAll, &TerminalInputNSView::selectAll);
    // Offered only when there is a restart callback and a running check, and that check reports
    // that the shell is not running.
    if (contextMenuActions.restartShell && contextMenuActions.isShellRunning && !contextMenuActions.isShellRunning()) {
        menu->addSeparator();
        add(QStringLiteral("Restart Shell"), nullptr, MenuCommand::restartShell,
            &TerminalInputNSView::restartShellFromMenu);
    }
    if (contextMenuActions.addToNotes) {
        menu->addSeparator();
        add(QStringLiteral("Add to Notes"), nullptr, MenuCommand::addToNotes, &TerminalInputNSView::addToNotesFromMenu);
    }
    // Without a definition presenter there is nothing to look a word up in.
    if (g_definitionPresenter && (m_contextLookUpWord || lookUpWord(m_contextSelectionText)))
        add(QStringLiteral("Look Up"), nullptr, MenuCommand::lookUp, &TerminalInputNSView::lookUpFromMenu);
    // Sets the enabled states now; the aboutToShow connection repeats this just before display, as
    // the clipboard or selection may have changed.
    validateMenuItems(*menu);
    QObject::connect(menu, &QMenu::aboutToShow, this, [self, menu] {
        if (self)
            self->validateMenuItems(*menu);
    });
    return menu;
}

void TerminalInputNSView::validateMenuItems(QMenu& menu)
{
    const bool canPaste = Pasteboard::hasString();
    for (QAction* action : menu.actions()) {
        // A separator has no data, so toInt() would give 0 and it would be taken for
        // MenuCommand::copy.
        if (action->isSeparator())
            continue;
        switch (MenuCommand(action->data().toInt())) {
        case MenuCommand::copy: action->setEnabled(hasSelectionForCopy()); break;
        case MenuCommand::copyAllOutput: action->setEnabled(bool(onCopyAllOutput)); break;
        case MenuCommand::paste:
        case MenuCommand::pasteEscaped: action->setEnabled(canPaste); break;
        // The remaining commands need no test here: the conditional ones were left out by
        // makeContextMenu when they did not apply.
        default: action->setEnabled(true); break;
        }
    }
}

void TerminalInputNSView::showContextMenu(const QMouseEvent& event)
{
    // The selection is captured before the previous menu is closed and the new one built, so
    // nothing those steps do can change what the new menu acts on.
    prepareMenuState(event.position());
    if (m_contextMenu)
        m_contextMenu->close();
    QMenu* menu = makeContextMenu();
    m_contextMenu = menu;
    // popup returns at once rather than waiting for a choice, so the items work from the captured
    // state and not from the event.
    menu->popup(event.globalPosition().toPoint());
}

void TerminalInputNSView::publishPrimarySelection()
{
    // A plain click leaves the last selection in place, as xterm does.
    if (const std::optional<QString> text = selectedText())
        Pasteboard::setSelectionString(trimmingRowPadding(*text));
}

// Copies the output selection or, without one, whatever the focused Qt text widget has selected.
// The change count tells whether a copy really happened; only then is onAutoCopy called and the
// clipboard trimmed.
void TerminalInputNSView::autoCopySelection()
{
    const long before = Pasteboard::changeCount();
    if (selectedText())
        m_outputSelection->copySelection();
    else
        copyFromTextWidget(QApplication::focusWidget());
    if (Pasteboard::changeCount() != before) {
        // onAutoCopy may destroy this view, so the pointer is checked before any member is used
        // again.
        QPointer<TerminalInputNSView> self(this);
        if (onAutoCopy)
            onAutoCopy();
        if (!self)
            return;
        sanitizePasteboardToPlainText();
    }
    reclaimFirstResponder();
}

} // namespace vantile
