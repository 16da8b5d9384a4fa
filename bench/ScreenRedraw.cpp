// A full-screen program for bench/frames.sh: on the alternate screen, redraws
// every cell in colour 60 times a second for a given number of seconds.
//   screen_redraw [seconds]

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Paints the whole terminal with shifting characters and colours until the time is up, then
// restores the cursor and the normal screen. Each frame is built in one string and flushed at
// once, and the size is read only at the start.
int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    winsize size{};
    // Output that is not a terminal, or one reporting no columns, is drawn as 24 by 80.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        size = winsize{24, 80, 0, 0};
    std::fputs("\x1b[?1049h\x1b[?25l", stdout);
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (int frame = 0;; ++frame) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        std::string out = "\x1b[H";
        for (int row = 0; row < size.ws_row; ++row) {
            out += "\x1b[" + std::to_string(row + 1) + ";1H";
            for (int col = 0; col < size.ws_col; col += 8) {
                out += "\x1b[38;5;" + std::to_string((frame + row + col) % 216 + 16) + "m";
                // Cells share a colour in groups of eight, and the last group is cut at the edge:
                // 20 columns give 8, 8 and 4.
                for (int i = 0; i < 8 && col + i < size.ws_col; ++i)
                    out.push_back(char('!' + (frame + row * 7 + col + i) % 90));
            }
        }
        out += "\x1b[0m";
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        // Deadlines build on the previous deadline, so drawing time does not add up as drift.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    std::fputs("\x1b[?25h\x1b[?1049l", stdout);
    return 0;
}
