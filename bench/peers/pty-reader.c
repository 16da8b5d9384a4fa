/* The physical limit of a pseudo-terminal here: `cat FILE` on a raw-mode
 * pseudo-terminal whose master is read in 16 KiB reads and thrown away, as a
 * terminal with no work to do would read it. Timed from the first chunk to the
 * end of output. Prints MB/s, then the bytes and seconds.
 * Built by bench/output-road.sh: cc -O2 pty-reader.c -lutil */
#include <errno.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { kChunk = 16384 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    /* Raw from the start, as the session's `stty raw -echo` makes it: the
     * line discipline passes the bytes through untouched. */
    struct termios raw;
    cfmakeraw(&raw);
    struct winsize size = {24, 80, 0, 0};
    int master = -1;
    pid_t pid = forkpty(&master, NULL, &raw, &size);
    if (pid < 0) {
        perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        execlp("cat", "cat", argv[1], (char*)NULL);
        _exit(127);
    }

    static char buffer[kChunk];
    long long total = 0;
    double started = 0;
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; /* EIO once cat has gone: the end of output */
        if (total == 0)
            started = now();
        total += n;
    }
    double seconds = now() - started;
    int status = 0;
    waitpid(pid, &status, 0);
    if (total == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "pty-reader: cat failed after %lld bytes\n", total);
        return 1;
    }
    printf("%.1f MB/s (%lld bytes in %.3f s)\n", (double)total / 1e6 / seconds, total, seconds);
    return 0;
}
