#include "emulation/PendingLineEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vantile;

constexpr std::size_t kRead = 4096;
constexpr std::size_t kLiveLineBytes = 256000;

// Minified JavaScript: one line, no newline, now and then a colour.
std::string minifiedText(std::size_t bytes, bool coloured)
{
    static const char* const words[] = {"function(a,b){return a+b}", "var x=[1,2,3];", "if(n>0){n--;}",
                                        "\"string literal\",", "window.onload=init;"};
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        if (coloured && i % 7 == 0)
            text += i % 14 ? "\x1b[33m" : "\x1b[0m";
        text += words[i % 5];
    }
    text.resize(bytes);
    return text;
}

void reportCells(benchmark::State& state, const PendingLineEditor& editor)
{
    state.counters["bytes_per_cell"] = static_cast<double>(PendingLineEditor::cellSize());
    state.counters["cells"] = static_cast<double>(editor.cellCount());
}

// A whole 256000-byte line arriving in 4 KiB reads, each read followed by
// the rendering update the session makes.
void BM_LongLineInReads(benchmark::State& state)
{
    const std::string text = minifiedText(kLiveLineBytes, state.range(0) != 0);
    PendingLineEditor last;
    for (auto _ : state) {
        PendingLineEditor editor;
        editor.setWidth(120);
        editor.setRows(40);
        std::string rendering;
        for (std::size_t at = 0; at < text.size(); at += kRead) {
            editor.feed(std::string_view(text).substr(at, kRead));
            editor.updateRendering(rendering);
        }
        benchmark::DoNotOptimize(rendering.data());
        last = std::move(editor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    reportCells(state, last);
}
BENCHMARK(BM_LongLineInReads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The cost of 16 reads once the line already holds `range(0)` bytes: flat
// whether the line is empty, nearly full or at its bound (where each read
// drops the oldest rows).
void BM_ReadsIntoALineOf(benchmark::State& state)
{
    const auto before = static_cast<std::size_t>(state.range(0));
    const std::string text = minifiedText(before + 16 * kRead, true);
    PendingLineEditor last;
    for (auto _ : state) {
        PendingLineEditor editor;
        editor.setWidth(120);
        editor.setRows(40);
        std::string rendering;
        for (std::size_t at = 0; at < before; at += kRead) {
            editor.feed(std::string_view(text).substr(at, std::min(kRead, before - at)));
            editor.updateRendering(rendering);
        }
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = before; at < text.size(); at += kRead) {
            editor.feed(std::string_view(text).substr(at, kRead));
            editor.updateRendering(rendering);
        }
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rendering.data());
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        last = std::move(editor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 16 * kRead));
    reportCells(state, last);
}
BENCHMARK(BM_ReadsIntoALineOf)
    ->Arg(0)
    ->Arg(64000)
    ->Arg(192000)
    ->Arg(256000)
    ->Arg(512000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A line editor at work: a coloured prompt, typing echoed one key at a time,
// a word rubbed out, the cursor moved back and the rest redrawn with
// syntax colours, as zsh and fish do. One feed per key.
std::vector<std::string> promptSession()
{
    std::vector<std::string> feeds;
    const std::string prompt = "\x1b[1m\x1b[32muser@host\x1b[0m:\x1b[1m\x1b[34m~/src/project\x1b[0m$ ";
    const std::string command = "git commit -m \"fix the live line\" --amend";
    for (int round = 0; round < 20; ++round) {
        feeds.push_back("\r\x1b[K" + prompt);
        for (const char c : command) {
            feeds.emplace_back(1, c);
            if (c == ' ')
                feeds.push_back("\b\x1b[32m" + std::string(1, c) + "\x1b[0m");
        }
        for (int i = 0; i < 6; ++i)
            feeds.push_back("\b \b");
        feeds.push_back("\x1b[12D");
        feeds.push_back("\x1b[33m\"amended\"\x1b[0m\x1b[K --amend\x1b[8D");
        feeds.push_back("\x1b[1P");
        feeds.push_back("\x1b[1@x");
    }
    return feeds;
}

void BM_PromptEditing(benchmark::State& state)
{
    const std::vector<std::string> feeds = promptSession();
    std::size_t bytes = 0;
    for (const std::string& feed : feeds)
        bytes += feed.size();
    PendingLineEditor last;
    for (auto _ : state) {
        PendingLineEditor editor;
        editor.setWidth(100);
        editor.setRows(40);
        std::string rendering;
        for (const std::string& feed : feeds) {
            editor.feed(feed);
            editor.updateRendering(rendering);
        }
        benchmark::DoNotOptimize(rendering.data());
        last = std::move(editor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["feeds"] = static_cast<double>(feeds.size());
    reportCells(state, last);
}
BENCHMARK(BM_PromptEditing)->Unit(benchmark::kMicrosecond);

} // namespace
