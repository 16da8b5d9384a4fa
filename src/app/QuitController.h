#pragma once

#include "platform/qt/Clock.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace vantile {

class AppState;
class PTYSessionManager;

// The way out: saves the session snapshot, asks before ending running
// shells, signals them and waits for them within fixed limits, offering to
// force them. Requests come from the menu, the tray, closing the main window
// and the termination signals sent to the program. Main thread only.
class QuitController final : public QObject {
    Q_OBJECT
public:
    enum class Reply { TerminateNow, Cancel, Ignored };

    static constexpr std::chrono::milliseconds kFirstWait{3000};
    static constexpr std::chrono::milliseconds kFirstStep{100};
    static constexpr std::chrono::milliseconds kExtendedWait{10000};
    static constexpr std::chrono::milliseconds kExtendedStep{200};

    explicit QuitController(QObject* parent = nullptr);
    ~QuitController() override;

    // Handed over at the window's first showing; until then a quit ends at once.
    void setAppState(std::weak_ptr<AppState> state) { m_state = std::move(state); }
    // Closing this window asks to quit instead of closing it.
    void watchWindow(QWidget& window);

    // The whole flow; ends the program (the terminate handler) on TerminateNow.
    // A request while one runs is ignored.
    Reply requestQuit();
    bool isRunning() const { return m_running; }
    // The program is ending: the snapshot, unless this quit already wrote it.
    void willTerminate();

    // SIGTERM, SIGINT and SIGHUP to the program save the snapshot and end the
    // shells as "Quit" does, without asking. False when it could not be set.
    bool installTerminationSignalHandlers();
    void removeTerminationSignalHandlers();

    // Tests: what ends the program (default QCoreApplication::quit) and one
    // step of the waits (default: the event loop turned for that long).
    void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }
    void setWaitStep(std::function<void(Clock::Duration)> step) { m_step = std::move(step); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Reply terminateNow();
    // Turns the event loop until no shell lives or `limit` has passed; true
    // when none lives.
    bool waitForShells(PTYSessionManager& manager, Clock::Duration limit, Clock::Duration step);
    bool showForceQuitDialog(PTYSessionManager& manager);
    void quitOnSignal(int signalNumber);
    void readSignalPipe();

    std::weak_ptr<AppState> m_state;
    std::function<void()> m_terminate;
    std::function<void(Clock::Duration)> m_step;
    bool m_running = false;
    // The program is ending: windows close without asking again.
    bool m_terminating = false;
    QSocketNotifier* m_signalNotifier = nullptr;
};

} // namespace vantile
