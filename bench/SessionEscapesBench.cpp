/*
 * Times the scan of committed terminal lines for escape sequences, in four variants that run from
 * text without escapes to a shell-integration prompt. Each benchmark hands scanLines a generator;
 * scanLines builds the whole burst first and then scans it once per iteration, so string building
 * stays out of the timing. The variants share no state and can run alone or in any order.
 */
#include "emulation/SessionEscapes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantile;

constexpr int kLines = 200; // one burst of committed lines

std::string plainLine(int i)
{
    std::string line = "-rw-r--r--  1 user staff  " + std::to_string(1000 + i) + " Jun 11 09:12 file_"
        + std::to_string(i) + ".txt";
    // Pads only: with a three-digit i the text reaches 56 characters, so resize never cuts
    // anything off here.
    line.resize(80, ' ');
    return line;
}

// As GNU ls --color prints a long listing and a column listing.
std::string lsLongLine(int i)
{
    return "drwxr-xr-x  2 user staff  4096 Jun 11 09:12 \x1b[0m\x1b[01;34mdirectory_" + std::to_string(i) + "\x1b[0m";
}

std::string lsColumnsLine(int i)
{
    const std::string n = std::to_string(i);
    return "\x1b[0m\x1b[01;34mbuild_" + n
        + "\x1b[0m  \x1b[01;32mconfigure\x1b[0m  \x1b[01;36mlatest\x1b[0m  README.md  " + "\x1b[01;31march_" + n
        + ".tar.gz\x1b[0m  src";
}

// A shell-integration prompt: marks, title, directory and modes.
std::string promptLine(int i)
{
    // An \x escape takes in every hex digit after it, so the character next to \x07 or \x1b must
    // not be 0-9 or a-f.
    return "\x1b]133;A\x07\x1b]0;user@box: ~/src\x07\x1b]7;file://box/home/user/src/p" + std::to_string(i)
        + "\x07\x1b[?2004h\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ";
}

void scanLines(benchmark::State& state, std::string (*make)(int))
{
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (int i = 0; i < kLines; ++i) {
        lines.push_back(make(i));
        bytes += lines.back().size();
    }
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto scanned = SessionEscapes::scanCommittedLine(line, "box");
            benchmark::DoNotOptimize(scanned);
        }
    }
    // Seconds per line, shown with an SI prefix ("25n" is 25 ns).
    state.counters["per_line"] = benchmark::Counter(
        kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // bytes is the size of one burst, and each iteration scans one burst.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Scan_Plain(benchmark::State& state)
{
    scanLines(state, plainLine);
}
BENCHMARK(BM_Scan_Plain);

void BM_Scan_LsLong(benchmark::State& state)
{
    scanLines(state, lsLongLine);
}
BENCHMARK(BM_Scan_LsLong);

void BM_Scan_LsColumns(benchmark::State& state)
{
    scanLines(state, lsColumnsLine);
}
BENCHMARK(BM_Scan_LsColumns);

void BM_Scan_Prompt(benchmark::State& state)
{
    scanLines(state, promptLine);
}
BENCHMARK(BM_Scan_Prompt);

} // namespace
