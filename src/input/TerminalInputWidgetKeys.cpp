// The keyboard half of the input view: the key decision, text from input
// methods, editing commands, and where the candidate window goes.
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "input/TerminalOutputSelection.h"

#include "emulation/ScreenBuffer.h"
#include "emulation/TerminalKeyEncoder.h"
#include "platform/CellIterator.h"
#include "platform/Unicode.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/KeyEventInput.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <utility>

namespace vantile {

namespace {

constexpr char kEsc = 0x1B;
namespace Code = TerminalKeyEncoder::KeyCode;
// Super+V pastes, Super+C copies.
constexpr std::uint16_t kVKey = 9;
constexpr std::uint16_t kCKey = 8;

// Ctrl+Shift+C and Ctrl+Shift+V copy and paste, as in every Linux terminal:
// they count as Super+C and Super+V and never reach the shell.
KeyEventInput withDesktopClipboardKeys(KeyEventInput key)
{
    const ModifierKeys m = key.modifiers;
    // Exactly Ctrl+Shift counts; with Alt added the key stays a control key. The result carries
    // Super alone, without Shift, so it passes the clipboard test in handlesKeyItself. The three
    // places that judge a key all convert it this way and so agree on it.
    if (m.control && m.shift && !m.option && !m.command && (key.keyCode == kCKey || key.keyCode == kVKey))
        key.modifiers = {true, false, false, false};
    return key;
}

TerminalKeyModifiers encoderModifiers(const ModifierKeys& keys)
{
    TerminalKeyModifiers m;
    if (keys.shift)
        m.bits |= TerminalKeyModifiers::shift;
    if (keys.control)
        m.bits |= TerminalKeyModifiers::control;
    if (keys.option)
        m.bits |= TerminalKeyModifiers::option;
    if (keys.command)
        m.bits |= TerminalKeyModifiers::command;
    return m;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Text the shell should get as typed: nothing below space, no DEL.
bool isPrintableText(const QString& text)
{
    // One control character rejects the whole text, and empty text is not printable either. The
    // test looks at UTF-16 units; the halves of a surrogate pair lie far above 0x7F, so an emoji
    // passes.
    return !text.isEmpty()
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Keys that type nothing and are no special key, as editing commands.
constexpr std::array<std::pair<int, EditingCommand>, 1> kCommandKeys = {{
    {Qt::Key_Cancel, EditingCommand::cancelOperation},
}};

// Shift with PageUp, PageDown, Home and End scrolls the scrollback, as in
// other Linux terminals.
std::optional<ScrollbackMove> scrollbackMove(const KeyEventInput& key)
{
    const ModifierKeys m = key.modifiers;
    // Shift must be the only modifier: Ctrl+Shift+PageUp is no scrollback move and goes on to the
    // key encoder.
    if (!m.shift || m.control || m.option || m.command)
        return std::nullopt;
    switch (key.keyCode) {
    case Code::pageUp: return ScrollbackMove::pageUp;
    case Code::pageDown: return ScrollbackMove::pageDown;
    case Code::home: return ScrollbackMove::top;
    case Code::end: return ScrollbackMove::bottom;
    default: return std::nullopt;
    }
}

} // namespace

void TerminalInputWidget::setSession(const std::shared_ptr<PTYSession>& session)
{
    // Setting the same live session again keeps its connections. When the old session has died,
    // null equals null here, and the second test lets the call go on to clear the stale
    // connections.
    if (session == m_session.lock() && !m_session.expired())
        return;
    for (const QMetaObject::Connection& connection : m_sessionConnections)
        disconnect(connection);
    m_sessionConnections.clear();
    m_session = session;
    if (!session)
        return;
    // Asks the input method to query the cursor rectangle again, which comes back through
    // inputMethodQuery to cursorRect. Without focus the input method is not serving this view, so
    // there is nothing to refresh.
    const auto update = [this] {
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    };
    // These signals follow what cursorCell reads: the current line on the normal screen, the
    // buffer on the alternate one, and the switch between the two.
    m_sessionConnections = {
        connect(session.get(), &PTYSession::currentLineChanged, this, update),
        connect(&session->altScreen(), &SessionAltScreen::screenBufferLinesChanged, this, update),
        connect(&session->altScreen(), &SessionAltScreen::isAlternateScreenChanged, this, update),
    };
}

DefaultsStore& TerminalInputWidget::defaultsStore() const
{
    return m_defaults ? *m_defaults : DefaultsStore::standard();
}

bool TerminalInputWidget::isOptionAsMeta(const DefaultsStore& defaults)
{
    const QString key = QString::fromLatin1(kOptionAsMetaKey);
    // A missing key has to be told apart from a stored false, since missing means on.
    return !defaults.contains(key) || defaults.boolConverting(key);
}

bool TerminalInputWidget::matches(const ShortcutBinding& binding, const KeyEventInput& key)
{
    // The binding may spell its arrow as the visible sign or as a private-use character. A binding
    // to another key never matches, so only the arrows can move between panes.
    std::uint16_t code = 0;
    if (binding.key == "\u2191" || binding.key == "\uF700")
        code = Code::upArrow;
    else if (binding.key == "\u2193" || binding.key == "\uF701")
        code = Code::downArrow;
    else
        return false;
    if (key.keyCode != code)
        return false;
    auto lists = [&](ShortcutModifier m) {
        return std::find(binding.modifiers.begin(), binding.modifiers.end(), m) != binding.modifiers.end();
    };
    // Each modifier must agree in both directions, so a binding of Super and Up does not match
    // Super+Shift+Up. The order of the binding's list does not matter.
    return lists(ShortcutModifier::command) == key.modifiers.command
        && lists(ShortcutModifier::shift) == key.modifiers.shift
        && lists(ShortcutModifier::option) == key.modifiers.option
        && lists(ShortcutModifier::control) == key.modifiers.control;
}

bool TerminalInputWidget::handlesKeyItself(const QKeyEvent& event) const
{
    // An unconnected view leaves keys to the window, unless they go on to
    // the active pane's view.
    const std::optional<QUuid> active = TerminalFocusRouter::shared().activePaneID();
    if (!onInput && !(active && m_paneID != active))
        return false;
    const KeyEventInput key = withDesktopClipboardKeys(keyEventInput(event));
    // Copy and paste are Super+C and Super+V alone: with Shift or another
    // modifier they stay free for a window shortcut (Clear History is
    // Super+Shift+C), and reach handleKeyPress only when none takes them.
    const bool clipboardKey = (key.keyCode == kVKey || key.keyCode == kCKey) && !key.modifiers.shift
        && !key.modifiers.option && !key.modifiers.control;
    // Ctrl+Shift+C arrives here as Super+C and is kept, while Super+K is left to the window's
    // shortcuts.
    return !key.modifiers.command || clipboardKey || matches(moveUpShortcut, key) || matches(moveDownShortcut, key);
}

void TerminalInputWidget::sendInput(const std::string& bytes)
{
    // Empty strings stop here, so callers may pass on text of which nothing is left after
    // stripping. Pastes do not come this way.
    if (onInput && !bytes.empty())
        onInput(bytes);
}

// The checks run in a fixed order and the first that fits decides: pane routing, pane moves, Super
// keys, composition, scrollback, special keys, Ctrl, Alt, then plain text. Moving one changes
// which keys reach the shell.
bool TerminalInputWidget::handleKeyPress(const QKeyEvent& event)
{
    // A modifier pressed alone types nothing.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return false;
    default: break;
    }
    // The callback owns its clone and does not depend on the caller's event. What the other view
    // answers is dropped: a routed key counts as taken.
    std::shared_ptr<QKeyEvent> copy(event.clone());
    if (TerminalFocusRouter::shared().route(this, [copy](TerminalInputWidget& view) { view.handleKeyPress(*copy); }))
        return true;
    // This test comes after routing because an unconnected view may still hand the key to the
    // active pane, as handlesKeyItself promises.
    if (!onInput)
        return false;

    const KeyEventInput key = withDesktopClipboardKeys(keyEventInput(event));
    // The move keys come before the Super branch, which would return false for an arrow. They
    // count as taken even without a handler, so the arrow never leaks to the shell.
    if (matches(moveUpShortcut, key)) {
        if (onPaneNavigation)
            onPaneNavigation(PaneFocusDirection::up);
        return true;
    }
    if (matches(moveDownShortcut, key)) {
        if (onPaneNavigation)
            onPaneNavigation(PaneFocusDirection::down);
        return true;
    }
    if (key.modifiers.command) {
        // Shift is not tested here: Super+Shift+V gets this far only when no window shortcut took
        // it, and then pastes as well.
        if (key.keyCode == kVKey)
            paste();
        else if (key.keyCode == kCKey)
            copySelection();
        else
            return false;
        return true;
    }
    // While composing, keys belong to the input method, which has seen them.
    if (hasMarkedText())
        return true;
    // Escape drops the selection and then carries on, so the shell receives it too.
    if (key.keyCode == Code::escape && hasSelectionForCopy() && onSelectionTornDown)
        onSelectionTornDown();

    const std::optional<ScrollbackMove> move = scrollbackMove(key);
    // When the output declines the move, the key goes on to the encoder like any other.
    if (move && m_outputSelection && m_outputSelection->scrollScrollback(*move))
        return true;

    const TerminalKeyModifiers modifiers = encoderModifiers(key.modifiers);
    const std::shared_ptr<PTYSession> session = m_session.lock();
    const bool applicationCursorKeys = session && session->isApplicationCursorKeysMode();

    // No action means an ordinary key, which the branches below handle. Only defaultHandling gives
    // the key back to the window; an ignored key is taken without sending anything.
    if (std::optional<TerminalKeyAction> action = TerminalKeyEncoder::specialKey(key.keyCode, modifiers,
                                                                                 applicationCursorKeys)) {
        switch (action->kind) {
        case TerminalKeyAction::Kind::bytes: sendInput(action->bytes); return true;
        case TerminalKeyAction::Kind::ignore: return true;
        case TerminalKeyAction::Kind::textInput: commitText(key.characters); return true;
        case TerminalKeyAction::Kind::defaultHandling: return false;
        }
        return true;
    }

    if (key.modifiers.control) {
        // The view passed to the encoder points into this string, so it must stay a named local.
        // Without text of its own the key is judged by its key code.
        const std::string own = utf8(key.charactersIgnoringModifiers);
        const std::optional<char> base = TerminalKeyEncoder::controlBaseCharacter(
            key.keyCode, own.empty() ? std::nullopt : std::optional<std::string_view>(own));
        const std::optional<std::uint8_t> byte = base ? TerminalKeyEncoder::controlByte(*base) : std::nullopt;
        if (!byte)
            return false;
        // Ctrl with Alt puts ESC before the control byte whatever the Option-as-Meta setting says;
        // that setting is read only in the Alt branch below, which such a key never reaches.
        std::string bytes;
        if (key.modifiers.option)
            bytes += kEsc;
        bytes += char(*byte);
        sendInput(bytes);
        return true;
    }

    if (key.modifiers.option) {
        const QString& text = !key.charactersIgnoringModifiers.isEmpty() ? key.charactersIgnoringModifiers
                                                                         : key.characters;
        if (!isOptionAsMeta()) {
            // Alt composes nothing here (AltGr does, without the Alt flag):
            // the key types its plain text.
            commitText(isPrintableText(key.characters) ? key.characters : text);
            return true;
        }
        const std::string bytes = utf8(text);
        if (bytes.empty() || TerminalKeyEncoder::containsPrivateUse(bytes))
            return true;
        // Alt+B sends 0x1B 0x62. The character without modifiers is preferred, so the layout's Alt
        // variant does not get into the sequence.
        sendInput(std::string(1, kEsc) + bytes);
        return true;
    }

    // One private-use character discards the whole key here, whereas commitText strips only those
    // characters and sends the rest.
    if (TerminalKeyEncoder::containsPrivateUse(utf8(key.characters)))
        return true;
    if (isPrintableText(key.characters)) {
        commitText(key.characters);
        return true;
    }
    for (const auto& [qtKey, command] : kCommandKeys) {
        if (event.key() == qtKey) {
            sendEditingCommand(command);
            return true;
        }
    }
    // Whatever is left sends nothing but counts as taken, so it does not travel on to the parent
    // widgets.
    return true;
}

void TerminalInputWidget::sendEditingCommand(EditingCommand command)
{
    // Routed here as well, because callers other than handleKeyPress can reach this method
    // directly. The same holds for commitText.
    if (TerminalFocusRouter::shared().route(this,
                                            [command](TerminalInputWidget& view) { view.sendEditingCommand(command); }))
        return;
    const std::shared_ptr<PTYSession> session = m_session.lock();
    const bool applicationCursorKeys = session && session->isApplicationCursorKeysMode();
    sendInput(TerminalKeyEncoder::bytes(command, applicationCursorKeys));
}

void TerminalInputWidget::commitText(const QString& text)
{
    if (TerminalFocusRouter::shared().route(this, [text](TerminalInputWidget& view) { view.commitText(text); }))
        return;
    // The composition is cleared first, so it is over by the time the onInput handler runs.
    clearMarkedText();
    sendInput(TerminalKeyEncoder::strippingPrivateUse(utf8(text)));
}

void TerminalInputWidget::unmarkText()
{
    // Copied before clearMarkedText empties it. Unlike commitText this is not routed: the
    // composition belongs to this view and goes to its own onInput.
    const QString text = m_markedText;
    clearMarkedText();
    sendInput(TerminalKeyEncoder::strippingPrivateUse(utf8(text)));
}

GridCell TerminalInputWidget::cursorCell() const
{
    const TerminalGridGeometry& geometry = m_gridGeometry->geometry;
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (!session)
        return {1, geometry.rows};
    if (session->isAlternateScreen()) {
        // The buffer counts from 0 and a GridCell from 1. Without a buffer the estimate for the
        // normal screen below is used.
        if (const std::shared_ptr<ScreenBuffer> buffer = session->altScreen().screenBuffer())
            return {buffer->cursorCol() + 1, buffer->cursorRow() + 1};
    }
    // At least one column, since the width is a divisor. The current line is taken to end on the
    // bottom row: with 80 columns, 85 columns of text leave 5, so the cursor is in column 6;
    // exactly 80 put it in column 1.
    const std::size_t width = std::size_t(std::max(geometry.cols, 1));
    return {int(Unicode::textColumns(session->currentLine().text()) % width) + 1, geometry.rows};
}

QRectF TerminalInputWidget::cursorRect() const
{
    const GridCell cell = cursorCell();
    return m_gridGeometry->geometry.rect(cell.col, cell.row);
}

TerminalInputWidget::KeyTakenAhead TerminalInputWidget::KeyTakenAhead::of(const QKeyEvent& event, bool accepted)
{
    return {event.key(),       event.modifiers(),    event.text(), event.nativeScanCode(),
            event.timestamp(), event.isAutoRepeat(), accepted};
}

bool TerminalInputWidget::takeKeyAhead(QWindow& window, QKeyEvent& event)
{
    // Where Qt sends the press: to a grab or popup first, nowhere in a window
    // a modal one blocks, else to the window's focus widget.
    if (QWidget::keyboardGrabber() || QApplication::activePopupWidget())
        return false;
    // A modal window blocks only the others; keys in its own window may still be taken ahead.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal->window()->windowHandle() != &window)
        return false;
    auto* view = qobject_cast<TerminalInputWidget*>(window.focusObject());
    if (!view || !view->isEnabled() || !view->handlesKeyItself(event))
        return false;
    // A pane move hands the keyboard to another view, which would take the
    // press as a move of its own; it and the clipboard keys wait for their
    // press. What is left types or scrolls.
    const KeyEventInput key = withDesktopClipboardKeys(keyEventInput(event));
    if (key.modifiers.command || matches(view->moveUpShortcut, key) || matches(view->moveDownShortcut, key))
        return false;
    // The override is consumed even if the key was refused; the refusal is stored and given as the
    // answer when the press arrives.
    const bool accepted = view->handleKeyPress(event);
    view->m_keyTakenAhead = KeyTakenAhead::of(event, accepted);
    return true;
}

void TerminalInputWidget::keyPressEvent(QKeyEvent* event)
{
    // The record is removed whether it matches or not, so it can answer one press at most. Passing
    // its own accepted value makes that field equal, leaving the comparison to the key data; the
    // timestamp tells a new press of the same key from the recorded one.
    if (const std::optional<KeyTakenAhead> ahead = std::exchange(m_keyTakenAhead, std::nullopt);
        ahead && *ahead == KeyTakenAhead::of(*event, ahead->accepted)) {
        event->setAccepted(ahead->accepted);
        return;
    }
    event->setAccepted(handleKeyPress(*event));
}

void TerminalInputWidget::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    // One event can both commit text and start a new composition. The commit must come first,
    // because commitText clears the marked text and would wipe the new preedit.
    if (!commit.isEmpty())
        commitText(commit);
    if (!preedit.isEmpty()) {
        // The cursor sits at the end unless an attribute places it. The position is clamped to the
        // text: with three characters, a start of 7 becomes 3.
        MarkedRange selected{int(preedit.size()), 0};
        for (const QInputMethodEvent::Attribute& attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Cursor)
                selected = {std::clamp(attribute.start, 0, int(preedit.size())), 0};
        setMarkedText(preedit, selected);
    } else if (commit.isEmpty() && hasMarkedText()) {
        // The composition was cancelled: it ends without a commit.
        setMarkedText(QString(), MarkedRange());
    }
    event->accept();
}

QVariant TerminalInputWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect();
    case Qt::ImCursorPosition:
    // Cursor and anchor are the same, so no selection is reported. The position counts within the
    // composition, not within the shell's line, which is not offered as surrounding text.
    case Qt::ImAnchorPosition: return m_markedSelectedRange.location;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImHints: return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
    default: return QWidget::inputMethodQuery(query);
    }
}

bool TerminalInputWidget::focusNextPrevChild(bool)
{
    // Given false, QWidget::event goes on to deliver Tab to keyPressEvent instead of moving the
    // focus.
    return false;
}

} // namespace vantile
