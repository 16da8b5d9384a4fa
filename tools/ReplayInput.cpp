/*
 * Replays a file of JSON events into a terminal input widget hosted in a window of its own. The
 * constructor builds and focuses the pane, run() reads one object per line, and runEvent() turns
 * each into Qt events, direct calls on the view, or calls on the hooks. Mouse and wheel events go
 * through the native window, while keys and input method text go to the focused widget. Held
 * buttons persist between events, so the order of the lines matters. Time moves only through the
 * manual clock, and state() reports what the view holds at the end.
 */
#include "ReplayInput.h"

#include "StandInOutputView.h"
#include "emulation/TerminalKeyEncoder.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputView.h"
#include "input/TerminalInputWidget.h"
#include "model/ShortcutBinding.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/KeyboardModifiers.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cmath>

namespace vantile {

namespace {

// The pinned pane geometry and the conversion from cells to points both use these values, and they
// must agree or a cell event would land on another cell. A grid of 80 by 24 gives a pane of
// 80*8+20 = 660 by 24*16+20 = 404.
constexpr double kCellWidth = 8;
constexpr double kCellHeight = 16;
constexpr double kInset = 10;

// The text a key types when the event does not say: X11's, where Ctrl gives
// the control character and Alt the plain one.
QString typedText(int key, Qt::KeyboardModifiers modifiers)
{
    // These keys have codes far above the character range tested below, so they would otherwise
    // yield no text. They return before the modifiers are looked at, so Shift or Ctrl does not
    // change their text.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Delete: return QStringLiteral("\x7f");
    default: break;
    }
    QString own;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Qt's letter codes equal the capital letters, so Shift keeps the code and its absence moves
    // it to lower case: Key_C is 0x43, which becomes 0x63, 'c'. Other ASCII keys already name the
    // character typed, so Shift changes nothing for them.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        own = QChar(shift ? key : key - Qt::Key_A + 'a');
    else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        own = QChar(key);
    else if (key > Qt::Key_AsciiTilde && key < 0x10000 && QChar(key).isPrint())
        own = shift ? QString(QChar(key)) : QString(QChar(key)).toLower();
    // A character for which controlByte() has no answer falls through and keeps its plain text.
    if (!own.isEmpty() && modifiers.testFlag(Qt::ControlModifier)) {
        if (const auto byte = TerminalKeyEncoder::controlByte(own.toStdString()))
            return QString(QChar(*byte));
    }
    return own;
}

// A cell stands for its centre.
bool eventPoint(const QJsonObject& event, QPointF* point, QString* error)
{
    // When an event carries both, "cell" wins and "point" is ignored. A missing key reads as an
    // empty array, which the size check below turns into the error.
    const bool hasCell = event.contains(QLatin1String("cell"));
    const QJsonArray pair = event.value(QLatin1String(hasCell ? "cell" : "point")).toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) {
        *error = QStringLiteral("needs \"cell\":[col,row] or \"point\":[x,y]");
        return false;
    }
    // Cells count from 1, so taking off a half gives the middle: [1,1] becomes x = 10 + 0.5*8 = 14
    // and y = 10 + 0.5*16 = 18. Fractions are accepted, and a point is taken as pane coordinates
    // unchanged.
    const double a = pair[0].toDouble();
    const double b = pair[1].toDouble();
    *point = hasCell ? QPointF(kInset + (a - 0.5) * kCellWidth, kInset + (b - 0.5) * kCellHeight) : QPointF(a, b);
    return true;
}

// Adds to the flags the caller passes in and does not clear them first. An event without "mods"
// gives an empty array and succeeds with no change.
bool eventModifiers(const QJsonObject& event, Qt::KeyboardModifiers* modifiers, QString* error)
{
    for (const QJsonValue& mod : event.value(QLatin1String("mods")).toArray()) {
        const auto modifier = shortcutModifierFromString(mod.toString().toStdString());
        if (!modifier) {
            *error = QStringLiteral("unknown modifier \"%1\"").arg(mod.toString());
            return false;
        }
        *modifiers |= qtModifier(modifierKey(*modifier));
    }
    return true;
}

} // namespace

// State that outlives a single event. The window owns the pane as its Qt parent, so pane is a
// plain pointer that must not be deleted. The window is declared after the session and is
// therefore destroyed before it, taking the pane along. buttons holds the mouse buttons down after
// the last event, because Qt expects every mouse event to state them.
struct ReplayInput::Private {
    std::shared_ptr<PTYSession> session;
    Hooks hooks;
    std::unique_ptr<QWidget> window;
    StandInOutputView* pane = nullptr;
    int line = 0;
    Qt::MouseButtons buttons;
};

