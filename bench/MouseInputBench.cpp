// Our own cost for the mouse and the clipboard: a reported drag in mode 1002
// from the window's event filter to the session's write, and a copy of a
// 10000-row selection from the action to the clipboard write. Median and
// 99th percentile; a plain program, as percentiles of single events do not
// fit Google Benchmark's loop.

#include "BenchSupport.h"
#include "StandInOutputView.h"
#include "input/MouseDebugLog.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputView.h"
#include "input/TerminalInputWidget.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Bumped by the replaced operator new below, from whichever thread allocates. Relaxed order is
// enough because only the total is read and no other data depends on it.
std::atomic<long> g_allocations{0};

// Sorts the caller's vector in place, so the order of the runs is lost. The vector must not be
// empty. With 10000 values the median is index 5000 and the 99th percentile index 9900; with 15
// values they are 7 and 14, so there the percentile is simply the slowest run.
void report(const char* what, std::vector<double>& values, const char* unit)
{
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    const double p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    std::printf("%-44s median %9.2f %s   p99 %9.2f %s\n", what, median, unit, p99, unit);
}

} // namespace

// Replaces the global operator new for the program so that allocations can be counted. Memory
// taken straight from malloc does not pass through here and is not counted.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null without having failed, so a size of 0 asks for one byte and null
    // always means out of memory.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms of delete must be replaced along with new, since the memory came from malloc and has
// to go back through free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    // QApplication picks its platform plugin while it is constructed, so the default has to be set
    // before that. A value from the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PTYSession::Options options;
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(24, 80);
    session->setDisplayed(true);
    SteadyClock::time_point written;
    long writes = 0;
    // Stamps the moment a write reaches the session's sink. The drag loop subtracts its own start
    // from this stamp, so the work done after the write stays out of the time.
    session->shell().setWriteSink([&](std::string_view, bool) {
        written = SteadyClock::now();
        ++writes;
    });

    QWidget window;
    TerminalInputView bridge;
    bridge.session = session;
    bridge.paneID = QUuid::createUuid();
    auto* pane = new StandInOutputView(bridge, &window);
    pane->setGeometry(0, 0, 700, 420);
    TerminalGridGeometry geometry;
    geometry.cols = 80;
    geometry.rows = 24;
    pane->pinGeometry(geometry);
    window.resize(700, 420);
    window.show();
    TerminalFocusRouter::shared().setActivePaneID(bridge.paneID);
    TerminalFocusRouter::shared().focus(bridge.paneID);
    QCoreApplication::processEvents();
    // The native window exists once the widget has been shown. Events are sent to it, not to the
    // pane, so that they take the path through the window's event filter.
    QWindow* handle = window.windowHandle();
    TerminalInputWidget* view = pane->inputView();

    // A reported drag, mode 1002, both encodings.
    std::printf("mouse log %s\n", MouseDebugLog::isEnabled() ? "on" : "off");
    session->applyMouseMode(1002, true);
    for (const bool sgr : {false, true}) {
        session->applyMouseMode(1006, sgr);
        const QPointF start(30, 30);
        QMouseEvent press(QEvent::MouseButtonPress, start, start, handle->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        constexpr int kDrags = 10000;
        std::vector<double> micros;
        micros.reserve(kDrags);
        long allocations = 0;
        for (int i = 0; i < kDrags; ++i) {
            // Steps 8 pixels across for 70 drags, then 16 down, over 20 rows: drag 0 is at (14,
            // 18), drag 69 at (566, 18), drag 70 at (14, 34), and drag 1400 starts again at (14,
            // 18). No two drags in a row share a position.
            const QPointF at(14 + (i % 70) * 8, 18 + (i / 70 % 20) * 16);
            QMouseEvent drag(QEvent::MouseMove, at, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            const long before = g_allocations.load(std::memory_order_relaxed);
            const auto t0 = SteadyClock::now();
            QCoreApplication::sendEvent(handle, &drag);
            allocations += g_allocations.load(std::memory_order_relaxed) - before;
            // Relies on the write happening inside sendEvent, as the stamp is read right after it.
            micros.push_back(std::chrono::duration<double, std::micro>(written - t0).count());
        }
        QMouseEvent release(QEvent::MouseButtonRelease, start, start, handle->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // Ends this drag so that the next encoding starts from a fresh press.
        QCoreApplication::sendEvent(handle, &release);
        report(sgr ? "drag 1002 SGR, filter to write" : "drag 1002 normal form, filter to write", micros, "us");
        std::printf("%-44s %.2f allocations per event (whole dispatch)\n", "", double(allocations) / kDrags);
    }
    std::printf("writes %ld\n", writes);

    // Copy of 10000 rows of 100 columns, each padded with spaces.
    QString text;
    for (int row = 0; row < 10000; ++row) {
        // Seven characters such as "000042 " repeated 8 times give 56, and the justification adds
        // 44 spaces of padding for the copy to trim.
        QString line = QStringLiteral("%1 ").arg(row, 6, 10, QLatin1Char('0')).repeated(8);
        line = line.leftJustified(100, QLatin1Char(' '));
        text += line;
        if (row + 1 < 10000)
            text += QLatin1Char('\n');
    }
    pane->setPlainText(text);
    std::vector<double> millis;
    std::vector<double> trims;
    for (int run = 0; run < 15; ++run) {
        pane->selectAll();
        // Lets work queued by the selection run before the clock starts.
        QCoreApplication::processEvents();
        const auto t0 = SteadyClock::now();
        view->copySelection();
        const auto t1 = SteadyClock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        const QString selected = pane->selectedText();
        const auto t2 = SteadyClock::now();
        const QString trimmed = TerminalInputWidget::trimmingRowPadding(selected);
        trims.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t2).count());
        // Checks by length alone that the clipboard holds the trimmed selection; the comparison is
        // outside both timings.
        if (QGuiApplication::clipboard()->text().size() != trimmed.size())
            std::printf("copy mismatch %lld %lld\n", (long long)QGuiApplication::clipboard()->text().size(),
                        (long long)trimmed.size());
        QCoreApplication::processEvents();
    }
    report("copy 10000x100, action to clipboard", millis, "ms");
    report("  of which trimming the row padding", trims, "ms");
    std::printf("allocations counted in all: %ld\n", g_allocations.load());
    return 0;
}
