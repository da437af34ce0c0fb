// Standard streams that a full pipe, a pipe without a reader or a closed
// descriptor must not turn into a stopped, killed or misdirected program.
#include "StandardStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

// Runs `body` in a child whose SIGPIPE does what it does by default, and
// gives the child's exit status.
template <class Body>
int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::alarm(20); // a write that waits ends the child instead of the test
        ::_exit(body());
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

TEST(UnwaitingStream, APipeNobodyReadsTakesWhatFitsAndTheRestIsDropped)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int status = inChild([&] {
        std::FILE *out = OpenUnwaitingStream(ends[1]);
        const std::string line(99, 'x');
        for (int i = 0; i < 100'000; ++i) // 10 MB, far past the pipe's room
            std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
        return std::ferror(out) ? 2 : 0;
    });
    ::close(ends[1]);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string taken;
    char block[65536];
    for (ssize_t got; (got = ::read(ends[0], block, sizeof block)) > 0;)
        taken.append(block, static_cast<std::size_t>(got));
    ::close(ends[0]);
    EXPECT_GE(taken.size(), 4096u) << "what fitted went in";
    EXPECT_LT(taken.size(), 10'000'000u);
    EXPECT_EQ(taken.substr(0, 100), std::string(99, 'x') + "\n");
}

TEST(UnwaitingStream, APipeWhoseReaderHasGoneNeitherKillsNorFails)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int status = inChild([&] {
        std::FILE *out = OpenUnwaitingStream(ends[1]);
        for (int i = 0; i < 1000; ++i)
            std::fprintf(out, "In : %d bytes\n", i);
        std::fflush(out);
        sigset_t pending;
        ::sigpending(&pending);
        if (sigismember(&pending, SIGPIPE))
            return 3; // left pending, it would end the program later
        return std::ferror(out) ? 2 : 0;
    });
    ::close(ends[1]);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(UnwaitingStream, AFileGetsEveryByte)
{
    char name[] = "/tmp/qvstreams-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    std::FILE *out = OpenUnwaitingStream(fd);
    for (int i = 0; i < 20'000; ++i)
        std::fprintf(out, "%12d\r", i);
    std::fclose(out);
    std::FILE *in = std::fopen(name, "rb");
    ASSERT_NE(in, nullptr);
    std::string all;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        all.append(block, got);
    std::fclose(in);
    ::unlink(name);
    ASSERT_EQ(all.size(), 20'000u * 13);
    EXPECT_EQ(all.substr(all.size() - 13), "       19999\r");
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndNamed)
{
    const int status = inChild([] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        const std::array<bool, 3> closed = OpenClosedStandardDescriptors();
        if (closed != std::array<bool, 3>{true, true, false})
            return 2;
        // The next file opened does not take a standard number.
        const int next = ::open("/dev/zero", O_RDONLY);
        if (next <= STDERR_FILENO)
            return 3;
        char where[64] = {};
        if (::readlink("/proc/self/fd/1", where, sizeof where - 1) <= 0 || std::string(where) != "/dev/null")
            return 4;
        return (::fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) == O_WRONLY ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
