// The pane's find over a full scrollback: 1000 committed lines of up to
// 16384 bytes with colour codes, the work that runs on the main thread once
// the typing pauses. Run: build-rel/bench/pane_search_bench (a Release build).

#include "emulation/ANSIParser.h"
#include "emulation/StyledText.h"
#include "grid/PaneSearch.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <string>

namespace {

using namespace vantile;

struct Scrollback {
    std::deque<std::string> raw;
    CommittedLines rendered;
};

// Log-like lines of words, every few words in another colour; every 50th
// line holds the word searched for, split by a colour change. `nonASCII`:
// one line in ten carries accented letters and box drawing.
Scrollback makeScrollback(std::size_t longest, bool nonASCII)
{
    static constexpr const char* kColours[] = {"\x1b[31m", "\x1b[1;32m", "\x1b[38;5;208m", "\x1b[0m", "\x1b[34;4m"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(2, 9);
    std::uniform_int_distribution<std::size_t> lineLength(longest / 2, longest);
    Scrollback s;
    for (int i = 0; i < 1000; ++i) {
        const std::size_t target = lineLength(rng);
        std::string line;
        int word = 0;
        while (line.size() + 40 < target) {
            if (word % 4 == 0)
                line += kColours[std::size_t(word / 4) % std::size(kColours)];
            for (int n = wordLength(rng); n > 0; --n)
                line += char(letter(rng));
            if (nonASCII && i % 10 == 0 && word % 7 == 0)
                line += "é─Ü";
            line += ' ';
            ++word;
        }
        if (i % 50 == 0)
            line += "Need\x1b[33mle\x1b[0m";
        line += "\x1b[0m";
        s.raw.push_back(line);
        s.rendered.push_back(ANSIParser::parse(line, Color::white(), Color::black(), "SF Mono", 12, true));
    }
    return s;
}

void searchRendered(benchmark::State& state, bool nonASCII)
{
    const Scrollback s = makeScrollback(std::size_t(state.range(0)), nonASCII);
    std::size_t bytes = 0;
    for (const StyledText& line : s.rendered)
        bytes += line.text().size();
    for (auto _ : state) {
        auto found = matchIndices(QStringLiteral("needle"), s.rendered, s.raw);
        if (found.size() != 20)
            state.SkipWithError("wrong matches");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void BM_SearchRenderedLines(benchmark::State& state)
{
    searchRendered(state, false);
}
BENCHMARK(BM_SearchRenderedLines)->Arg(16384)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_SearchRenderedLinesSomeNonASCII(benchmark::State& state)
{
    searchRendered(state, true);
}
BENCHMARK(BM_SearchRenderedLinesSomeNonASCII)->Arg(16384)->Unit(benchmark::kMillisecond);

// A hidden pane's session keeps only its raw lines: each is styled first.
void BM_SearchRawLinesOnly(benchmark::State& state)
{
    const Scrollback s = makeScrollback(std::size_t(state.range(0)), false);
    const CommittedLines none;
    for (auto _ : state) {
        auto found = matchIndices(QStringLiteral("needle"), none, s.raw);
        if (found.size() != 20)
            state.SkipWithError("wrong matches");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchRawLinesOnly)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace
