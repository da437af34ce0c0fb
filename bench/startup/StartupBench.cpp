// Start-up, whole process: from exec to the first window mapped on an X
// server of the benchmark's own (Xvfb), for Quillvane and for a bare Qt
// window, runs taken in turn; prints the medians and their ratio.
#include "PrivateXServer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double wallMs;
    double cpuMs;  // user and system time of the process until it was stopped
};

std::string besideMe(const char *name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return name;
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// In a child: what it says is not the benchmark's.
void silence()
{
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
}

// Runs `program` until its first top-level window is mapped.
Run timeStart(xcb_connection_t *x, const std::string &program)
{
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        silence();
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    double wallMs = -1;
    while (xcb_generic_event_t *event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) {
            wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {wallMs, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    PrivateXServer xvfb;
    if (!xvfb.start("1280x800x24")) {
        std::fprintf(stderr, "qvstartup-bench: Xvfb did not start\n");
        return 1;
    }
    const std::string &name = xvfb.display();
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    xcb_connection_t *x = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "qvstartup-bench: cannot reach Xvfb on %s\n", name.c_str());
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const std::string programs[2] = {besideMe("qvstartup-bare"), besideMe("quillvane")};
    std::vector<double> wall[2], cpu[2];
    timeStart(x, programs[0]);  // warms the file cache and the font cache
    timeStart(x, programs[1]);
    for (int i = 0; i < runs; ++i)
        for (int p = 0; p < 2; ++p) {
            const Run run = timeStart(x, programs[p]);
            if (run.wallMs < 0) {
                std::fprintf(stderr, "qvstartup-bench: %s mapped no window\n", programs[p].c_str());
                return 1;
            }
            wall[p].push_back(run.wallMs);
            cpu[p].push_back(run.cpuMs);
        }
    xcb_disconnect(x);

    std::printf("exec to window mapped on Xvfb, median of %d runs each\n", runs);
    const char *labels[2] = {"bare Qt window", "quillvane"};
    for (int p = 0; p < 2; ++p)
        std::printf("%-16s %7.1f ms wall  %7.1f ms processor\n", labels[p], median(wall[p]), median(cpu[p]));
    std::printf("ratio            %7.2fx (target <= 1.3x)\n", median(wall[1]) / median(wall[0]));
    return 0;
}
