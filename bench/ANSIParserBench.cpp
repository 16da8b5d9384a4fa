// Throughput of the line styler and the pen, the hot path of every pane.
// Run: build-emu/bench/ansi_parser_bench (a RelWithDebInfo or Release build).

#include "emulation/ANSIParser.h"
#include "emulation/SGRStyle.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantile;

const Color kDefault = Color::rgb8(255, 255, 255);
const Color kBackground = Color::rgb8(20, 21, 23);

std::string randomWord(std::mt19937& rng, int minLength, int maxLength)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kLetters) - 2);
    std::string word;
    for (int i = length(rng); i > 0; --i)
        word += kLetters[letter(rng)];
    return word;
}

// 80 columns of printable ASCII per line, as a compiler or a log prints.
std::vector<std::string> plainLines()
{
    std::mt19937 rng(1);
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        while (line.size() < 80)
            line += randomWord(rng, 1, 9) + ' ';
        line.resize(80);
        lines.push_back(std::move(line));
    }
    return lines;
}

// What ls --color prints: every name wrapped in its own SGR sequences.
std::vector<std::string> lsColorLines()
{
    static const char* kStyles[] = {"01;34", "01;32", "01;36", "00", "40;31;01", "38;5;208", "01;35"};
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> style(0, static_cast<int>(std::size(kStyles)) - 1);
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        int columns = 0;
        while (columns < 70) {
            const std::string name = randomWord(rng, 2, 8);
            line += "\x1b[0m\x1b[";
            line += kStyles[style(rng)];
            line += 'm' + name + "\x1b[0m  ";
            columns += static_cast<int>(name.size()) + 2;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The longest committed line: 16384 bytes of mixed text with a colour change
// every 80 bytes or so and some non-ASCII words.
std::vector<std::string> longLines()
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> colour(31, 37);
    std::vector<std::string> lines;
    for (int i = 0; i < 16; ++i) {
        std::string line;
        while (line.size() < 16384) {
            line += "\x1b[" + std::to_string(colour(rng)) + 'm';
            for (int w = 0; w < 10; ++w)
                line += randomWord(rng, 2, 8) + (w == 5 ? " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e " : " ");
        }
        line.resize(16384);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::size_t totalBytes(const std::vector<std::string>& lines)
{
    std::size_t bytes = 0;
    for (const auto& line : lines)
        bytes += line.size();
    return bytes;
}

// A fresh styled text per line, as the sessions render committed lines.
void parseCorpus(benchmark::State& state, const std::vector<std::string>& lines)
{
    for (auto _ : state) {
        for (const auto& line : lines) {
            StyledText styled = ANSIParser::parse(line, kDefault, kBackground, "SF Mono", 12, true);
            benchmark::DoNotOptimize(styled);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(lines)));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * lines.size()),
                                                   benchmark::Counter::kIsRate);
}

// One styled text reused from line to line: the cost of styling alone.
void parseIntoCorpus(benchmark::State& state, const std::vector<std::string>& lines)
{
    StyledText styled;
    for (auto _ : state) {
        for (const auto& line : lines) {
            ANSIParser::parseInto(styled, line, kDefault, kBackground, "SF Mono", 12, true);
            benchmark::DoNotOptimize(styled);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(lines)));
}

void BM_ParsePlain80(benchmark::State& state)
{
    parseCorpus(state, plainLines());
}
void BM_ParseLsColor(benchmark::State& state)
{
    parseCorpus(state, lsColorLines());
}
void BM_ParseLong16K(benchmark::State& state)
{
    parseCorpus(state, longLines());
}
void BM_ParseIntoPlain80(benchmark::State& state)
{
    parseIntoCorpus(state, plainLines());
}
void BM_ParseIntoLsColor(benchmark::State& state)
{
    parseIntoCorpus(state, lsColorLines());
}
void BM_ParseIntoLong16K(benchmark::State& state)
{
    parseIntoCorpus(state, longLines());
}

// Backspace over wide characters needs the grapheme rules at every step; the
// cost must stay linear in the line.
std::vector<std::string> backspaceLines(std::size_t bytes)
{
    std::string line;
    while (line.size() + 7 <= bytes)
        line += "\xe6\x97\xa5\xe6\x9c\xac\b";
    return {line};
}

void BM_ParseBackspaceOverWideText(benchmark::State& state)
{
    parseCorpus(state, backspaceLines(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(BM_ParsePlain80);
BENCHMARK(BM_ParseLsColor);
BENCHMARK(BM_ParseLong16K);
BENCHMARK(BM_ParseBackspaceOverWideText)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ParseIntoPlain80);
BENCHMARK(BM_ParseIntoLsColor);
BENCHMARK(BM_ParseIntoLong16K);

const std::vector<std::string> kParameterTexts = {
    "0", "1;32", "01;34", "38;5;196", "38;2;10;20;30", "0;1;4;31;42", "", "22;39",
};

// What the session does per committed line: absorb the line's SGR text into
// the carried pen and write the pen out as the next line's prefix.
void BM_StyleApplyAndSerialization(benchmark::State& state)
{
    SGRStyle style;
    std::size_t i = 0;
    for (auto _ : state) {
        style.apply(kParameterTexts[i]);
        std::string prefix = style.serialization();
        benchmark::DoNotOptimize(prefix);
        i = (i + 1) % kParameterTexts.size();
    }
}
BENCHMARK(BM_StyleApplyAndSerialization);

void BM_StyleApplyAndAppendSerialization(benchmark::State& state)
{
    SGRStyle style;
    std::string prefix;
    std::size_t i = 0;
    for (auto _ : state) {
        style.apply(kParameterTexts[i]);
        prefix.clear();
        style.appendSerialization(prefix);
        benchmark::DoNotOptimize(prefix);
        i = (i + 1) % kParameterTexts.size();
    }
}
BENCHMARK(BM_StyleApplyAndAppendSerialization);

} // namespace
