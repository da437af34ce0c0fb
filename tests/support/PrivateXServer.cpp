/*
 * Runs Xvfb as a child and learns its display number through a pipe: the child writes to
 * descriptor 3, the parent reads up to the newline, so "99\n" becomes ":99". If that read fails,
 * pid_ stays set and the destructor still ends and reaps the child.
 */
#include "PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool PrivateXServer::start(const char *screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        // If the read end was itself 3, dup2 has already replaced it, and closing 3 would lose the
        // write end.
        if (fds[0] != 3)
            close(fds[0]);
        // Its chatter is no use to the caller's output.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    // While this copy stayed open, read could not report end of file after an early exit of Xvfb.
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

PrivateXServer::~PrivateXServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}
