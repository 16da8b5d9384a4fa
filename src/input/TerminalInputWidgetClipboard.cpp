// The clipboard half of the input view: copy, paste, select all, the context
// menu and the copy on release.
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "input/TerminalOutputSelection.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/MainThread.h"
#include "sessions/PTYSession.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantile {

namespace {

// Stored as the action's data: what the item does.
enum class MenuCommand {
    // The value travels through QAction::data as an int and is cast back in validateMenuItems.
    // copy is 0, which is also what an action without data reads back as.
    copy,
    copyAllOutput,
    paste,
    pasteEscaped,
    selectAll,
    restartShell,
    addToNotes,
};

// Qt's own text widgets copy through their copy() slot.
bool copyFromTextWidget(QWidget* widget)
{
    // A null widget fails all three casts and ends in false. True means a text widget was found,
    // not that it copied: with nothing selected its copy() leaves the clipboard alone, so
    // autoCopySelection goes by the change count.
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

// No output view, no selection and empty text all come back as none, so a caller that gets a value
// holds at least one character and knows that m_outputSelection is set.
std::optional<QString> TerminalInputWidget::selectedText() const
{
    if (!m_outputSelection || !m_outputSelection->hasSelection())
        return std::nullopt;
    QString text = m_outputSelection->selectedText();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool TerminalInputWidget::hasSelectionForCopy() const
{
    if (m_contextSelectionText && !m_contextSelectionText->isEmpty())
        return true;
    return selectedText().has_value();
}

std::optional<QString> TerminalInputWidget::selectionForCopy() const
{
    // The text captured by prepareMenuState wins over the live selection, even if that has changed
    // since.
    const std::optional<QString> text = m_contextSelectionText ? m_contextSelectionText : selectedText();
    if (!text || text->isEmpty())
        return std::nullopt;
    return trimmingRowPadding(*text);
}

QString TerminalInputWidget::trimmingRowPadding(const QString& text)
{
    // Splitting and joining on the same character keeps the number of lines, blank ones and a
    // final newline included: "ab  \n  cd \n" becomes "ab\n  cd\n". Leading spaces and trailing
    // tabs stay.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
            --end;
        line.truncate(end);
    }
    return lines.join(QLatin1Char('\n'));
}

void TerminalInputWidget::sanitizeClipboardToPlainText()
{
    // Reads back what a copy has just put there and writes it again as trimmed text. A clipboard
    // without text is left as it is.
    const std::optional<QString> text = Clipboard::text();
    if (!text)
        return;
    Clipboard::setText(trimmingRowPadding(*text));
}

void TerminalInputWidget::copySelection()
{
    // The change count tells whether the output's own copy wrote anything. If it did, the result
    // is reduced to plain text; if not, the text is written from here.
    const long before = Clipboard::changeCount();
    if (selectedText())
        m_outputSelection->copySelection();
    if (Clipboard::changeCount() == before) {
        // If the selection vanished while the menu was open, selectedText() is none and the count
        // has not moved, but the captured text can still be copied.
        std::optional<QString> text = m_contextSelectionText ? m_contextSelectionText : selectedText();
        if (!text) {
            reclaimKeyboardFocus();
            return;
        }
        if (!text->isEmpty())
            Clipboard::setText(trimmingRowPadding(*text));
    } else {
        sanitizeClipboardToPlainText();
    }
    reclaimKeyboardFocus();
}

void TerminalInputWidget::copyAllOutput()
{
    if (onCopyAllOutput)
        onCopyAllOutput();
    reclaimKeyboardFocus();
}

void TerminalInputWidget::pasteText(const std::optional<QString>& text, bool escapeShell)
{
    // Without text nothing happens, not even the focus change. With text but no live session
    // nothing is sent, yet the keyboard still goes to the active pane.
    if (!text)
        return;
    if (const std::shared_ptr<PTYSession> session = m_session.lock())
        session->shell().pasteToPTY(text->toStdString(), escapeShell);
    // The view can be destroyed before the queued call runs, so the call holds a QPointer and
    // checks it.
    MainThread::async([self = QPointer<TerminalInputWidget>(this)] {
        if (self)
            TerminalFocusRouter::shared().focusActivePane(self);
    });
}

void TerminalInputWidget::paste()
{
    // Pasting writes to this view's own session, not through onInput or the focus router. For
    // Super+V handleKeyPress has tried the router first; from the menu the text goes to the pane
    // the menu belongs to.
    pasteText(Clipboard::text(), false);
}

void TerminalInputWidget::pasteEscaped()
{
    pasteText(Clipboard::text(), true);
}

void TerminalInputWidget::pastePrimarySelection()
{
    pasteText(Clipboard::selectionText(), false);
}

void TerminalInputWidget::selectAll()
{
    if (m_outputSelection)
        m_outputSelection->selectAll();
}

void TerminalInputWidget::restartShellFromMenu()
{
    if (contextMenuActions.restartShell)
        contextMenuActions.restartShell();
}

void TerminalInputWidget::addToNotesFromMenu()
{
    if (contextMenuActions.addToNotes)
        contextMenuActions.addToNotes();
}

void TerminalInputWidget::prepareMenuState()
{
    m_contextSelectionText = selectedText();
}

QMenu* TerminalInputWidget::makeContextMenu()
{
    auto* menu = new QMenu(QStringLiteral("Terminal"), this);
    // Closing the menu deletes it, which also nulls the QPointer in m_contextMenu. As a child of
    // the view it goes with the view too.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TerminalInputWidget> self(this);
    auto add = [&](const QString& title, const char* key, MenuCommand command, void (TerminalInputWidget::*method)()) {
        // The key equivalent is shown, not bound: the view's keys do the work.
        const QString text = key ? title + QStringLiteral("\t\u2318") + QString::fromLatin1(key).toUpper() : title;
        // Qt draws what follows the tab in the shortcut column: "Copy" with key "c" gives "Copy",
        // a tab, then the command sign and "C".
        QAction* action = menu->addAction(text);
        action->setData(int(command));
        QObject::connect(action, &QAction::triggered, this, [self, method] {
            if (self)
                (self.data()->*method)();
        });
        return action;
    };
    add(QStringLiteral("Copy"), "c", MenuCommand::copy, &TerminalInputWidget::copySelection);
    add(QStringLiteral("Copy All Output"), nullptr, MenuCommand::copyAllOutput, &TerminalInputWidget::copyAllOutput);
    menu->addSeparator();
    add(QStringLiteral("Paste"), "v", MenuCommand::paste, &TerminalInputWidget::paste);
    add(QStringLiteral("Paste with Escaping"), nullptr, MenuCommand::pasteEscaped, &TerminalInputWidget::pasteEscaped);
    menu->addSeparator();
    add(QStringLiteral("Select All"), "a", MenuCommand::selectAll, &TerminalInputWidget::selectAll);
    // Asked once, while the menu is built: the item needs both handlers and a shell that has
    // stopped. A shell that ends while the menu is open does not add it.
    if (contextMenuActions.restartShell && contextMenuActions.isShellRunning && !contextMenuActions.isShellRunning()) {
        menu->addSeparator();
        add(QStringLiteral("Restart Shell"), nullptr, MenuCommand::restartShell,
            &TerminalInputWidget::restartShellFromMenu);
    }
    if (contextMenuActions.addToNotes) {
        menu->addSeparator();
        add(QStringLiteral("Add to Notes"), nullptr, MenuCommand::addToNotes, &TerminalInputWidget::addToNotesFromMenu);
    }
    validateMenuItems(*menu);
    // The clipboard and the selection can change between building and showing, so the enabled
    // states are worked out again at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, this, [self, menu] {
        if (self)
            self->validateMenuItems(*menu);
    });
    return menu;
}

