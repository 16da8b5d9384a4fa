// The output view's work for one typed character at the bottom of 1000
// committed lines: from the session's published change (currentLineChanged)
// to the end of the repaint, with the region repainted; and a blink tick's
// repaint. Offscreen; a plain program (the repaint region is not a timing).
//   live_line_view_bench [iterations]

#include "output/TerminalOutputView.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vantile {
namespace {

// Watches a widget's paint events from outside. Callers reset only paints, so last is the current
// rectangle only while paints is above zero.
class PaintRecorder final : public QObject {
public:
    QRect last;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            last = static_cast<QPaintEvent*>(event)->region().boundingRect();
            ++paints;
        }
        // False lets the event go on to the widget; true would swallow the paint that is being
        // timed.
        return false;
    }
};

int run(int iterations)
{
    // Declared before the session and the view, so the clock and its scope are destroyed after
    // them.
    ManualClock clock;
    ScopedClock scope{clock};
    PTYSession::Options options;
    options.autoSpawn = false;
    options.maxLines = 1000;
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(40, 120);
    session->outputRoad().flushNow();
    session->setDisplayed(true);
    // Brings the session to rest without real waiting: each round delivers posted events, moves
    // the manual clock 100 ms, and waits for the background work and the read queue. It stops once
    // no flush is scheduled, or after 8 rounds, which is 800 ms of manual time.
    auto settle = [&] {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            clock.advance(std::chrono::milliseconds(100));
            BackgroundQueue::waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            // An empty job: sync returns once the jobs queued before it are done.
            session->shell().readQueue().sync([] {});
            QCoreApplication::sendPostedEvents();
            if (!session->outputRoad().isFlushScheduled())
                break;
        }
        session->outputRoad().reparseIfNeeded();
        QCoreApplication::processEvents();
    };
    auto feed = [&](const std::string& bytes) {
        // Output is taken in on the read queue, as a shell's would be. As sync waits, the bytes
        // captured by reference stay valid.
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        settle();
    };
    std::string text;
    for (int i = 0; i < 1100; ++i)
        text += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + " of the output\x1b[0m\r\n";
    feed(text);
    // No newline, so the prompt stays the live line that the keys are added to.
    feed("user@host:~$ ");

    QElapsedTimer timer;
    timer.start();
    double startNs = 0;
    // Connected before the view's own handler: the change as published.
    QObject::connect(session.get(), &PTYSession::currentLineChanged, [&] { startNs = double(timer.nsecsElapsed()); });

    TerminalInputView bridge;
    bridge.paneID = QUuid::createUuid();
    TerminalOutputView view(session, bridge);
    view.setTerminalFont(QStringLiteral("SF Mono"), 12);
    // Room for the 120 columns and 40 rows given to setModelSize, plus a margin.
    view.resize(int(20 + 120 * view.cellWidth() + 2), int(20 + 40 * view.rowHeight()));
    view.show();
    settle();
    PaintRecorder recorder;
    view.viewport()->installEventFilter(&recorder);

    std::vector<double> us;
    std::vector<int> rowsPainted;
    for (int i = 0; i < iterations; ++i) {
        // The session takes the character (its own work, untimed)...
        const std::string key(1, char('a' + i % 26));
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(key.data(), key.size()); });
        settle();
        // ...and publishes it: the view's part, timed to the end of the paint.
        recorder.paints = 0;
        // Slots run in the order they were connected: the lambda above stamps startNs, replacing
        // stamps left by settle, then the view's handler runs.
        emit session->currentLineChanged();
        // Delivers the repaint the view has posted, so that it is finished before the end time is
        // read.
        QCoreApplication::sendPostedEvents();
        const double end = double(timer.nsecsElapsed());
        us.push_back((end - startNs) / 1000.0);
        // Adding 0.999 before the cast rounds up to whole rows: 1.25 rows become 2. Runs without a
        // paint are left out.
        if (recorder.paints > 0)
            rowsPainted.push_back(int(recorder.last.height() / view.rowHeight() + 0.999));
        // Commits the line after 60 keys, once the sample is stored. The 13-character prompt and
        // 60 keys reach 73 columns, so the live line does not wrap at 120.
        if (i % 60 == 59)
            feed("\r\n"), feed("user@host:~$ ");
    }
    // Sorted for the percentiles; main asks for at least 10 runs, so us is not empty. With 600
    // runs the median is element 300 and the 99th percentile element 594.
    std::sort(us.begin(), us.end());
    std::sort(rowsPainted.begin(), rowsPainted.end());
    std::printf("one-character live-line change at the bottom of %zu lines (%d runs):\n", session->lines().size(),
                iterations);
    std::printf("  view work + repaint: median %.1f us, p99 %.1f us, max %.1f us\n", us[us.size() / 2],
                us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back());
    if (!rowsPainted.empty())
        std::printf("  region repainted: %d to %d rows high (viewport %d rows)\n", rowsPainted.front(),
                    rowsPainted.back(), int(view.viewport()->height() / view.rowHeight()));

    // A blink tick: only the cursor's rectangle.
    recorder.paints = 0;
    // The clock is moved instead of waited for, and the posted repaint is then delivered before
    // the figures are printed.
    clock.advance(std::chrono::milliseconds(530));
    QCoreApplication::sendPostedEvents();
    std::printf("blink tick: %d paint(s), region %dx%d; cursor %.0fx%.0f (viewport %dx%d)\n", recorder.paints,
                recorder.last.width(), recorder.last.height(), view.cursorViewportRect().width(),
                view.cursorViewportRect().height(), view.viewport()->width(), view.viewport()->height());
    return 0;
}

} // namespace
} // namespace vantile

int main(int argc, char** argv)
{
    // Set before QApplication, which reads it on construction. Here an empty variable counts as
    // unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and so runs the minimum of 10.
    return vantile::run(argc > 1 ? std::max(10, std::atoi(argv[1])) : 600);
}
