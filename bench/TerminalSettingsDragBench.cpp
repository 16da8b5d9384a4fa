// The settings' Terminal section dragged while sixteen panes hold 1000 lines
// each: the font size slider from 8 to 24 and back, and the text colour
// dragged across the colour dialog's field. Each step is a real mouse move
// posted to the control at about 60 Hz; a zero-interval heartbeat timer
// notes every turn of the event loop, so the longest gap between two beats
// after a step is the longest the window stalled for that step (the step's
// own work, the panes' re-layout and re-render, their deferred resizes, the
// paints and the settings file write all included). Also counts the settings
// file writes the drags cost.
//
//   terminal_settings_drag_bench [ROUNDS]   (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "grid/TerminalGridView.h"
#include "model/AppState.h"
#include "model/LayoutStore.h"
#include "model/TerminalSettingsStore.h"
#include "platform/SerialQueue.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"
#include "settings/ColorWell.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsView.h"
#include "settings/TerminalSettingsSection.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vantile;

namespace {

constexpr int kLines = 1000;

std::string output(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "drwxr-xr-x  5 user staff  160 Dec 14 10:" + std::to_string(i % 60) + " \x1b[1;34mproject-"
            + std::to_string(i) + "\x1b[0m and a little more text to wrap in a narrow pane, " + std::to_string(i * 7)
            + "\r\n";
    return text;
}

struct Bench {
    Bench()
    {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        state = AppState::create(defaults, options);
        state->sessionManager().setSpawnsShells(false);
        state->layouts().requestCustomGridSize(4, 4);
        state->layouts().selectLayout(LayoutType::custom, false);
        grid = std::make_unique<TerminalGridView>(state);
        grid->resize(1600, 1000);
        grid->show();
        settle(200);
        fill();
        settle(200);
        dialog = new SettingsDialog(SettingsView::Stores::of(*state), Qt::NonModal);
        dialog->show();
        section = dialog->findChild<TerminalSettingsSection*>();
        settle(100);
    }
    ~Bench() { delete dialog; }

    void fill()
    {
        static const std::string chunk = output(100);
        for (const auto& entry : state->sessionManager().sessions()) {
            PTYSession& session = *entry.session;
            session.outputRoad().adjustMaxLines(kLines);
            while (int(session.rawLines().size()) < kLines) {
                session.shell().readQueue().sync(
                    [&] { session.outputRoad().ingestOutput(chunk.data(), chunk.size()); });
                session.outputRoad().commitBufferedOutput();
            }
        }
    }
    // Runs the event loop for a while, so timers and paints land.
    static void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::size_t sessionsWithLines() const
    {
        std::size_t count = 0;
        for (const auto& entry : state->sessionManager().sessions())
            count += entry.session->rawLines().size() >= std::size_t(kLines) ? 1 : 0;
        return count;
    }

    // Posts each point as a drag step to `target` every 16 ms, the button
    // down, and returns the longest stall after each step in milliseconds.
    std::vector<double> drag(QWidget* target, const std::vector<QPoint>& points)
    {
        std::vector<double> worst(points.size(), 0);
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = clock.nsecsElapsed();
        int step = -1;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (step >= 0)
                worst[std::size_t(step)] = std::max(worst[std::size_t(step)], double(now - lastBeat) / 1e6);
            lastBeat = now;
        });
        const auto post = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QApplication::postEvent(
                target,
                new QMouseEvent(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier));
        };
        heartbeat.start();
        post(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        settle(100);
        for (std::size_t i = 1; i < points.size(); ++i) {
            step = int(i);
            lastBeat = clock.nsecsElapsed();
            post(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
            settle(16);
        }
        settle(300); // the deferred work of the last step
        post(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
        settle(50);
        worst.erase(worst.begin());
        return worst;
    }

    QTemporaryDir dir;
    DefaultsStore defaults{dir.path() + QStringLiteral("/defaults.json")};
    std::shared_ptr<AppState> state;
    std::unique_ptr<TerminalGridView> grid;
    SettingsDialog* dialog = nullptr;
    TerminalSettingsSection* section = nullptr;
};

void report(const char* what, std::vector<double> stalls, int writes, int steps)
{
    std::sort(stalls.begin(), stalls.end());
    std::printf("%-44s longest stall %7.2f ms, median step %6.2f ms, %d steps, %d settings file writes\n", what,
                stalls.back(), stalls[stalls.size() / 2], steps, writes);
}

// The slider's handle centre for each value.
std::vector<QPoint> sliderPoints(QSlider* slider, int from, int to)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const int span = groove.width() - handle.width();
    std::vector<QPoint> points;
    const int direction = to > from ? 1 : -1;
    for (int value = from;; value += direction) {
        const int x = groove.x() + handle.width() / 2
            + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
        points.push_back({x, handle.center().y()});
        if (value == to)
            break;
    }
    return points;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    Bench bench;
    std::printf("16 panes (4 x 4, 1600 x 1000), %zu sessions holding %d lines each\n", bench.sessionsWithLines(),
                kLines);

    QSlider* slider = bench.section->fontSizeSlider();
    std::vector<double> sizeStalls;
    int writes = bench.defaults.writeCount();
    int steps = 0;
    for (int round = 0; round < rounds; ++round) {
        // The handle goes to 8 first, then is dragged to 24 and back.
        slider->setValue(8);
        Bench::settle(200);
        for (auto [from, to] : {std::pair(8, 24), std::pair(24, 8)}) {
            const std::vector<double> stalls = bench.drag(slider, sliderPoints(slider, from, to));
            sizeStalls.insert(sizeStalls.end(), stalls.begin(), stalls.end());
            steps += int(stalls.size());
        }
    }
    report("font size slider 8 -> 24 -> 8", sizeStalls, bench.defaults.writeCount() - writes, steps);

    ColorWell* well = bench.section->textColorWell();
    well->openDialog();
    Bench::settle(200);
    QWidget* field = nullptr;
    for (QWidget* child : well->dialog()->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()).endsWith("QColorPicker"))
            field = child;
    if (!field) {
        std::fprintf(stderr, "no colour field in the dialog\n");
        return 1;
    }
    std::vector<double> colorStalls;
    writes = bench.defaults.writeCount();
    steps = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<QPoint> points;
        for (int i = 0; i <= 40; ++i)
            points.push_back({2 + (field->width() - 4) * i / 40, field->height() / 3 + (round * 7) % 20});
        const std::vector<double> stalls = bench.drag(field, points);
        colorStalls.insert(colorStalls.end(), stalls.begin(), stalls.end());
        steps += int(stalls.size());
    }
    report("text colour dragged across the dialog's field", colorStalls, bench.defaults.writeCount() - writes, steps);
    std::printf("stored text colour %s, font size %g\n", bench.state->terminalSettings().terminalTextColorHex().c_str(),
                bench.state->terminalSettings().terminalFontSize());
    return 0;
}
