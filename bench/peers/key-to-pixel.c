/* Keypress to pixel: for each X window given, round by round, raise and focus
 * it, send one key with XTest and poll the window's picture (XShm) until it
 * changes; then a BackSpace takes the character away again, so the line stays
 * where it was. A first, unrecorded key in each window finds the band of rows
 * where typing shows; later polls read only that band, so a large window
 * costs the X server little per poll.
 *   key-to-pixel ROUNDS WINDOW...
 * Prints one line per sample, "WINDOW_INDEX MILLISECONDS", and "WINDOW_INDEX
 * timeout" when nothing changed within two seconds.
 * Built by bench/window-latency.sh: cc -O2 key-to-pixel.c -lX11 -lXext -lXtst */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    XImage* image;
    XShmSegmentInfo shm;
} Grab;

typedef struct {
    Window window;
    int width, height;
    Visual* visual;
    int depth;
    int bandTop, bandHeight; /* rows polled; the whole window until calibrated */
    Grab baseline, current;
} Target;

static Display* display;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleepMs(double ms)
{
    struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
    nanosleep(&t, NULL);
}

static void grabFree(Grab* grab)
{
    if (!grab->image)
        return;
    XShmDetach(display, &grab->shm);
    XDestroyImage(grab->image);
    shmdt(grab->shm.shmaddr);
    shmctl(grab->shm.shmid, IPC_RMID, NULL);
    grab->image = NULL;
}

