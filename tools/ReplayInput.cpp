#include "ReplayInput.h"

#include "StandInOutputView.h"
#include "emulation/TerminalKeyEncoder.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputNSView.h"
#include "input/TerminalInputView.h"
#include "model/ShortcutBinding.h"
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
#include <QWidget>

#include <chrono>
#include <cmath>

namespace vantile {

namespace {

constexpr double kCellWidth = 8;
constexpr double kCellHeight = 16;
constexpr double kInset = 10;

// The text a key types when the event does not say: X11's, where Ctrl gives
// the control character and Alt the plain one.
QString typedText(int key, Qt::KeyboardModifiers modifiers)
{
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
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        own = QChar(shift ? key : key - Qt::Key_A + 'a');
    else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        own = QChar(key);
    else if (key > Qt::Key_AsciiTilde && key < 0x10000 && QChar(key).isPrint())
        own = shift ? QString(QChar(key)) : QString(QChar(key)).toLower();
    if (!own.isEmpty() && modifiers.testFlag(Qt::ControlModifier)) {
        if (const auto byte = TerminalKeyEncoder::controlByte(own.toStdString()))
            return QString(QChar(*byte));
    }
    return own;
}

} // namespace

struct ReplayInput::Private {
    std::shared_ptr<PTYSession> session;
    Hooks hooks;
    std::unique_ptr<QWidget> window;
    StandInOutputView* pane = nullptr;
    int line = 0;
};

ReplayInput::ReplayInput(std::shared_ptr<PTYSession> session, int cols, int rows, Hooks hooks)
    : d(std::make_unique<Private>())
{
    d->session = std::move(session);
    d->hooks = std::move(hooks);
    d->window = std::make_unique<QWidget>();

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
    d->pane->pinGeometry(geometry);
    d->pane->setGeometry(0, 0, int(std::ceil(cols * kCellWidth + 2 * kInset)),
                         int(std::ceil(rows * kCellHeight + 2 * kInset)));
    d->window->resize(d->pane->size());
    d->window->show();
    d->window->activateWindow();
    TerminalFocusRouter::shared().setActivePaneID(bridge.paneID);
    TerminalFocusRouter::shared().focus(bridge.paneID);
    QCoreApplication::processEvents();
}

ReplayInput::~ReplayInput() = default;

bool ReplayInput::run(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    while (!file.atEnd()) {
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
        QCoreApplication::processEvents();
    }
    return true;
}

bool ReplayInput::runEvent(const QJsonObject& event, QString* error)
{
    TerminalInputNSView* view = d->pane->inputView();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    if (event.contains(QLatin1String("key"))) {
        const QString name = event.value(QLatin1String("key")).toString();
        bool known = false;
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
        const QString text = event.contains(QLatin1String("text")) ? event.value(QLatin1String("text")).toString()
                                                                   : typedText(key, modifiers);
        // The override first, as the platform asks it before any shortcut.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        QCoreApplication::sendEvent(focus, &override);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(focus, &release);
        return true;
    }
    if (event.contains(QLatin1String("text"))) {
        QInputMethodEvent commit;
        commit.setCommitString(event.value(QLatin1String("text")).toString());
        QCoreApplication::sendEvent(focus, &commit);
        return true;
    }
    if (event.contains(QLatin1String("preedit"))) {
        const QString preedit = event.value(QLatin1String("preedit")).toString();
        QInputMethodEvent compose(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}});
        QCoreApplication::sendEvent(focus, &compose);
        return true;
    }
    if (event.contains(QLatin1String("command"))) {
        view->doCommand(event.value(QLatin1String("command")).toString().toStdString());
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
        d->hooks.output(event.value(QLatin1String("output")).toString().toStdString());
        return true;
    }
    if (event.contains(QLatin1String("wait"))) {
        const double seconds = event.value(QLatin1String("wait")).toDouble(-1);
        if (!(seconds >= 0 && seconds <= 86400)) {
            *error = QStringLiteral("\"wait\" needs seconds from 0 to 86400");
            return false;
        }
        d->hooks.clock->advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
        return true;
    }
    *error = QStringLiteral("no known event");
    return false;
}

QJsonObject ReplayInput::state() const
{
    const TerminalInputNSView* view = d->pane->inputView();
    return QJsonObject{{"markedText", view->markedText()}, {"optionAsMeta", view->isOptionAsMeta()}};
}

} // namespace vantile
