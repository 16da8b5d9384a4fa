#include "ScreenBufferStreams.h"

#include "emulation/ScreenBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantile;

constexpr std::size_t kReadSize = std::size_t{16} * 1024;

// Whole redraws of the screen, one frame a call.
void denseRedraw(benchmark::State& state)
{
    const auto cols = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    const std::string frames[] = {bench::denseFrame(cols, rows, 0), bench::denseFrame(cols, rows, 1)};
    ScreenBuffer buffer(rows, cols, "Mono", 12, 500);
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        const std::string& frame = frames[i++ & 1];
        buffer.processOutput(frame);
        bytes += frame.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(denseRedraw)->Args({80, 24})->Args({120, 40});

// Plain lines scrolling through the screen into a full scrollback, in reads.
void scrolling(benchmark::State& state)
{
    const std::string stream = bench::scrollStream(kReadSize * 64);
    ScreenBuffer buffer(24, 80, "Mono", 12, 500);
    std::size_t offset = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string_view read = std::string_view(stream).substr(offset, kReadSize);
        buffer.processOutput(read);
        bytes += read.size();
        offset = (offset + kReadSize) % stream.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(scrolling);

// Every row of a densely styled screen: a run per cell.
void renderAllRows(benchmark::State& state)
{
    const auto cols = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    ScreenBuffer buffer(rows, cols, "Mono", 12, 500);
    buffer.processOutput(bench::denseFrame(cols, rows, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.getLines(Color::white(), Color::black()));
}
BENCHMARK(renderAllRows)->Args({80, 24})->Args({120, 40})->Unit(benchmark::kMicrosecond);

// A publication after a program rewrote a few rows of a dense screen (a
// status line and the cursor's row, say); the rewrite is not timed.
void publishDirtyRows(benchmark::State& state)
{
    const auto cols = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    const auto dirty = static_cast<int>(state.range(2));
    ScreenBuffer buffer(rows, cols, "Mono", 12, 500);
    buffer.processOutput(bench::denseFrame(cols, rows, 0));
    ScreenBuffer::Frame frame;
    buffer.publish(frame, Color::white(), Color::black());
    // The same rows of the next frame, each after a cursor move.
    const std::string next = bench::denseFrame(cols, rows, 1);
    std::string update;
    const std::size_t rowBytes = (next.size() - 3) / static_cast<std::size_t>(rows);
    for (int r = 0; r < dirty; ++r) {
        update += "\x1b[" + std::to_string(r * rows / dirty + 1) + ";1H";
        update += next.substr(3 + rowBytes * static_cast<std::size_t>(r * rows / dirty), rowBytes);
    }
    update += "\x1b[H";
    for (auto _ : state) {
        state.PauseTiming();
        buffer.processOutput(update);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buffer.publish(frame, Color::white(), Color::black()));
    }
}
BENCHMARK(publishDirtyRows)->Args({80, 24, 1})->Args({80, 24, 3})->Args({120, 40, 3})->Unit(benchmark::kMicrosecond);

} // namespace
