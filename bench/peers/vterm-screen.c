/* Benchmark peer: libvterm's screen layer fed a recorded byte stream in
 * 16 KiB chunks, as a terminal would feed it, keeping the lines that scroll
 * off in a history (1000 lines by default, like a pane's default cap).
 * Prints MB/s.
 * Built by bench/output-road.sh and bench/alt-screen.sh:
 *   cc -O2 vterm-screen.c -lvterm
 * Usage: vterm-screen FILE [COLS ROWS [HISTORY]] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vterm.h>

enum { kDefaultHistory = 1000, kChunk = 16384 };

struct History {
    int cols;
    int size;
    int next;
    VTermScreenCell* rows;
};

static int pushLine(int cols, const VTermScreenCell* cells, void* user)
{
    struct History* history = user;
    if (history->size == 0)
        return 1;
    int keep = cols < history->cols ? cols : history->cols;
    memcpy(history->rows + (size_t)history->next * (size_t)history->cols, cells,
           sizeof(VTermScreenCell) * (size_t)keep);
    history->next = (history->next + 1) % history->size;
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [COLS ROWS [HISTORY]]\n", argv[0]);
        return 2;
    }
    int cols = argc > 3 ? atoi(argv[2]) : 80;
    int rows = argc > 3 ? atoi(argv[3]) : 24;
    int lines = argc > 4 ? atoi(argv[4]) : kDefaultHistory;
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* bytes = malloc((size_t)size);
    if (!bytes || fread(bytes, 1, (size_t)size, file) != (size_t)size) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    fclose(file);

    struct History history = {cols, lines, 0, calloc((size_t)(lines > 0 ? lines : 1) * (size_t)cols, sizeof(VTermScreenCell))};
    VTermScreenCallbacks callbacks;
    memset(&callbacks, 0, sizeof callbacks);
    callbacks.sb_pushline = pushLine;

    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    VTerm* vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, &history);
    vterm_screen_reset(screen, 1);
    for (long offset = 0; offset < size; offset += kChunk) {
        long length = size - offset < kChunk ? size - offset : kChunk;
        vterm_input_write(vt, bytes + offset, (size_t)length);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    printf("%.1f MB/s (%ld bytes in %.3f s)\n", (double)size / 1e6 / seconds, size, seconds);
    vterm_free(vt);
    free(history.rows);
    free(bytes);
    return 0;
}
