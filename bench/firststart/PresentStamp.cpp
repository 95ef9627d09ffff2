// Preloaded into the game (LD_PRELOAD) to see a session as a player's machine does: every
// frame that reaches the screen (or the offscreen surface) is stamped with the time, the time
// spent asleep in SDL_Delay since the frame before, the main thread's processor time (which a
// machine busy with other work does not stretch) and the resident memory, and the stamps are
// written to $VORLIX_STAMP_FILE when the game ends. Nothing of the game is changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
struct SDL_Renderer;
struct SDL_Window;
struct SDL_Rect;
}

namespace {

constexpr int MAX_STAMPS = 1 << 16;

struct Stamp {
    int64_t ns;       // when the frame was shown
    int64_t sleptNs;  // asleep in SDL_Delay since the frame before
    int64_t cpuNs;    // the presenting thread's processor time
    long rssKb;
};

Stamp stamps[MAX_STAMPS];
int stampCount;
int64_t slept;

int64_t Now(clockid_t clock = CLOCK_MONOTONIC) {
    struct timespec t;
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// statm's second field: resident pages. Read with plain system calls, so that stamping a frame
// allocates nothing in the game's heap.
long ResidentKb() {
    static int fd = -1;
    if (fd < 0) {
        fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    }
    char text[128];
    const ssize_t n = fd < 0 ? -1 : pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    const char* space = std::strchr(text, ' ');
    return space ? std::strtol(space + 1, nullptr, 10) * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

void Record() {
    if (stampCount < MAX_STAMPS) {
        stamps[stampCount].ns = Now();
        stamps[stampCount].sleptNs = slept;
        stamps[stampCount].cpuNs = Now(CLOCK_THREAD_CPUTIME_ID);
        stamps[stampCount].rssKb = ResidentKb();
        ++stampCount;
    }
    slept = 0;
}

// VmHWM: the most the process ever held resident.
long PeakKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (status && fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
        }
    }
    if (status) {
        std::fclose(status);
    }
    return kb;
}

__attribute__((destructor)) void Write() {
    const char* path = std::getenv("VORLIX_STAMP_FILE");
    FILE* out = path ? std::fopen(path, "w") : nullptr;
    if (!out) {
        return;
    }
    fprintf(out, "# hwm_kb %ld\n", PeakKb());
    // Monotonic milliseconds, as CLOCK_MONOTONIC gives them to the program that drives the run.
    fprintf(out, "# shown_ms work_ms slept_ms rss_kb cpu_ms\n");
    for (int i = 0; i < stampCount; ++i) {
        const int64_t interval = i == 0 ? 0 : stamps[i].ns - stamps[i - 1].ns;
        const int64_t cpu = i == 0 ? 0 : stamps[i].cpuNs - stamps[i - 1].cpuNs;
        std::fprintf(out, "%.3f %.3f %.3f %ld %.3f\n", static_cast<double>(stamps[i].ns) / 1e6,
                     static_cast<double>(interval - stamps[i].sleptNs) / 1e6,
                     static_cast<double>(stamps[i].sleptNs) / 1e6, stamps[i].rssKb,
                     static_cast<double>(cpu) / 1e6);
    }
    std::fclose(out);
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    Record();
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto real =
        Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    Record();
    return result;
}

void SDL_Delay(uint32_t ms) {
    static const auto real = Real<void (*)(uint32_t)>("SDL_Delay");
    const int64_t start = Now();
    real(ms);
    slept += Now() - start;
}

}  // extern "C"