ReplayInput::ReplayInput(std::shared_ptr<PTYSession> session, int cols, int rows, Hooks hooks)
    : d(std::make_unique<Private>())
{
    d->session = std::move(session);
    d->hooks = std::move(hooks);
    d->window = std::make_unique<QWidget>();

    // The bridge is filled in before the pane is built from it, and its fresh pane ID is the one
    // handed to the focus router below.
    TerminalInputView bridge;
    bridge.session = d->session;
    bridge.paneID = QUuid::createUuid();
    bridge.isFocused = true;
    bridge.gridGeometry = std::make_shared<TerminalGridGeometryBox>();
    d->pane = new StandInOutputView(bridge, d->window.get());
    TerminalGridGeometry geometry;
    geometry.cellWidth = kCellWidth;
    geometry.cellHeight = kCellHeight;
    geometry.cols = cols;
    geometry.rows = rows;
    geometry.contentInset = kInset;
    // Fixes the cell metrics to the constants above, so event coordinates do not depend on the
    // fonts installed. The size then set is the grid plus the inset on both sides, rounded up to
    // whole pixels.
    d->pane->pinGeometry(geometry);
    d->pane->setGeometry(0, 0, int(std::ceil(cols * kCellWidth + 2 * kInset)),
                         int(std::ceil(rows * kCellHeight + 2 * kInset)));
    d->window->resize(d->pane->size());
    // Showing the window also creates its native handle, which the mouse and wheel events are sent
    // to later.
    d->window->show();
    d->window->activateWindow();
    TerminalFocusRouter::shared().setActivePaneID(bridge.paneID);
    TerminalFocusRouter::shared().focus(bridge.paneID);
    // Lets the pending show, activation and focus events arrive before the first replayed event
    // looks up the focus widget.
    QCoreApplication::processEvents();
}

// Defined here because the header only declares Private, and unique_ptr needs the complete type to
// destroy it.
ReplayInput::~ReplayInput() = default;

// Stops at the first bad line, but the events before it have already taken effect and are not
// undone.
bool ReplayInput::run(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    while (!file.atEnd()) {
        // Counted before blank lines are skipped, so the number in a message matches the line in
        // the file.
        ++d->line;
        const QByteArray text = file.readLine().trimmed();
        if (text.isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            *error = QStringLiteral("%1:%2: not a JSON object").arg(path).arg(d->line);
            return false;
        }
        QString eventError;
        if (!runEvent(document.object(), &eventError)) {
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(d->line).arg(eventError);
            return false;
        }
        // Work that an event queued is delivered before the next line is read, so later events see
        // its results.
        QCoreApplication::processEvents();
    }
    return true;
}

