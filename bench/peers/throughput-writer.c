/* The program bench/window-throughput.sh runs inside each terminal: it writes
 * one payload to its terminal and ends with a cursor-position query, so that
 * the time it reports runs until the terminal has read everything before the
 * query and answered it.
 *
 *   throughput-writer lines|dense|screen|wide MIB DIR
 *
 * While it waits for DIR/go it keeps the terminal's size in DIR/size ("COLS
 * ROWS", rewritten when the size changes: the script fits a window to a size
 * by it); it writes DIR/ready once, then, on DIR/go (the script samples the
 * terminal's CPU time in between), writes the payload, sends CSI 6n, waits
 * for the reply, writes "BYTES SECONDS COLSxROWS" to DIR/result and waits for
 * DIR/quit.
 *   lines:  short lines of 5 to 75 characters scrolling;
 *   dense:  80x24 frames, each after cursor home, every cell with its own
 *           256-colour foreground and background (no two cells of a frame
 *           share a pen, and the pens move on from frame to frame);
 *   screen: full screens of the terminal's size written again and again,
 *           every cell with its own 256-colour foreground and background,
 *           bold, italic and underline;
 *   wide:   lines of CJK characters, emoji and letters with combining marks.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static char buffer[1 << 16];
static size_t used;
static size_t total;

static void flush(void)
{
    size_t off = 0;
    while (off < used) {
        ssize_t n = write(1, buffer + off, used - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            exit(1);
        off += (size_t)n;
    }
    total += used;
    used = 0;
}

static void put(const char *text, size_t n)
{
    if (used + n > sizeof buffer)
        flush();
    memcpy(buffer + used, text, n);
    used += n;
}

static void puts_(const char *text)
{
    put(text, strlen(text));
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

static void path(char *out, size_t size, const char *dir, const char *name)
{
    snprintf(out, size, "%s/%s", dir, name);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: throughput-writer lines|dense|screen|wide MIB DIR\n");
        return 2;
    }
    const char *kind = argv[1];
    const size_t goal = (size_t)(atof(argv[2]) * 1024 * 1024);
    const char *dir = argv[3];
    char file[4096];


    struct termios saved, raw;
    tcgetattr(0, &saved);
    raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);

    path(file, sizeof file, dir, "ready");
    FILE *f = fopen(file, "w");
    if (f)
        fclose(f);
    path(file, sizeof file, dir, "go");
    struct winsize ws = {0};
    int shownCols = -1, shownRows = -1;
    while (access(file, F_OK) != 0) {
        ioctl(1, TIOCGWINSZ, &ws);
        if (ws.ws_col != shownCols || ws.ws_row != shownRows) {
            shownCols = ws.ws_col;
            shownRows = ws.ws_row;
            char sizeFile[4096], sizeTemp[4096];
            path(sizeFile, sizeof sizeFile, dir, "size");
            path(sizeTemp, sizeof sizeTemp, dir, "size.tmp");
            FILE* out = fopen(sizeTemp, "w");
            if (out) {
                fprintf(out, "%d %d\n", shownCols, shownRows);
                fclose(out);
                rename(sizeTemp, sizeFile);
            }
        }
        usleep(2000);
    }
    const int cols = ws.ws_col ? ws.ws_col : 80;
    const int rows = ws.ws_row ? ws.ws_row : 24;

    static const char *wide[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97", "\xf0\x9f\x98\x80",
                                 "e\xcc\x81", "a\xcc\x88", "o\xcc\x83\xcc\x81", "\xe6\xbc\xa2"};
    const double start = now();
    unsigned long n = 0;
    char piece[64];
    while (total + used < goal) {
        if (strcmp(kind, "lines") == 0) {
            const int length = 5 + (int)(n * 37 % 71);
            int k = snprintf(piece, sizeof piece, "%lu ", n);
            put(piece, (size_t)k);
            for (int i = k; i < length; ++i)
                put(&"abcdefghijklmnopqrstuvwxyz"[(n + (unsigned long)i) % 26], 1);
            put("\r\n", 2);
        } else if (strcmp(kind, "dense") == 0) {
            puts_("\x1b[H");
            for (int r = 0; r < 24; ++r) {
                for (int c = 0; c < 80; ++c) {
                    const unsigned long cell = (unsigned long)(r * 80 + c);
                    int k = snprintf(piece, sizeof piece, "\x1b[38;5;%lu;48;5;%lum%c", (cell + n) % 256,
                                     (cell / 256 * 29 + n * 7) % 256, (char)('!' + (cell + n) % 94));
                    put(piece, (size_t)k);
                }
                if (r < 23)
                    put("\r\n", 2);
            }
        } else if (strcmp(kind, "screen") == 0) {
            puts_("\x1b[H");
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    const unsigned long cell = n + (unsigned long)(r * cols + c);
                    int k = snprintf(piece, sizeof piece, "\x1b[0;1;3;4;38;5;%lu;48;5;%lum%c", cell % 256,
                                     (cell * 7 + 31) % 256, (char)('!' + cell % 94));
                    put(piece, (size_t)k);
                }
            }
        } else {
            const int count = 4 + (int)(n % (unsigned long)(cols / 2 - 4));
            for (int i = 0; i < count; ++i)
                puts_(wide[(n + (unsigned long)i) % 8]);
            put("\r\n", 2);
        }
        ++n;
    }
    puts_("\x1b[0m\x1b[6n");
    flush();
    /* The reply: ESC [ row ; col R. */
    char c;
    while (read(0, &c, 1) == 1 && c != 'R') {
    }
    const double seconds = now() - start;
    tcsetattr(0, TCSANOW, &saved);

    path(file, sizeof file, dir, "result.tmp");
    f = fopen(file, "w");
    if (!f)
        return 1;
    fprintf(f, "%zu %.6f %dx%d\n", total, seconds, cols, rows);
    fclose(f);
    char done[4096];
    path(done, sizeof done, dir, "result");
    rename(file, done);
    /* Stay until the script has read the terminal's CPU time: a terminal
     * started on this program ends with it. */
    path(file, sizeof file, dir, "quit");
    for (int i = 0; i < 30000 && access(file, F_OK) != 0; ++i)
        usleep(2000);
    return 0;
}
