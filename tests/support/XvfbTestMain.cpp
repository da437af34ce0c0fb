// gtest main for tests that look at a real screen: the tests run on an X
// server of their own (Xvfb, on whichever display number is free), through
// Qt's xcb platform, so that what they grab is what a user would see. Only
// listing the tests needs no server.
#include "Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PrivateXServer {
public:
    // Starts Xvfb and waits until it names its display; false when it does
    // not come up within 20 s.
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the tests, also when they crash.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 3);
            if (fds[0] != 3)
                close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char *>(nullptr));
            std::perror("Xvfb");
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        // Xvfb writes the number followed by a newline once it accepts clients.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (c != '\n' || number.empty())
            return false;
        display_ = ":" + number;
        return true;
    }

    ~PrivateXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    PrivateXServer server;
    if (::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (!server.start()) {
            std::fprintf(stderr, "could not start Xvfb (package xvfb)\n");
            return 1;
        }
        setenv("DISPLAY", server.display().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        installFontSubstitutes();
        status = RUN_ALL_TESTS();
    }
    return status;
}
