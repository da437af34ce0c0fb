// Start-up, whole process: from exec to the first window mapped on an X
// server of the benchmark's own (Xvfb), for Quillvane and for a bare Qt
// window, runs taken in turn; prints the medians and their ratio. The
// programs run on a session bus of the benchmark's own, as on a desktop, or
// with --no-session-bus without one (where Qt has one looked up). With
// --against PROGRAM (once or more) other builds of Quillvane take their turns
// beside them, so that trees are compared in the same rounds.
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
    double mappedMs = -1;
    double drawnMs = -1;  // until the window's middle shows what the program drew
    double cpuMs = 0;     // user and system time of the process until it was stopped
};

std::string ownPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

std::string besideMe(const char *name)
{
    const std::string path = ownPath();
    return path.substr(0, path.rfind('/') + 1) + name;
}

// In a child: what it says is not the benchmark's.
void silence()
{
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
}

// The root window's colour, which no program here draws: until a program
// draws, its window shows the root (Qt's windows have no background of their
// own).
constexpr uint32_t RootColour = 0xFF00FF;

// A few pixels from the middle of `window`, as the screen shows them.
std::string middlePixels(xcb_connection_t *x, xcb_window_t window, const xcb_get_geometry_reply_t &size)
{
    const int side = 8;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(size.width / 2 - side / 2),
                      static_cast<int16_t>(size.height / 2 - side / 2), side, side, ~0u),
        nullptr);
    if (!image)
        return {};
    std::string pixels(reinterpret_cast<const char *>(xcb_get_image_data(image)),
                       static_cast<size_t>(xcb_get_image_data_length(image)));
    free(image);
    return pixels;
}

// Whether every pixel read (32 bits each on a 24-bit screen) is the root's.
bool showsTheRoot(const std::string &pixels)
{
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        uint32_t pixel = 0;
        for (int b = 0; b < 3; ++b)
            pixel |= static_cast<uint32_t>(static_cast<unsigned char>(pixels[i + b])) << (8 * b);
        if (pixel != RootColour)
            return false;
    }
    return true;
}

// Runs `program` until its first top-level window is mapped and then shows
// something other than the root window's colour. The colour is known before
// the map, so a program that draws at once is not missed.
Run timeStart(xcb_connection_t *x, const std::string &program)
{
    const Clock::time_point start = Clock::now();
    const auto since = [start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    const pid_t child = fork();
    if (child == 0) {
        silence();
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    Run run;
    xcb_window_t window = XCB_NONE;
    while (xcb_generic_event_t *event = xcb_wait_for_event(x)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            run.mappedMs = since();
            window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
        }
        free(event);
        if (window != XCB_NONE)
            break;
    }
    if (xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr)) {
        while (since() < 10000) {
            const std::string now = middlePixels(x, window, *size);
            if (now.empty())
                break;
            if (!showsTheRoot(now)) {
                run.drawnMs = since();
                break;
            }
            usleep(250);
        }
        free(size);
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    while (xcb_generic_event_t *event = xcb_poll_for_event(x))  // the window's unmapping and the like
        free(event);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string OnOwnBus = "--on-own-session-bus";
    bool sessionBus = true, onOwnBus = false;
    int runs = 9;
    std::vector<std::string> programs = {besideMe("qvstartup-bare"), besideMe("quillvane")};
    std::vector<std::string> labels = {"bare Qt window", "quillvane"};
    std::string command = argv[0]; // printed with the figures, to run again
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != OnOwnBus)
            command += " " + arg;
        if (arg == "--no-session-bus") {
            sessionBus = false;
        } else if (arg == OnOwnBus) {
            onOwnBus = true;
        } else if (arg == "--against" && i + 1 < argc) {
            // Other builds of the program, run in turn with this one.
            programs.insert(programs.end() - 1, argv[++i]);
            labels.insert(labels.end() - 1, "against " + std::to_string(labels.size() - 1));
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    if (sessionBus && !onOwnBus) {
        // Again, under a session bus that ends with it.
        std::vector<std::string> args = {"dbus-run-session", "--", ownPath()};
        args.insert(args.end(), argv + 1, argv + argc);
        args.push_back(OnOwnBus);
        std::vector<char *> line;
        for (std::string &a : args)
            line.push_back(a.data());
        line.push_back(nullptr);
        execvp(line[0], line.data());
        std::fprintf(stderr, "qvstartup-bench: cannot run dbus-run-session (package dbus)\n");
        return 1;
    }
    if (!sessionBus)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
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
    xcb_change_window_attributes(x, root, XCB_CW_BACK_PIXEL, &RootColour);
    xcb_clear_area(x, 0, root, 0, 0, 0, 0);
    xcb_flush(x);

    const size_t count = programs.size();
    std::vector<std::vector<double>> mapped(count), drawn(count), cpu(count);
    for (const std::string &program : programs)  // warms the file cache and the font cache
        timeStart(x, program);
    for (int i = 0; i < runs; ++i)
        for (size_t turn = 0; turn < count; ++turn) {
            // Every other run backwards, so that no program always follows the same one.
            const size_t p = i % 2 ? count - 1 - turn : turn;
            const Run run = timeStart(x, programs[p]);
            if (run.mappedMs < 0 || run.drawnMs < 0) {
                std::fprintf(stderr, "qvstartup-bench: %s %s\n", programs[p].c_str(),
                             run.mappedMs < 0 ? "mapped no window" : "drew nothing in its window");
                return 1;
            }
            mapped[p].push_back(run.mappedMs);
            drawn[p].push_back(run.drawnMs);
            cpu[p].push_back(run.cpuMs);
        }
    xcb_disconnect(x);

    std::printf("exec to window mapped on Xvfb, and to its first picture on the screen; %s;\n"
                "median of %d runs each; processor time until the picture\n",
                sessionBus ? "on a session bus of its own" : "without a session bus", runs);
    for (size_t p = 0; p < count; ++p) {
        std::printf("%-16s mapped %6.1f ms   drawn %6.1f ms   processor %6.1f ms", labels[p].c_str(),
                    median(mapped[p]), median(drawn[p]), median(cpu[p]));
        if (p > 0)
            std::printf("   ratio mapped %5.2fx   drawn %5.2fx", median(mapped[p]) / median(mapped[0]),
                        median(drawn[p]) / median(drawn[0]));
        std::printf("\n");
    }
    for (size_t p = 1; p + 1 < count; ++p)
        std::printf("%s: %s\n", labels[p].c_str(), programs[p].c_str());
    std::printf("target: mapped <= 1.3x the bare window\n");
    std::printf("again: %s\n", command.c_str());
    return 0;
}
