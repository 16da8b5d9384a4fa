#include "emulation/InlineRegion.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace vantile;

constexpr std::size_t kReadSize = 16384; // one read from the pseudo-terminal

// A build's status block redrawn in place, as spinners and progress displays
// write it: back to the top of the block, then each line erased and
// rewritten with colours. `wide` adds CJK and braille spinner frames.
std::string redrawStream(bool wide, std::size_t bytes)
{
    static constexpr std::string_view kAsciiFrames[] = {"|", "/", "-", "\\"};
    static constexpr std::string_view kBrailleFrames[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧"};
    std::string out = "$ make -j8\r\n\r\n\r\n\r\n";
    for (int i = 0; out.size() < bytes; ++i) {
        const int percent = i % 101;
        const std::string_view frame = wide ? kBrailleFrames[i % 8] : kAsciiFrames[i % 4];
        out += "\033[3A\r\033[K\033[1;32m";
        out += frame;
        out += "\033[0m Compiling ";
        out += wide ? "模块_" : "module_";
        out += std::to_string(i);
        out += "\r\n\033[K\033[36m[";
        out.append(static_cast<std::size_t>(percent / 2), '#');
        out.append(static_cast<std::size_t>(50 - percent / 2), ' ');
        out += "]\033[0m ";
        out += std::to_string(percent);
        out += "%\r\n\033[K\033[2m";
        out += std::to_string(i * 7);
        out += " files, ";
        out += wide ? "剩余 " : "eta ";
        out += std::to_string(100 - percent);
        out += "s\033[0m\r\n";
    }
    return out;
}

void processStream(benchmark::State& state, const std::string& stream)
{
    for (auto _ : state) {
        InlineRegion region(24, 80);
        for (std::size_t at = 0; at < stream.size(); at += kReadSize)
            benchmark::DoNotOptimize(region.process(std::string_view(stream).substr(at, kReadSize)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_ProcessRedraws(benchmark::State& state)
{
    static const std::string stream = redrawStream(false, 4 << 20);
    processStream(state, stream);
}
BENCHMARK(BM_ProcessRedraws)->Unit(benchmark::kMillisecond);

void BM_ProcessRedrawsWide(benchmark::State& state)
{
    static const std::string stream = redrawStream(true, 4 << 20);
    processStream(state, stream);
}
BENCHMARK(BM_ProcessRedrawsWide)->Unit(benchmark::kMillisecond);

// A completion menu of 24 coloured rows, some CJK; `emoji` adds characters
// of several scalars (a family, a flag, a letter with its mark) to each row.
std::string menuText(bool emoji)
{
    std::string text;
    for (int row = 0; row < 24; ++row) {
        if (row > 0)
            text += "\r\n";
        text += row % 3 == 0 ? "\033[7m" : "\033[0m";
        text += "\033[1;34mcandidate_" + std::to_string(row) + "\033[0m  \033[33m--option-";
        text += row % 4 == 0 ? "选项" : "value";
        if (emoji)
            text += " 👨‍👩‍👧 🇫🇷 e\u0301";
        text += "\033[0m  \033[2m(description of the entry number " + std::to_string(row) + ")\033[0m";
        text += "\033[44m  \033[0m";
    }
    return text;
}

// A full 80x24 region showing the menu.
InlineRegion& fullRegion()
{
    static InlineRegion region(24, 80);
    static const bool filled = [] {
        region.process(menuText(false));
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    return region;
}

// What the session does on the main thread at each flush: copy the rows
// under the region's lock, then turn them into row text.
void BM_SnapshotAndRenderRows(benchmark::State& state)
{
    InlineRegion& region = fullRegion();
    InlineRegion::Snapshot snapshot;
    for (auto _ : state) {
        region.snapshot(snapshot);
        benchmark::DoNotOptimize(InlineRegion::rawRows(snapshot, true));
    }
}
BENCHMARK(BM_SnapshotAndRenderRows)->Unit(benchmark::kMicrosecond);

void BM_RenderRows(benchmark::State& state)
{
    const InlineRegion::Snapshot snapshot = fullRegion().snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(InlineRegion::rawRows(snapshot, true));
}
BENCHMARK(BM_RenderRows)->Unit(benchmark::kMicrosecond);

// Heap and object bytes a region of 80x24 cells holds once the menu is
// drawn, per cell: what every in-place region costs while it lives. The
// last pass counts, once the first has warmed the tables of the process.
void regionMemory(benchmark::State& state, bool emoji)
{
    const std::string text = menuText(emoji);
    double perCell = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        {
            auto region = std::make_unique<InlineRegion>(24, 80);
            region->process(text);
            perCell = static_cast<double>(mallinfo2().uordblks - before) / (24.0 * 80.0);
            benchmark::DoNotOptimize(region.get());
        }
    }
    state.counters["bytes_per_cell"] = perCell;
}

void BM_RegionBytesPerCell(benchmark::State& state)
{
    regionMemory(state, false);
}
BENCHMARK(BM_RegionBytesPerCell)->Iterations(3);

void BM_RegionBytesPerCellWithClusters(benchmark::State& state)
{
    regionMemory(state, true);
}
BENCHMARK(BM_RegionBytesPerCellWithClusters)->Iterations(3);

// A frame taller than twice a 60-row screen, redrawn from the cursor home:
// after its rows have scrolled the screen off, the rest of it (59 lines of
// 80 cells, each its own 256-colour pen) waits for the next home, read by
// read. `resumed`: each read's look goes on where the last stopped, as the
// session does; else each read looks at the whole run again, twice (whether
// it reaches the home, whether it still may), as it did before.
void heldRun(benchmark::State& state, bool resumed)
{
    constexpr int kRows = 60;
    std::string run;
    for (int line = 0; line < kRows - 1; ++line) {
        for (int c = 0; c < 80; ++c)
            run += "\033[38;5;" + std::to_string((line + c) % 256) + ";48;5;" + std::to_string(c * 3 % 256) + "m"
                + char('!' + (line * 80 + c) % 94);
        run += "\r\n";
    }
    run += "\033[H";
    InlineRegion region(kRows, 100);
    region.setHoldsScreen(true);
    region.setStopsWhenScrolledOff(kRows);
    std::string scroll = "\033[H";
    for (int i = 0; i < 2 * kRows; ++i)
        scroll += "r\r\n";
    region.process(scroll);
    std::string rest;
    region.takeScrolledOff(rest);
    if (!region.plainRunToHome(run)) {
        state.SkipWithError("the run does not reach its home");
        return;
    }
    constexpr std::size_t kPtyRead = 4096;
    for (auto _ : state) {
        InlineRegion::PlainRunResume resume;
        for (std::size_t end = kPtyRead;; end += kPtyRead) {
            const std::string_view grown = std::string_view(run).substr(0, std::min(end, run.size()));
            if (resumed) {
                if (!region.findPlainRun(grown, &resume).unfinished)
                    break;
            } else if (!region.findPlainRun(grown).reachesHome && region.findPlainRun(grown).unfinished) {
                continue;
            } else {
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * run.size()));
}

void BM_HeldPlainRunResumed(benchmark::State& state)
{
    heldRun(state, true);
}
BENCHMARK(BM_HeldPlainRunResumed);

void BM_HeldPlainRunReadWhole(benchmark::State& state)
{
    heldRun(state, false);
}
BENCHMARK(BM_HeldPlainRunReadWhole);

} // namespace
