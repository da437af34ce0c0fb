// Failed and interrupted qvk runs: no partial output is left, no input is lost,
// and each failure is one line naming the file.
#include "QvkHarness.h"
#include "OrdinaryUser.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <algorithm>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, std::string>;

struct LimitCase {
    const char *name;
    std::vector<std::string> args;
    std::string file;                // the one input file
    std::string (*contents)();       // its bytes
    bool oldOutput;                  // an output to be replaced (-f) stands there
    bool stdoutFile;                 // stdout goes to a file under the limit too
    std::string err;
};
void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

constexpr rlim_t Limit = 64 * 1024;
std::string incompressible() { return RandomBytes(300 * 1024); }           // codes to more than itself
std::string codedText() { return Coded(TextBytes(2 * 1024 * 1024)); }      // restores to more than the limit

const LimitCase LimitCases[] = {
    {"Coding", {"big"}, "big", incompressible, false, false, "qvk: big.qvk: File too large\n"},
    {"Restoring", {"-d", "big.qvk"}, "big.qvk", codedText, false, false, "qvk: big: File too large\n"},
    {"ReplacingAnOldOutput", {"-f", "big"}, "big", incompressible, true, false, "qvk: big.qvk: File too large\n"},
    {"CodingToStdout", {"-c", "big"}, "big", incompressible, false, true, "qvk: stdout: File too large\n"},
};

class QvkFileSizeLimit : public QvkTest, public ::testing::WithParamInterface<LimitCase> {};

// Past the file size limit the run fails with its output removed and its input
// (and an output it would have replaced) untouched.
TEST_P(QvkFileSizeLimit, LeavesNoPartialFile)
{
    const LimitCase &c = GetParam();
    writeFile(c.file, c.contents());
    if (c.oldOutput)
        writeFile("big.qvk", "old");
    const Listing before = listing();
    QvkStreams streams;
    streams.fileSizeLimit = Limit;
    const QvkResult result = run(c.args, streams);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(result.out.size(), c.stdoutFile ? Limit : 0u);
}

INSTANTIATE_TEST_SUITE_P(Qvk, QvkFileSizeLimit, ::testing::ValuesIn(LimitCases),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

TEST_F(QvkTest, FullStandardOutputIsAnError)
{
    writeFile("a", "some bytes");
    QvkStreams streams;
    streams.out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(streams.out, 0);
    const QvkResult result = run({"-c", "a"}, streams);
    ::close(streams.out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qvk: stdout: No space left on device\n");
    EXPECT_EQ(listing(), (Listing{{"a", "some bytes"}}));
}

// A folder that takes no new file is named, for both directions.
TEST_F(QvkTest, ReadOnlyFolderIsNamed)
{
    fs::create_directory(path("ro"));
    writeFile("ro/a", "text");
    writeFile("ro/b.qvk", Coded("text"));
    fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const Listing before = listing();
    QvkResult coding, restoring;
    {
        const OrdinaryUser user;
        coding = run({"ro/a"});
        restoring = run({"-d", "ro/b.qvk"});
    }
    EXPECT_EQ(coding.status, 1);
    EXPECT_EQ(coding.err, "qvk: ro/a.qvk: cannot create a file in folder 'ro': Permission denied\n");
    EXPECT_EQ(restoring.status, 1);
    EXPECT_EQ(restoring.err, "qvk: ro/b: cannot create a file in folder 'ro': Permission denied\n");
    EXPECT_EQ(listing(), before);
}

// A run held in the middle: qvk -v writes its progress lines into a pipe that
// nobody reads, so it stops as soon as the pipe is full, with its temporary
// output open. The test acts, then lets it go on.
struct HeldRun {
    std::string dir;
    pid_t pid;
};

struct HeldCase {
    const char *name;
    void (*act)(const HeldRun &);
    int status;
    bool complete;          // standard error holds all the -v lines (else only their start)
    std::string errorLine;  // after them
    Listing (*after)(const std::string &input);
};
void PrintTo(const HeldCase &c, std::ostream *os) { *os << c.name; }

const HeldCase HeldCases[] = {
    {"Finishes", [](const HeldRun &) {}, 0, true, "",
     [](const std::string &input) { return Listing{{"work/", ""}, {"work/big.qvk", Coded(input)}}; }},
    {"FolderRenamed", [](const HeldRun &run) { fs::rename(run.dir + "/work", run.dir + "/moved"); }, 0, true, "",
     [](const std::string &input) { return Listing{{"moved/", ""}, {"moved/big.qvk", Coded(input)}}; }},
    {"FolderRemoved", [](const HeldRun &run) { fs::remove_all(run.dir + "/work"); }, 1, true,
     "qvk: work/big.qvk: folder 'work' was removed during the run; nothing written\n",
     [](const std::string &) { return Listing{}; }},
    {"Terminated", [](const HeldRun &run) { ::kill(run.pid, SIGTERM); }, 128 + SIGTERM, false, "",
     [](const std::string &input) { return Listing{{"work/", ""}, {"work/big", input}}; }},
    {"Killed", [](const HeldRun &run) { ::kill(run.pid, SIGKILL); }, 128 + SIGKILL, false, "",
     [](const std::string &input) { return Listing{{"work/", ""}, {"work/big", input}}; }},
    {"Alarmed", [](const HeldRun &run) { ::kill(run.pid, SIGALRM); }, 128 + SIGALRM, false, "",
     [](const std::string &input) { return Listing{{"work/", ""}, {"work/big", input}}; }},
};

class QvkHeldCase : public QvkTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    // Starts qvk and returns once it waits on its full standard error pipe;
    // `reader` is the pipe's other end.
    pid_t hold(const std::vector<std::string> &args, int &reader)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        reader = ends[0];
        const int capacity = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        EXPECT_GT(capacity, 0);
        QvkStreams streams;
        streams.err = ends[1];
        const pid_t pid = start(args, streams);
        ::close(ends[1]);
        // One more 13-byte progress line no longer fits: qvk waits in write(2).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int queued = 0;
        while (::ioctl(reader, FIONREAD, &queued) == 0 && queued <= capacity - 13) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "qvk never filled the pipe";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pid;
    }
};

// While the run goes on, the input is there and the output is not (not even
// its temporary file); what the run leaves depends on what happened meanwhile.
TEST_P(QvkHeldCase, Run)
{
    const HeldCase &c = GetParam();
    const std::string text = TextBytes(2 * 1024 * 1024);
    std::string diagnostics;
    CodecBytes(CodecDirection::Encode, text, false, &diagnostics);
    fs::create_directory(path("work"));
    writeFile("work/big", text);

    int reader = -1;
    const pid_t pid = hold({"-v", "work/big"}, reader);
    ASSERT_GT(pid, 0);
    const Listing during = listing();
    // The output being written has no name yet, so a kill leaves nothing.
    EXPECT_EQ(during, (Listing{{"work/", ""}, {"work/big", text}}));

    c.act(HeldRun{dir(), pid});
    std::string err;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(WaitStatus(pid), c.status);
    if (c.complete)
        EXPECT_EQ(err, diagnostics + c.errorLine);
    else
        EXPECT_EQ(diagnostics.compare(0, err.size(), err), 0) << "not the start of the -v lines";
    EXPECT_EQ(listing(), c.after(text));
}

INSTANTIATE_TEST_SUITE_P(Qvk, QvkHeldCase, ::testing::ValuesIn(HeldCases),
                         [](const ::testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

} // namespace
