#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The output streams the alternate-screen grid is timed on, shared by the
// Google Benchmark and the driver that bench/alt-screen.sh runs beside
// libvterm, so that both time the same bytes.
namespace vantile::bench {

// One full redraw as a TUI sends it: cursor home, then every cell with its
// own 256-colour foreground and background, bold, italic and underline.
inline std::string denseFrame(int cols, int rows, int frame)
{
    std::string out = "\x1b[H";
    char cell[48];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int n = r * cols + c + frame * 7;
            const int fg = n % 256;
            const int bg = (n * 31 + 17) % 256;
            const int length = std::snprintf(cell, sizeof cell, "\x1b[0;1;3;4;38;5;%d;48;5;%dm%c", fg, bg,
                                             static_cast<char>('!' + n % 94));
            out.append(cell, static_cast<std::size_t>(length));
        }
    }
    return out;
}

// Frames until the stream holds at least `bytes`.
inline std::string denseStream(int cols, int rows, std::size_t bytes)
{
    std::string out;
    for (int frame = 0; out.size() < bytes; ++frame)
        out += denseFrame(cols, rows, frame);
    return out;
}

// Plain lines of 5 to 75 characters ending in CR LF, as `cat` of a log.
inline std::string scrollStream(std::size_t bytes)
{
    static constexpr char kAlphabet[] = "the quick brown fox jumps over the lazy dog 0123456789 "
                                        "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS -_./:=+,;()[]{}";
    constexpr std::size_t kAlphabetSize = sizeof kAlphabet - 1;
    std::string out;
    std::uint64_t state = 42;
    while (out.size() < bytes) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t length = 5 + (state >> 33) % 71;
        const std::size_t start = (state >> 17) % kAlphabetSize;
        for (std::size_t i = 0; i < length; ++i)
            out += kAlphabet[(start + i) % kAlphabetSize];
        out += "\r\n";
    }
    return out;
}

} // namespace vantile::bench
