/*
 * Runs the built qvk as a child process in one temporary folder and keeps its captured streams in
 * a second one, so that a test can compare the first folder whole. start() forks and execs,
 * WaitStatus() reaps, and run() joins the two and reads the captures back under the number held in
 * runs_. CodecBytes() runs the codec inside the test process on memory files, which gives the
 * bytes a child's files are compared with. The codec keeps state between runs, so it is reset
 * first unless the caller asks to carry it over.
 */
#include "QvkHarness.h"

#include "Lzss.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

// Open to others (`perms`): the read-only folder test runs as an ordinary user.
std::string makeTemporaryFolder(fs::perms perms)
{
    // mkdtemp replaces the six X's inside this string, so the same string is the folder's path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "qvk-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    // mkdtemp creates the folder for its owner alone (0700), hence the permissions are set in a
    // second step.
    fs::permissions(pattern, perms);
    return pattern;
}

std::string readAll(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes back to offset 0 first: writing has left the descriptor at the end of the data, where a
// read gives nothing.
std::string readDescriptor(int fd)
{
    std::string bytes;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// In the child: `fd` becomes `target`, or the default `fallback` when fd is -1.
void placeDescriptor(int fd, int fallback, int target)
{
    // A descriptor made by dup2 lacks the close-on-exec flag, so the target stays open in qvk,
    // while the capture files themselves, opened with O_CLOEXEC, do not reach it under further
    // numbers.
    if (fd == QvkStreams::ClosedFd)
        ::close(target);
    else
        ::dup2(fd == -1 ? fallback : fd, target);
}

} // namespace

void QvkTest::SetUp()
{
    dir_ = makeTemporaryFolder(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Whoever the test runs as makes its capture files here, fresh ones per run.
    captureDir_ = makeTemporaryFolder(fs::perms::all);
}

void QvkTest::TearDown()
{
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed.
    for (const std::string &root : {dir_, captureDir_}) {
        // A folder gets its permissions while it is the current entry, before increment() descends
        // into it. Links are passed over because permissions() follows them and would change a
        // target that may lie outside root.
        for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
}

void QvkTest::writeFile(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
}

std::string QvkTest::readFile(const std::string &name) const { return readAll(path(name)); }

std::map<std::string, std::string> QvkTest::listing() const
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir_)) {
        const std::string name = entry.path().lexically_relative(dir_).string();
        // Links are asked for first: is_directory() and is_regular_file() follow them, and a link
        // to a file would be listed as a file with its target's contents.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name + "/"] = "";
        else if (entry.is_regular_file())
            entries[name] = readAll(entry.path().string());
        else
            entries[name] = "(special)";
    }
    return entries;
}

pid_t QvkTest::start(const std::vector<std::string> &args, const QvkStreams &streams) const
{
    // Captures and standard input live in files outside dir(), so that
    // listing() sees only what qvk made.
    const std::string prefix = captureDir_ + "/" + std::to_string(++runs_);
    const std::string inPath = prefix + ".in";
    {
        std::ofstream in(inPath, std::ios::binary | std::ios::trunc);
        in << streams.input;
    }
    const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((prefix + ".out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int err = ::open((prefix + ".err").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_TRUE(in >= 0 && out >= 0 && err >= 0) << "capture files in " << captureDir_;
    std::vector<char *> argv;
    // The child changes folder before execv, so a relative QVK_PATH would be looked up below dir_.
    std::string program = QVK_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // _exit keeps the child from flushing stdio buffers copied from the test or running its exit
    // handlers. Status 126 means that the folder could not be entered, 127 that qvk could not be
    // executed.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir_.c_str()) != 0)
            ::_exit(126);
        placeDescriptor(streams.in, in, STDIN_FILENO);
        placeDescriptor(streams.out, out, STDOUT_FILENO);
        placeDescriptor(streams.err, err, STDERR_FILENO);
        if (streams.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{streams.fileSizeLimit, streams.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // An ignored signal stays ignored across exec, so a write past the limit fails with
            // EFBIG instead of killing qvk.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    // The caller has to reap the process, and descriptors it passed in `streams` are still its own
    // to close.
    return pid;
}

QvkResult QvkTest::run(const std::vector<std::string> &args, const QvkStreams &streams) const
{
    QvkResult result;
    result.status = WaitStatus(start(args, streams));
    // start() has just raised runs_, so this is the prefix it used. A stream that the caller
    // redirected or closed leaves its capture file empty.
    const std::string prefix = captureDir_ + "/" + std::to_string(runs_);
    result.out = readAll(prefix + ".out");
    result.err = readAll(prefix + ".err");
    return result;
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // SIGTERM (15) gives 143, which a process exiting with 143 would give too.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string CodecBytes(CodecDirection direction, const std::string &input, bool carryOver, std::string *diagnostics)
{
    if (!carryOver)
        ResetCodecState();
    const int source = ::memfd_create("source", MFD_CLOEXEC);
    const int target = ::memfd_create("target", MFD_CLOEXEC);
    EXPECT_EQ(::write(source, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::lseek(source, 0, SEEK_SET);
    std::FILE *lines = diagnostics != nullptr ? std::tmpfile() : nullptr;
    SetDiagnostics(lines);
    const CodecRunStatus status = RunCodec(direction, source, target);
    SetDiagnostics(nullptr);
    EXPECT_TRUE(status.ok());
    if (lines != nullptr) {
        // The lines are read through the descriptor, past stdio, so what is still in the stream's
        // buffer must be written out first.
        std::fflush(lines);
        *diagnostics = readDescriptor(::fileno(lines));
        std::fclose(lines);
    }
    std::string output = readDescriptor(target);
    ::close(source);
    ::close(target);
    return output;
}

std::string TextBytes(std::size_t size)
{
    static const char *const Words[] = {"the ", "coder ", "window ", "ring ", "of ", "bytes ", "match ", "tree ",
                                        "\n", "a ", "qvk ", "file "};
    // The fixed seed gives the same words on each call: a test can ask for the same size again
    // instead of keeping the bytes, and a smaller size gives a prefix of a larger one.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += Words[random() % std::size(Words)];
    text.resize(size);
    return text;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}
