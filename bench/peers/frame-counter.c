/* Frames as the X server shows them: for each window given, counts the
 * pictures that differ from the one before, per region of a COLSxROWS grid
 * laid over the window (a pane each, say 2x2 for four panes).
 *   frame-counter SECONDS COLSxROWS WINDOW...
 * It listens for the windows' damage (XDamage), waits until a window has
 * been quiet for a millisecond (so the parts of one repaint count once),
 * grabs the whole picture (XShm) and compares each region with its last
 * grab. Prints "WINDOW_INDEX REGION_INDEX CHANGES" per region, then
 * "WINDOW_INDEX window CHANGES" (grabs where any region changed), counted
 * over SECONDS from the start.
 * Built by the window benchmarks: cc -O2 frame-counter.c -lX11 -lXext -lXdamage */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

typedef struct {
    Window window;
    int width, height;
    Damage damage;
    XImage* image;
    XShmSegmentInfo shm;
    unsigned char* last; /* the previous grab */
    int hasLast;
    double damagedAt; /* the latest damage not yet grabbed; 0 when none */
    long* regionChanges;
    long windowChanges;
} Target;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int ignoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SECONDS COLSxROWS WINDOW...\n", argv[0]);
        return 2;
    }
    const double seconds = atof(argv[1]);
    int cols = 1, rows = 1;
    if (sscanf(argv[2], "%dx%d", &cols, &rows) != 2 || cols < 1 || rows < 1) {
        fprintf(stderr, "frame-counter: bad grid %s\n", argv[2]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    int damageEvent, damageError;
    if (!display || !XShmQueryExtension(display) || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "frame-counter: no display with MIT-SHM and DAMAGE\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const int count = argc - 3;
    Target* targets = calloc((size_t)count, sizeof(Target));
    for (int i = 0; i < count; ++i) {
        Target* t = &targets[i];
        t->window = (Window)strtoul(argv[3 + i], NULL, 0);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, t->window, &attributes)) {
            fprintf(stderr, "frame-counter: no window %s\n", argv[3 + i]);
            return 1;
        }
        t->width = attributes.width;
        t->height = attributes.height;
        t->image = XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, NULL, &t->shm,
                                   (unsigned)t->width, (unsigned)t->height);
        const size_t bytes = (size_t)t->image->bytes_per_line * (size_t)t->height;
        t->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        t->shm.shmaddr = t->image->data = shmat(t->shm.shmid, NULL, 0);
        t->shm.readOnly = False;
        XShmAttach(display, &t->shm);
        t->last = malloc(bytes);
        t->regionChanges = calloc((size_t)(cols * rows), sizeof(long));
        t->damage = XDamageCreate(display, t->window, XDamageReportNonEmpty);
        XShmGetImage(display, t->window, t->image, 0, 0, AllPlanes);
        memcpy(t->last, t->image->data, bytes);
        t->hasLast = 1;
    }
    XSync(display, False);

    const double start = now();
    const double end = start + seconds * 1e3;
    const int fd = ConnectionNumber(display);
    for (;;) {
        const double at = now();
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const XDamageNotifyEvent* notify = (const XDamageNotifyEvent*)&event;
            for (int i = 0; i < count; ++i)
                if (targets[i].damage == notify->damage) {
                    XDamageSubtract(display, notify->damage, None, None);
                    targets[i].damagedAt = at;
                }
        }
        if (at >= end)
            break;
        int waiting = 0;
        for (int i = 0; i < count; ++i) {
            Target* t = &targets[i];
            if (t->damagedAt == 0)
                continue;
            if (at - t->damagedAt < 1.0) {
                waiting = 1;
                continue;
            }
            t->damagedAt = 0;
            XShmGetImage(display, t->window, t->image, 0, 0, AllPlanes);
            const int stride = t->image->bytes_per_line;
            const int pixel = t->image->bits_per_pixel / 8;
            int any = 0;
            for (int ry = 0; ry < rows; ++ry)
                for (int rx = 0; rx < cols; ++rx) {
                    const int x0 = t->width * rx / cols, x1 = t->width * (rx + 1) / cols;
                    const int y0 = t->height * ry / rows, y1 = t->height * (ry + 1) / rows;
                    int changed = !t->hasLast;
                    for (int y = y0; y < y1 && !changed; ++y) {
                        const size_t offset = (size_t)y * (size_t)stride + (size_t)(x0 * pixel);
                        changed = memcmp(t->image->data + offset, t->last + offset, (size_t)((x1 - x0) * pixel)) != 0;
                    }
                    if (changed && t->hasLast) {
                        ++t->regionChanges[ry * cols + rx];
                        any = 1;
                    }
                }
            t->windowChanges += any;
            memcpy(t->last, t->image->data, (size_t)stride * (size_t)t->height);
            t->hasLast = 1;
        }
        XFlush(display);
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, waiting ? 1 : 20);
    }
    for (int i = 0; i < count; ++i) {
        for (int r = 0; r < cols * rows; ++r)
            printf("%d %d %ld\n", i, r, targets[i].regionChanges[r]);
        printf("%d window %ld\n", i, targets[i].windowChanges);
    }
    XCloseDisplay(display);
    return 0;
}
