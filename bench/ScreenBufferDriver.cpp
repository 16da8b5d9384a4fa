// The alternate-screen grid alone, for bench/alt-screen.sh: writes the
// benchmark streams, feeds a file to a grid in 16 KiB reads and prints MB/s
// (as bench/peers/vterm-screen.c does for libvterm), and measures the heap
// a grid takes per cell.
//
//   screen_buffer_driver generate dense|scroll COLS ROWS BYTES FILE
//   screen_buffer_driver run FILE COLS ROWS
//   screen_buffer_driver memory COLS ROWS

#include "ScreenBufferStreams.h"

#include "emulation/ScreenBuffer.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace vantile;

namespace {

constexpr std::size_t kReadSize = std::size_t{16} * 1024;
constexpr int kScrollback = 500;

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: screen_buffer_driver generate dense|scroll COLS ROWS BYTES FILE\n"
                 "       screen_buffer_driver run FILE COLS ROWS\n"
                 "       screen_buffer_driver memory COLS ROWS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 7) {
        const int cols = std::atoi(argv[3]);
        const int rows = std::atoi(argv[4]);
        const auto bytes = static_cast<std::size_t>(std::atoll(argv[5]));
        const std::string kind = argv[2];
        const std::string stream = kind == "dense" ? bench::denseStream(cols, rows, bytes) : bench::scrollStream(bytes);
        std::ofstream(argv[6], std::ios::binary).write(stream.data(), static_cast<std::streamsize>(stream.size()));
        return 0;
    }
    if (command == "run" && argc == 5) {
        std::ifstream file(argv[2], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        ScreenBuffer buffer(std::atoi(argv[4]), std::atoi(argv[3]), "Mono", 12, kScrollback);
        for (std::size_t offset = 0; offset < bytes.size(); offset += kReadSize)
            buffer.processOutput(std::string_view(bytes).substr(offset, kReadSize));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.1f MB/s (%zu bytes in %.3f s)\n", static_cast<double>(bytes.size()) / 1e6 / seconds,
                    bytes.size(), seconds);
        return 0;
    }
    if (command == "memory" && argc == 4) {
        const int cols = std::atoi(argv[2]);
        const int rows = std::atoi(argv[3]);
        // A grid and a full scrollback of plain text in the default pen.
        const std::size_t before = heapInUse();
        auto buffer = std::make_unique<ScreenBuffer>(rows, cols, "Mono", 12, kScrollback);
        std::string line(static_cast<std::size_t>(cols), 'x');
        for (int i = 0; i < kScrollback + rows; ++i)
            buffer->processOutput(line + "\r\n");
        const std::size_t bytes = heapInUse() - before;
        const auto cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows + kScrollback);
        std::printf("%dx%d grid with %d scrollback rows: %zu heap bytes, %.2f per cell (%zu in a cell)\n", cols, rows,
                    kScrollback, bytes, static_cast<double>(bytes) / static_cast<double>(cells), sizeof(ScreenCell));
        return 0;
    }
    return usage();
}