static void grabMake(Grab* grab, const Target* target, int height)
{
    grabFree(grab);
    const int width = target->width;
    grab->image = XShmCreateImage(display, target->visual, (unsigned)target->depth, ZPixmap, NULL, &grab->shm, (unsigned)width, (unsigned)height);
    grab->shm.shmid = shmget(IPC_PRIVATE, (size_t)grab->image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    grab->shm.shmaddr = grab->image->data = shmat(grab->shm.shmid, NULL, 0);
    grab->shm.readOnly = False;
    XShmAttach(display, &grab->shm);
}

static void grabTake(const Target* target, Grab* grab)
{
    XShmGetImage(display, target->window, grab->image, 0, target->bandTop, AllPlanes);
}

static size_t grabBytes(const Grab* grab)
{
    return (size_t)grab->image->bytes_per_line * (size_t)grab->image->height;
}

static int grabDiffers(const Grab* a, const Grab* b)
{
    return memcmp(a->image->data, b->image->data, grabBytes(a)) != 0;
}

static void setBand(Target* target, int top, int height)
{
    target->bandTop = top;
    target->bandHeight = height;
    grabMake(&target->baseline, target, height);
    grabMake(&target->current, target, height);
}

static void focus(const Target* target)
{
    XRaiseWindow(display, target->window);
    XSetInputFocus(display, target->window, RevertToParent, CurrentTime);
    XSync(display, False);
}

static void pressKey(KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

/* A picture that holds still for 40 ms (a late repaint of an earlier key or
 * of the raise is over). */
static void takeStableBaseline(Target* target)
{
    for (int attempt = 0; attempt < 25; ++attempt) {
        grabTake(target, &target->baseline);
        sleepMs(40);
        grabTake(target, &target->current);
        if (!grabDiffers(&target->baseline, &target->current))
            return;
    }
}

/* With KEY_TO_PIXEL_DUMP=PREFIX, the baseline and the first changed picture
 * of each sample go to PREFIX-before.ppm and PREFIX-after.ppm (the last
 * sample's stay): a look at what changed. */
static void dump(const Grab* grab, const char* suffix)
{
    const char* prefix = getenv("KEY_TO_PIXEL_DUMP");
    if (!prefix)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s-%s.ppm", prefix, suffix);
    FILE* file = fopen(path, "wb");
    if (!file)
        return;
    const XImage* image = grab->image;
    fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel((XImage*)image, x, y);
            const unsigned char rgb[3] = {(unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8),
                                          (unsigned char)pixel};
            fwrite(rgb, 1, 3, file);
        }
    fclose(file);
}

/* Milliseconds from the key to the first changed picture, or -1. */
static double keyToChange(Target* target, KeySym symbol, double timeoutMs)
{
    const double start = now();
    pressKey(symbol);
    for (;;) {
        grabTake(target, &target->current);
        const double elapsed = now() - start;
        if (grabDiffers(&target->baseline, &target->current)) {
            if (symbol != XK_BackSpace) {
                dump(&target->baseline, "before");
                dump(&target->current, "after");
            }
            return elapsed;
        }
        if (elapsed > timeoutMs)
            return -1;
        sleepMs(0.25);
    }
}

/* The rows that differ between the baseline and the current grab. */
static int changedRows(const Target* target, int* first, int* last)
{
    const Grab* a = &target->baseline;
    const Grab* b = &target->current;
    const int stride = a->image->bytes_per_line;
    *first = -1;
    for (int y = 0; y < a->image->height; ++y) {
        if (memcmp(a->image->data + (size_t)y * (size_t)stride, b->image->data + (size_t)y * (size_t)stride,
                   (size_t)stride) != 0) {
            if (*first < 0)
                *first = y;
            *last = y;
        }
    }
    return *first >= 0;
}

/* One key measured; then BackSpace, waited for, so the line stays short. */
static double sample(Target* target)
{
    focus(target);
    sleepMs(120);
    takeStableBaseline(target);
    const double ms = keyToChange(target, XK_x, 2000);
    sleepMs(30);
    takeStableBaseline(target);
    keyToChange(target, XK_BackSpace, 1000);
    return ms;
}

static void calibrate(Target* target)
{
    setBand(target, 0, target->height);
    focus(target);
    sleepMs(300);
    takeStableBaseline(target);
    if (keyToChange(target, XK_x, 3000) < 0) {
        fprintf(stderr, "key-to-pixel: window 0x%lx did not change after a key\n", target->window);
        return;
    }
    sleepMs(200); /* the whole change, not its first part */
    grabTake(target, &target->current);
    int first = 0, last = 0;
    const int found = changedRows(target, &first, &last);
    takeStableBaseline(target);
    keyToChange(target, XK_BackSpace, 1000);
    sleepMs(200);
    if (!found)
        return;
    /* A few lines around the change: a wrap or a taller glyph stays inside. */
    const int margin = 48;
    const int top = first - margin < 0 ? 0 : first - margin;
    const int bottom = last + margin >= target->height ? target->height - 1 : last + margin;
    setBand(target, top, bottom - top + 1);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s ROUNDS WINDOW...\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const int count = argc - 2;
    display = XOpenDisplay(NULL);
    if (!display || !XShmQueryExtension(display)) {
        fprintf(stderr, "key-to-pixel: no display with MIT-SHM\n");
        return 1;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fprintf(stderr, "key-to-pixel: no XTest\n");
        return 1;
    }
    Target* targets = calloc((size_t)count, sizeof(Target));
    for (int i = 0; i < count; ++i) {
        targets[i].window = (Window)strtoul(argv[2 + i], NULL, 0);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, targets[i].window, &attributes)) {
            fprintf(stderr, "key-to-pixel: no window %s\n", argv[2 + i]);
            return 1;
        }
        targets[i].width = attributes.width;
        targets[i].height = attributes.height;
        targets[i].visual = attributes.visual;
        targets[i].depth = attributes.depth;
        calibrate(&targets[i]);
    }
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < count; ++i) {
            const double ms = sample(&targets[i]);
            if (ms < 0)
                printf("%d timeout\n", i);
            else
                printf("%d %.2f\n", i, ms);
            fflush(stdout);
        }
    }
    for (int i = 0; i < count; ++i) {
        grabFree(&targets[i].baseline);
        grabFree(&targets[i].current);
    }
    free(targets);
    XCloseDisplay(display);
    return 0;
}