// The first known key in the order tested here decides the kind of event. "key" must come before
// "text", because a key event may carry a "text" of its own, whereas "text" by itself is an input
// method commit. An object with none of the keys is an error.
bool ReplayInput::runEvent(const QJsonObject& event, QString* error)
{
    TerminalInputWidget* view = d->pane->inputView();
    // Falls back to the input view when no widget has the focus, so keys and composed text always
    // have a receiver. Pastes and editing commands skip this and go straight to the view.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    if (event.contains(QLatin1String("key"))) {
        const QString name = event.value(QLatin1String("key")).toString();
        bool known = false;
        // Names are those of Qt::Key without the prefix, so "Return" is looked up as Key_Return.
        // The flag is what tells a failed lookup apart.
        const int key = QMetaEnum::fromType<Qt::Key>().keyToValue(("Key_" + name).toLatin1().constData(), &known);
        if (!known) {
            *error = QStringLiteral("unknown key \"%1\"").arg(name);
            return false;
        }
        Qt::KeyboardModifiers modifiers;
        for (const QJsonValue& mod : event.value(QLatin1String("mods")).toArray()) {
            const auto modifier = shortcutModifierFromString(mod.toString().toStdString());
            if (!modifier) {
                *error = QStringLiteral("unknown modifier \"%1\"").arg(mod.toString());
                return false;
            }
            modifiers |= qtModifier(modifierKey(*modifier));
        }
        if (event.value(QLatin1String("keypad")).toBool())
            modifiers |= Qt::KeypadModifier;
        // A "text" given in the event replaces the derived one even when it is empty, which lets a
        // file describe a key that types nothing.
        const QString text = event.contains(QLatin1String("text")) ? event.value(QLatin1String("text")).toString()
                                                                   : typedText(key, modifiers);
        // The override first, as the platform asks it before any shortcut.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        // sendEvent() delivers at once and does not take ownership, so these events can live on
        // the stack.
        QCoreApplication::sendEvent(focus, &override);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(focus, &release);
        return true;
    }
    if (event.contains(QLatin1String("mouse")))
        return runMouseEvent(event, error);
    if (event.contains(QLatin1String("wheel")))
        return runWheelEvent(event, error);
    if (event.contains(QLatin1String("paste")) || event.contains(QLatin1String("pasteEscaped"))) {
        const bool escaped = event.contains(QLatin1String("pasteEscaped"));
        const QJsonValue text = event.value(QLatin1String(escaped ? "pasteEscaped" : "paste"));
        if (!text.isString()) {
            *error = QStringLiteral("a paste needs its text");
            return false;
        }
        // The paste calls take no text, so it has to be on the clipboard before either of them
        // runs.
        Clipboard::setText(text.toString());
        if (escaped)
            view->pasteEscaped();
        else
            view->paste();
        return true;
    }
    if (event.contains(QLatin1String("text"))) {
        // The event's preedit string is left empty, so the commit also replaces any composition in
        // progress.
        QInputMethodEvent commit;
        commit.setCommitString(event.value(QLatin1String("text")).toString());
        QCoreApplication::sendEvent(focus, &commit);
        return true;
    }
    if (event.contains(QLatin1String("preedit"))) {
        const QString preedit = event.value(QLatin1String("preedit")).toString();
        // The cursor attribute puts the caret after the last composed character. Its length of 1
        // makes the caret visible, as Qt hides it at 0.
        QInputMethodEvent compose(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}});
        QCoreApplication::sendEvent(focus, &compose);
        return true;
    }
    if (event.contains(QLatin1String("command"))) {
        // A name of no command here sends nothing, as a terminal does.
        if (const std::optional<EditingCommand> command = editingCommandFromString(
                event.value(QLatin1String("command")).toString().toStdString()))
            view->sendEditingCommand(*command);
        return true;
    }
    if (event.contains(QLatin1String("defaults"))) {
        const QJsonValue values = event.value(QLatin1String("defaults"));
        if (!values.isObject()) {
            *error = QStringLiteral("\"defaults\" needs an object");
            return false;
        }
        DefaultsStore::standard().setValues(values.toObject());
        return true;
    }
    if (event.contains(QLatin1String("output"))) {
        // Calls the hook without testing it, so a file with "output" or "resize" events needs one
        // to be set.
        d->hooks.output(event.value(QLatin1String("output")).toString().toStdString());
        return true;
    }
    if (event.contains(QLatin1String("resize"))) {
        // The pane's new size in cells, as a window resize gives the models
        // (the program's answer to it is more output).
        const QJsonArray size = event.value(QLatin1String("resize")).toArray();
        // Anything but two whole numbers becomes 0 and fails the range check: both [80] and [80.5,
        // 24] are refused. The upper limit also keeps the casts to 16 bits below from losing
        // anything.
        const int cols = size.size() == 2 ? size.at(0).toInt(0) : 0;
        const int rows = size.size() == 2 ? size.at(1).toInt(0) : 0;
        if (cols < 1 || rows < 1 || cols > 9999 || rows > 9999) {
            *error = QStringLiteral("\"resize\" needs [cols, rows] from 1 to 9999");
            return false;
        }
        // Rows come first in this call, the reverse of the order in the event. The empty output
        // after it feeds no bytes but still lets the hook settle the session at the new size.
        d->session->outputRoad().setModelSize(std::uint16_t(rows), std::uint16_t(cols));
        d->hooks.output({});
        return true;
    }
    if (event.contains(QLatin1String("wait"))) {
        // A missing or non-numeric value reads as -1 and is refused. The condition is written as a
        // negated range so that a NaN would fail it as well.
        const double seconds = event.value(QLatin1String("wait")).toDouble(-1);
        if (!(seconds >= 0 && seconds <= 86400)) {
            *error = QStringLiteral("\"wait\" needs seconds from 0 to 86400");
            return false;
        }
        // No real time passes: the manual clock jumps ahead, 0.25 meaning 250 ms, and the queued
        // events are then handled. The clock pointer must be set for this event.
        d->hooks.clock->advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
        return true;
    }
    *error = QStringLiteral("no known event");
    return false;
}

