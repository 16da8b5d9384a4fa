// Our own cost per key: from the key event reaching a pane's input view to
// the call of the session's writeInput (and, separately, through writeInput
// to the bytes leaving for the shell). Median and 99th percentile over 10000
// keys of each kind. A plain program: percentiles of single keys do not fit
// Google Benchmark's loop.

#include "BenchSupport.h"
#include "StandInOutputView.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputView.h"
#include "input/TerminalInputWidget.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 10000;

// The text is what the key event carries as typed: empty for Up and Shift+F5, the control byte
// 0x03 for Ctrl-C.
struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

// Sorts the caller's vector in place, so the order of the keys is lost. It needs at least one
// sample; with 10000 the median is element 5000 and the 99th percentile element 9900.
void report(const char* what, const char* name, std::vector<double>& micros)
{
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    std::printf("%-28s %-12s median %7.2f us   p99 %7.2f us\n", what, name, median, p99);
}

} // namespace

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    // Qt picks its platform plugin while QApplication is constructed, so the default has to be set
    // before that. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PTYSession::Options options;
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(24, 80);
    session->setDisplayed(true);
    SteadyClock::time_point written;
    // Overwritten at each write, so after a key it holds the time of that key's last write.
    session->shell().setWriteSink([&](std::string_view, bool) { written = SteadyClock::now(); });

    QWidget window;
    TerminalInputView bridge;
    bridge.session = session;
    bridge.paneID = QUuid::createUuid();
    auto* pane = new StandInOutputView(bridge, &window);
    pane->setGeometry(0, 0, 700, 400);
    window.resize(700, 400);
    window.show();
    TerminalFocusRouter::shared().setActivePaneID(bridge.paneID);
    TerminalFocusRouter::shared().focus(bridge.paneID);
    // Lets the pending show and focus events run now, so that they do not fall into the first
    // samples.
    QCoreApplication::processEvents();
    TerminalInputWidget* view = pane->inputView();
    // The setting is read at every key, as in the program.
    DefaultsStore::standard().setValue(TerminalInputWidget::kOptionAsMetaKey, true);

    const Key keys[] = {
        {"printable", Qt::Key_A, Qt::NoModifier, "a"},      {"Up", Qt::Key_Up, Qt::NoModifier, ""},
        {"Ctrl-C", Qt::Key_C, Qt::ControlModifier, "\x03"}, {"Alt-b", Qt::Key_B, Qt::AltModifier, "b"},
        {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, ""},
    };

    // A copy of the view's own handler. Each kind of key wraps this copy, not the wrapper of the
    // kind before, so the wrappers do not pile up.
    const auto onInput = view->onInput;
    for (const Key& key : keys) {
        std::vector<double> toCall;
        std::vector<double> throughWrite;
        std::vector<double> withOverride;
        toCall.reserve(kKeys);
        throughWrite.reserve(kKeys);
        withOverride.reserve(kKeys);
        const QString text = QString::fromLatin1(key.text);
        // To the call of writeInput.
        SteadyClock::time_point called;
        // The time is taken before the bytes are passed on, which keeps the cost of the write out
        // of toCall.
        view->onInput = [&](const std::string& bytes) {
            called = SteadyClock::now();
            onInput(bytes);
        };
        for (int i = 0; i < kKeys; ++i) {
            // Built before the clock is read, so constructing the event is not timed.
            QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, text);
            const auto start = SteadyClock::now();
            QCoreApplication::sendEvent(view, &press);
            // Both samples rely on the press having set called and written by the time sendEvent
            // returns.
            toCall.push_back(std::chrono::duration<double, std::micro>(called - start).count());
            throughWrite.push_back(std::chrono::duration<double, std::micro>(written - start).count());
            // Runs after the samples are stored, at i = 0, 256, 512 and so on, 40 times in 10000
            // keys. Queued events are cleared without being timed.
            if (i % 256 == 0)
                QCoreApplication::processEvents();
        }
        // The whole window delivery: the shortcut override asked first.
        for (int i = 0; i < kKeys; ++i) {
            QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers, text);
            QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, text);
            // One start for both deliveries: the sample holds the whole override event plus the
            // press up to the handler call.
            const auto start = SteadyClock::now();
            QCoreApplication::sendEvent(view, &override);
            QCoreApplication::sendEvent(view, &press);
            withOverride.push_back(std::chrono::duration<double, std::micro>(called - start).count());
            if (i % 256 == 0)
                QCoreApplication::processEvents();
        }
        report("key to writeInput", key.name, toCall);
        report("key through writeInput", key.name, throughWrite);
        report("override + key to writeInput", key.name, withOverride);
    }
    return 0;
}
