/*
 * Measures the throughput of the terminal's output path on fixed 16 KiB reads: the UTF-8 decoder
 * alone, the screen switch router alone, the two chained, and the normal screen's line model. Each
 * sample read is built once and then shared by the cases that use it. The benchmark functions keep
 * their decoder, router or model across iterations, so whatever state one read leaves behind meets
 * the start of the same read again. Rates are given in input bytes.
 */
#include "emulation/LineBatch.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/ScreenSwitchRouter.h"
#include "emulation/UTF8StreamDecoder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vantile;

constexpr std::size_t kReadSize = std::size_t{16} * 1024; // one read of the pseudo-terminal

// Fills a read, cutting the last unit wherever the read ends, as a real read does.
std::string fillRead(std::string_view unit)
{
    // The unit must not be empty, or the loop would never end. The 49-byte listing line is added
    // 335 times to reach 16415 bytes, then cut back to 16384.
    std::string out;
    while (out.size() < kReadSize)
        out += unit;
    out.resize(kReadSize);
    return out;
}

const std::string& asciiRead()
{
    // Built on the first call and kept for the whole run, so later cases get the same bytes by
    // reference.
    static const std::string text = fillRead("drwxr-xr-x  5 user staff   160 Jun 11 09:12 src\r\n");
    return text;
}

const std::string& cjkEmojiRead()
{
    // In UTF-8 the unit takes 52 bytes, so 315 of them fill 16380 and the last 4 hold one
    // ideograph and the first byte of the next. The read therefore ends inside a character.
    static const std::string text = fillRead(
        "\u4E2D\u6587\u6587\u672C\u3068\u65E5\u672C\u8A9E \U0001F600\U0001F44D\U0001F3FD \uD55C\uAD6D\uC5B4 ok\r\n");
    return text;
}

// Coloured compiler output and cursor moves: many escapes, no screen switches.
const std::string& escapeRead()
{
    static const std::string text = fillRead("\x1B[1m\x1B[31merror:\x1B[0m \x1B[1mmissing "
                                             "';'\x1B[0m\r\n\x1B[2K\x1B[?25l\x1B[38;5;208m42%\x1B[0m\x1B[?25h\r");
    return text;
}

// `ls --color` output: a colour for every short word, the reset after it.
const std::string& lsColourRead()
{
    static const std::string text = [] {
        static constexpr const char* kColours[] = {"01;34", "01;32", "01;36", "00;33", "01;31", "35"};
        static constexpr std::string_view kWords = "the quick brown fox jumps over the lazy dog 0123456789 PACK MY BOX";
        std::string read;
        // A fixed seed gives the same text on every run, which keeps results comparable.
        std::uint64_t state = 42;
        const auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // Drops the low bits, which repeat with short periods in a generator that wraps at a
            // power of two.
            return state >> 33;
        };
        while (read.size() < kReadSize) {
            const std::uint64_t words = 2 + next() % 7;
            for (std::uint64_t w = 0; w < words; ++w) {
                const std::uint64_t r = next();
                read.append("\x1B[").append(kColours[r % 6]).append("m");
                // One draw picks colour, start and length. The start is at most 57 and the length
                // at most 8, so the slice always fits in the 66 characters.
                read.append(kWords.substr((r >> 8) % (kWords.size() - 8), 2 + (r >> 4) % 7));
                read.append("\x1B[0m  ");
            }
            read.append("\r\n");
        }
        read.resize(kReadSize);
        return read;
    }();
    return text;
}

// Answers no to every question about screen state and drops the text, so the timings hold the
// router's own work. DoNotOptimize keeps the compiler from discarding the text pointer.
class NoOpTarget final : public ScreenSwitchTarget {
public:
    bool usesScreenBuffer() const override { return false; }
    bool hasInlineRegion() const override { return false; }
    void feedAltScreen(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
    void enterScreenBuffer() override {}
    void screenBufferExitAltScreen() override {}
    bool processInlineTUIOutput(std::string_view) override { return false; }
    void endInlineRegion() override {}
    void processNormalOutput(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

void decode(benchmark::State& state, const std::string& read)
{
    UTF8StreamDecoder decoder;
    std::string out;
    for (auto _ : state) {
        decoder.decode(read.data(), read.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(read.size()));
}

void route(benchmark::State& state, const std::string& read)
{
    ScreenSwitchRouter router;
    NoOpTarget target;
    for (auto _ : state)
        router.collectAndAppendOutput(read, target);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(read.size()));
}

// The read path as the session runs it: decode, then carry and route.
void road(benchmark::State& state, const std::string& read)
{
    UTF8StreamDecoder decoder;
    ScreenSwitchRouter router;
    NoOpTarget target;
    std::string out;
    for (auto _ : state) {
        // Routing is skipped for a read from which decode returns false.
        if (decoder.decode(read.data(), read.size(), out))
            router.collectAndAppendOutput(out, target);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(read.size()));
}

// The normal screen's line model alone, one read at a time into a batch
// that is cleared between reads as the session does.
void lineModel(benchmark::State& state, const std::string& read)
{
    NormalScreenModel model;
    model.setDetectsInPlace(true);
    LineBatch completed;
    std::vector<LiveLineEvent> events;
    for (auto _ : state) {
        completed.clear();
        // Sized before the model runs, at 16384 and 512, one for every 32 bytes of input.
        completed.reserve(read.size(), read.size() / 32);
        events.clear();
        model.process(read, completed, events);
        benchmark::DoNotOptimize(completed.byteSize());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(read.size()));
}

} // namespace

// The read argument is evaluated when the case runs, before its timed loop, so building a sample
// is never part of a measurement.
BENCHMARK_CAPTURE(decode, ascii, asciiRead());
BENCHMARK_CAPTURE(decode, cjkEmoji, cjkEmojiRead());
BENCHMARK_CAPTURE(decode, escapes, escapeRead());
BENCHMARK_CAPTURE(route, ascii, asciiRead());
BENCHMARK_CAPTURE(route, cjkEmoji, cjkEmojiRead());
BENCHMARK_CAPTURE(route, escapes, escapeRead());
BENCHMARK_CAPTURE(road, ascii, asciiRead());
BENCHMARK_CAPTURE(road, cjkEmoji, cjkEmojiRead());
BENCHMARK_CAPTURE(road, escapes, escapeRead());
BENCHMARK_CAPTURE(road, lsColour, lsColourRead());
BENCHMARK_CAPTURE(lineModel, ascii, asciiRead());
BENCHMARK_CAPTURE(lineModel, cjkEmoji, cjkEmojiRead());
BENCHMARK_CAPTURE(lineModel, lsColour, lsColourRead());