void TerminalInputWidget::validateMenuItems(QMenu& menu)
{
    const bool canPaste = Clipboard::hasText();
    for (QAction* action : menu.actions()) {
        // A separator has no data and would be taken for copy below.
        if (action->isSeparator())
            continue;
        switch (MenuCommand(action->data().toInt())) {
        case MenuCommand::copy: action->setEnabled(hasSelectionForCopy()); break;
        case MenuCommand::copyAllOutput: action->setEnabled(bool(onCopyAllOutput)); break;
        case MenuCommand::paste:
        case MenuCommand::pasteEscaped: action->setEnabled(canPaste); break;
        default: action->setEnabled(true); break;
        }
    }
}

void TerminalInputWidget::showContextMenu(const QMouseEvent& event)
{
    // The capture comes first because makeContextMenu enables Copy by it. It also replaces the
    // capture of the previous menu, with none if nothing is selected now.
    prepareMenuState();
    if (m_contextMenu)
        m_contextMenu->close();
    QMenu* menu = makeContextMenu();
    m_contextMenu = menu;
    menu->popup(event.globalPosition().toPoint());
}

void TerminalInputWidget::publishPrimarySelection()
{
    // A plain click leaves the last selection in place, as xterm does.
    if (const std::optional<QString> text = selectedText())
        Clipboard::setSelectionText(trimmingRowPadding(*text));
}

void TerminalInputWidget::autoCopySelection()
{
    const long before = Clipboard::changeCount();
    if (selectedText())
        m_outputSelection->copySelection();
    else
        copyFromTextWidget(QApplication::focusWidget());
    if (Clipboard::changeCount() != before) {
        // The handler may destroy this view, so nothing of it is touched afterwards until the
        // pointer has been checked.
        QPointer<TerminalInputWidget> self(this);
        if (onAutoCopy)
            onAutoCopy();
        if (!self)
            return;
        sanitizeClipboardToPlainText();
    }
    reclaimKeyboardFocus();
}

} // namespace vantile
