/*
 * Measures grapheme segmentation and display-width lookup over about 16 KiB of plain ASCII and of
 * mixed-script text. The grapheme cases share one timed loop, while the width case decodes both
 * texts to scalars first, so decoding isn't timed. Each text is built once, on first use, before
 * timing starts.
 */
#include "platform/Unicode.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantile::Unicode;

constexpr std::size_t kTextSize = std::size_t{16} * 1024;

// Appends whole units only, so no multi-byte sequence is cut: the 49-byte listing line fits 334
// times, giving 16366 of 16384 bytes. An empty unit would loop forever.
std::string repeatTo(std::string_view unit, std::size_t size)
{
    std::string out;
    while (out.size() + unit.size() <= size)
        out += unit;
    return out;
}

// What a shell prompt and `ls -l` look like.
const std::string& asciiText()
{
    static const std::string text = repeatTo("drwxr-xr-x  5 user staff   160 Jun 11 09:12 src\r\n", kTextSize);
    return text;
}

// CJK prose with emoji, flags, ZWJ sequences and a little ASCII between.
const std::string& mixedText()
{
    static const std::string text = repeatTo(
        "\u4E2D\u6587\u6587\u672C \U0001F600\U0001F44D\U0001F3FD \uD55C\uAD6D\uC5B4 "
        "\U0001F1EB\U0001F1F7 \U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301 ok\r\n",
        kTextSize);
    return text;
}

void walk(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::size_t count = 0;
        forEachGrapheme(text, [&count](std::string_view) { ++count; });
        // Keeps the count in use, or the optimiser could drop the work being timed.
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_ForEachGraphemeAscii(benchmark::State& state)
{
    walk(state, asciiText());
}
void BM_ForEachGraphemeMixed(benchmark::State& state)
{
    walk(state, mixedText());
}

void BM_DisplayWidthMixed(benchmark::State& state)
{
    const std::u32string scalars = toUtf32(mixedText()) + toUtf32(asciiText())
        + U"\u00E9\u00FC\u0301\u2764\uFF21\u1161\u0903";
    for (auto _ : state) {
        int cells = 0;
        for (char32_t c : scalars)
            cells += displayWidth(c);
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(scalars.size()));
    // Counts four bytes per UTF-32 scalar, so this rate isn't comparable with the UTF-8 byte rates
    // from walk().
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(scalars.size() * sizeof(char32_t)));
}

BENCHMARK(BM_ForEachGraphemeAscii);
BENCHMARK(BM_ForEachGraphemeMixed);
BENCHMARK(BM_DisplayWidthMixed);

} // namespace
