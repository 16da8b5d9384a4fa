/*
 * Times the steps that turn raw terminal output into lines: finding terminators, folding carriage
 * returns and following the style from line to line. Small generators build a burst of plain,
 * coloured or progress-bar lines, and one shared loop runs the three steps over it with a pen that
 * carries over between lines. Further benchmarks cut long texts down to a limit, with input chosen
 * by how ASCII and multi-byte characters mix. The last ones time the three steps singly on one
 * coloured line. Input is built outside the timed loops.
 */
#include "emulation/LineText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantile;

constexpr int kLines = 200; // one burst of committed lines

// 80-column lines, as ls, a compiler and a progress bar print them.
std::string plainLine(int i)
{
    // The text stays below 80 bytes for the indexes used here, so resize only pads: for i = 7 it
    // is 54 bytes long and gets 26 spaces.
    std::string line = "-rw-r--r--  1 user staff  " + std::to_string(1000 + i) + " Jun 11 09:12 file_"
        + std::to_string(i) + ".txt";
    line.resize(80, ' ');
    return line;
}

std::string colouredLine(int i)
{
    // Each style is closed by a reset, so the pen is plain again at the end of the line.
    return "\x1b[1m\x1b[31merror:\x1b[0m \x1b[1mexpected ';' after expression\x1b[0m at \x1b[36msrc/file_"
        + std::to_string(i) + ".cpp\x1b[0m:" + std::to_string(i) + ":12 in \x1b[38;5;208mfunction\x1b[0m";
}

std::string progressLine(int i, bool coloured)
{
    std::string line;
    // Five frames of one bar, with a carriage return between them but none before the first. At
    // step 3 the bar has 45 marks, 15 spaces and 75%. The bar keeps its width and the percentage
    // only gains digits, so a later frame covers the earlier one completely.
    for (int step = 0; step <= 4; ++step) {
        const int filled = 15 * step;
        if (step)
            line += '\r';
        if (coloured)
            line += "\x1b[32m";
        line.append("[").append(std::size_t(filled), '#').append(std::size_t(60 - filled), ' ').append("]");
        if (coloured)
            line += "\x1b[0m";
        line.append(" ").append(std::to_string(25 * step)).append("% file_").append(std::to_string(i));
    }
    return line;
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
std::string chunkOf(std::string (*make)(int))
{
    std::string chunk;
    for (int i = 0; i < kLines; ++i)
        chunk += make(i) + "\r\n";
    return chunk;
}

// Split, fold and carry the pen, as the session does for every chunk.
void splitFoldScan(benchmark::State& state, const std::string& chunk)
{
    for (auto _ : state) {
        // A fresh pen and offset for each iteration, so that all of them do the same work.
        SGRStyle pen;
        std::size_t from = 0;
        std::size_t bytes = 0;
        while (const auto t = LineText::earliestLineTerminator(chunk, from)) {
            // The fold gets the pen as it stood at the start of the line; scanStyle then moves it
            // past the line. Swapping the two would hand the fold the style from the line's end.
            const std::string line = LineText::resolveCarriageReturns(
                std::string_view(chunk).substr(from, t->lo - from), pen);
            LineText::scanStyle(line, pen);
            bytes += line.size();
            from = t->hi;
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(pen);
    }
    // Seconds per line, shown with an SI prefix ("55n" is 55 ns).
    state.counters["per_line"] = benchmark::Counter(
        kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Counts the raw chunk, with its escapes and terminators, not the shorter folded lines summed
    // in bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}

void BM_Lines_Plain(benchmark::State& state)
{
    // Static because Google Benchmark may call the function several times while it settles the
    // iteration count; the chunk is built only once.
    static const std::string chunk = chunkOf(plainLine);
    splitFoldScan(state, chunk);
}
BENCHMARK(BM_Lines_Plain);

void BM_Lines_Coloured(benchmark::State& state)
{
    static const std::string chunk = chunkOf(colouredLine);
    splitFoldScan(state, chunk);
}
BENCHMARK(BM_Lines_Coloured);

void BM_Lines_ProgressPlain(benchmark::State& state)
{
    static const std::string chunk = chunkOf([](int i) { return progressLine(i, false); });
    splitFoldScan(state, chunk);
}
BENCHMARK(BM_Lines_ProgressPlain);

void BM_Lines_ProgressColoured(benchmark::State& state)
{
    static const std::string chunk = chunkOf([](int i) { return progressLine(i, true); });
    splitFoldScan(state, chunk);
}
BENCHMARK(BM_Lines_ProgressColoured);

// The live line at its bound: each chunk keeps the last 256000 bytes.
void keepTailOf(benchmark::State& state, std::string_view unit)
{
    // Must end up longer than the 256000 bytes kept, or there would be nothing to cut. The 29-byte
    // ASCII unit, for example, stops at 300005 bytes.
    std::string text;
    while (text.size() < 300000)
        text += unit;
    for (auto _ : state)
        benchmark::DoNotOptimize(LineText::keepTail(text, 256000));
    // The rate is per byte kept, not per byte of the input.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 256000));
}

void BM_KeepTail_Ascii(benchmark::State& state)
{
    keepTailOf(state, "downloading chunk 42 of 1000 ");
}
BENCHMARK(BM_KeepTail_Ascii);

void BM_KeepTail_Mixed(benchmark::State& state)
{
    // The emoji with its skin tone and the e with its combining accent are single characters made
    // of several code points; the spaces and "ok" put ASCII runs between them.
    keepTailOf(state, "\u4E2D\u6587 \U0001F44D\U0001F3FD e\u0301 ok ");
}
BENCHMARK(BM_KeepTail_Mixed);

// No two ASCII bytes in a row: the walk has to start from the front.
void BM_KeepTail_CJKOnly(benchmark::State& state)
{
    // 12 bytes in UTF-8, so the text is exactly 300000 bytes. Its last 256000 would start at byte
    // 44000, which is inside a three-byte character.
    keepTailOf(state, "\u4E2D\u6587\u6587\u672C");
}
BENCHMARK(BM_KeepTail_CJKOnly);

void BM_TruncateLine(benchmark::State& state)
{
    // 870 copies of the 23-byte unit make 20010 bytes, well over the limit of 16384.
    std::string line;
    while (line.size() < 20000)
        line += "\u4E2D\u6587 \U0001F44D\U0001F3FD e\u0301 ok ";
    for (auto _ : state)
        benchmark::DoNotOptimize(LineText::truncateLine(line, 16384));
}
BENCHMARK(BM_TruncateLine);

} // namespace

namespace {

// The parts alone, on one coloured line.
void BM_ScanStyle_Coloured(benchmark::State& state)
{
    const std::string line = colouredLine(7);
    for (auto _ : state) {
        SGRStyle pen;
        LineText::scanStyle(line, pen);
        benchmark::DoNotOptimize(pen);
    }
}
BENCHMARK(BM_ScanStyle_Coloured);

void BM_Resolve_NoCR(benchmark::State& state)
{
    // Holds no carriage return, so this is the cost of a line that needs no folding.
    const std::string line = colouredLine(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(LineText::resolveCarriageReturns(line));
}
BENCHMARK(BM_Resolve_NoCR);

void BM_Terminator_Line(benchmark::State& state)
{
    // The terminator stands at the very end, behind all the text and escapes.
    const std::string line = colouredLine(7) + "\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(LineText::earliestLineTerminator(line));
}
BENCHMARK(BM_Terminator_Line);

} // namespace
