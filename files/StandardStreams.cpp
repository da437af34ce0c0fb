#include "StandardStreams.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

std::array<bool, 3> OpenClosedStandardDescriptors()
{
    std::array<bool, 3> closed{};
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            closed[static_cast<std::size_t>(fd)] = true;
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    return closed;
}

namespace {

// Writes what fits now. A pipe that polls writable has a free page, so a
// write of at most PIPE_BUF bytes goes in without waiting.
void writeWhatFits(int fd, const char *data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
        const std::size_t piece = size - done < PIPE_BUF ? size - done : PIPE_BUF;
        const ssize_t put = ::write(fd, data + done, piece);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

// SIGPIPE held back for this thread, and one raised by the write taken away,
// so that the process's own handling of it stays as it was.
ssize_t writeUnwaiting(void *cookie, const char *data, std::size_t size)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    const bool alreadyPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const int savedErrno = errno;
    writeWhatFits(fd, data, size);
    if (!alreadyPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const timespec now{0, 0};
        ::sigtimedwait(&pipe, nullptr, &now);
    }
    errno = savedErrno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return static_cast<ssize_t>(size); // the rest is dropped, not retried
}

} // namespace

std::FILE *OpenUnwaitingStream(int fd)
{
    const cookie_io_functions_t functions{nullptr, writeUnwaiting, nullptr, nullptr};
    std::FILE *stream = ::fopencookie(reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)), "w", functions);
    if (stream && ::isatty(fd)) // buffered as the standard streams are
        std::setvbuf(stream, nullptr, _IOLBF, 0);
    return stream;
}