// Mouse events go to the window, as the platform delivers them.
bool ReplayInput::runMouseEvent(const QJsonObject& event, QString* error)
{
    const QString kind = event.value(QLatin1String("mouse")).toString();
    // Defaults to the left button. The name is checked for a "move" too, although the button is
    // dropped there.
    const QString buttonName = event.value(QLatin1String("button")).toString(QStringLiteral("left"));
    Qt::MouseButton button = Qt::NoButton;
    if (buttonName == QLatin1String("left"))
        button = Qt::LeftButton;
    else if (buttonName == QLatin1String("right"))
        button = Qt::RightButton;
    else if (buttonName == QLatin1String("middle"))
        button = Qt::MiddleButton;
    else {
        *error = QStringLiteral("unknown button \"%1\"").arg(buttonName);
        return false;
    }
    QPointF point;
    Qt::KeyboardModifiers modifiers;
    if (!eventPoint(event, &point, error) || !eventModifiers(event, &modifiers, error))
        return false;
    // Qt wants button to name the one that changed and buttons to hold the state after the change.
    // A left press therefore has left in both, and its release has left in the first only. Moves
    // name no button: "drag" adds its button to the held ones, so it works without an earlier
    // press, while "move" clears them all.
    QEvent::Type type = QEvent::MouseMove;
    if (kind == QLatin1String("press")) {
        type = QEvent::MouseButtonPress;
        d->buttons |= button;
    } else if (kind == QLatin1String("release")) {
        type = QEvent::MouseButtonRelease;
        d->buttons &= ~button;
    } else if (kind == QLatin1String("drag")) {
        d->buttons |= button;
        button = Qt::NoButton;
    } else if (kind == QLatin1String("move")) {
        d->buttons = Qt::NoButton;
        button = Qt::NoButton;
    } else {
        *error = QStringLiteral("unknown mouse event \"%1\"").arg(kind);
        return false;
    }
    QWindow* window = d->window->windowHandle();
    // Event points are relative to the pane, but the native window expects its own coordinates.
    const QPointF windowPoint = d->pane->mapTo(d->window.get(), point);
    QMouseEvent mouse(type, windowPoint, windowPoint, window->mapToGlobal(windowPoint), button, d->buttons, modifiers);
    QCoreApplication::sendEvent(window, &mouse);
    return true;
}

bool ReplayInput::runWheelEvent(const QJsonObject& event, QString* error)
{
    const QJsonValue amount = event.value(QLatin1String("wheel"));
    // The bound keeps the scaled value inside an int: 1e6 steps times 120 is 1.2e8.
    if (!amount.isDouble() || !std::isfinite(amount.toDouble()) || std::fabs(amount.toDouble()) > 1e6) {
        *error = QStringLiteral("\"wheel\" needs a number");
        return false;
    }
    QPointF point;
    Qt::KeyboardModifiers modifiers;
    if (!eventPoint(event, &point, error) || !eventModifiers(event, &modifiers, error))
        return false;
    const QString phaseName = event.value(QLatin1String("phase")).toString();
    // An event without a phase stays at NoScrollPhase, which is how Qt marks a wheel that reports
    // no phases.
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    if (phaseName == QLatin1String("began"))
        phase = Qt::ScrollBegin;
    else if (phaseName == QLatin1String("changed"))
        phase = Qt::ScrollUpdate;
    else if (phaseName == QLatin1String("ended"))
        phase = Qt::ScrollEnd;
    else if (phaseName == QLatin1String("momentum"))
        phase = Qt::ScrollMomentum;
    else if (!phaseName.isEmpty()) {
        *error = QStringLiteral("unknown phase \"%1\"").arg(phaseName);
        return false;
    }
    const bool precise = event.value(QLatin1String("precise")).toBool();
    // A plain wheel counts notches, and Qt uses 120 angle units for one, so 1 becomes 120 and -0.5
    // becomes -60. A precise amount is already in pixels and is only rounded, so 0.4 becomes 0.
    const int value = int(std::lround(amount.toDouble() * (precise ? 1 : 120)));
    QWindow* window = d->window->windowHandle();
    const QPointF windowPoint = d->pane->mapTo(d->window.get(), point);
    // The pixel delta is filled only for precise scrolling. A null one is how a receiver can tell
    // a notched wheel, which has just the angle delta to go by.
    QWheelEvent wheel(windowPoint, window->mapToGlobal(windowPoint), precise ? QPoint(0, value) : QPoint(),
                      precise ? QPoint(0, value) : QPoint(0, value), Qt::NoButton, modifiers, phase, false);
    QCoreApplication::sendEvent(window, &wheel);
    return true;
}

// Reads the view as it stands, so it is meant to be called after run(). An unfinished "preedit"
// would show up here as marked text.
QJsonObject ReplayInput::state() const
{
    const TerminalInputWidget* view = d->pane->inputView();
    return QJsonObject{{"markedText", view->markedText()}, {"optionAsMeta", view->isOptionAsMeta()}};
}

} // namespace vantile
