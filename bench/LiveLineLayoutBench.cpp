// The live line's re-wrap and cursor placement, which the view redoes on every
// keystroke: a 2000-character line of mixed narrow, wide and combined
// characters, styled in runs, at a pane width of 100 columns.
#include "output/LiveLineLayout.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vantile;
using namespace vantile::LiveLineLayout;

namespace {

StyledText longLine()
{
    const std::string pieces[] = {"git commit -m ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "e\xCC\x81",
                                  "\xF0\x9F\x98\x80", " --amend "};
    StyledText line;
    TextStyle style;
    std::size_t characters = 0;
    const std::size_t counts[] = {14, 3, 1, 1, 9};
    for (int i = 0; characters < 2000; ++i) {
        style.foreground = Color::rgb8(40 * (i % 6), 200, 100);
        style.strong = i % 3 == 0;
        line.append(pieces[i % 5], style);
        characters += counts[i % 5];
    }
    return line;
}

LiveLineInputs inputsFor(const StyledText& line)
{
    LiveLineInputs in;
    in.line = &line;
    in.pendingCursorColumn = 1990;
    in.isActive = true;
    in.isTerminalFocused = true;
    in.cellWidth = 7.8;
    in.cellHeight = 17;
    in.outputViewportWidth = 20 + 7.8 * 101;
    return in;
}

void BM_WrapRowRanges(benchmark::State& state)
{
    const StyledText line = longLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(wrappedRowRanges(line.text(), 100));
}
BENCHMARK(BM_WrapRowRanges)->Unit(benchmark::kMicrosecond);

// Everything the view asks for one redraw: styled rows, cursor cell and x.
void BM_LiveCurrentLine(benchmark::State& state)
{
    const StyledText line = longLine();
    const LiveLineInputs in = inputsFor(line);
    for (auto _ : state)
        benchmark::DoNotOptimize(liveCurrentLine(in));
    state.counters["rows"] = double(liveCurrentLine(in)->rows.size());
}
BENCHMARK(BM_LiveCurrentLine)->Unit(benchmark::kMicrosecond);

// A prompt that fits: the common keystroke.
void BM_LiveCurrentLineShort(benchmark::State& state)
{
    StyledText line;
    line.append("user@host:~/src/vantile$ ", TextStyle{});
    line.append("make -j3 check", TextStyle{});
    const LiveLineInputs in = inputsFor(line);
    for (auto _ : state)
        benchmark::DoNotOptimize(liveCurrentLine(in));
}
BENCHMARK(BM_LiveCurrentLineShort)->Unit(benchmark::kMicrosecond);

} // namespace
