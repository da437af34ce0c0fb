#include "QvkFiles.h"

#include "CodecRun.h"
#include "Lzss.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *Suffix = ".qvk";
constexpr std::size_t SuffixLength = 4;

// The temporary output being written (a name in the folder PendingFolder),
// removed by the signal handler if the run is interrupted: an interrupted run
// leaves no partial file either.
char PendingTemporary[16];
volatile std::sig_atomic_t PendingFolder = -1;

extern "C" void removePendingAndDie(int signal)
{
    if (PendingFolder >= 0)
        ::unlinkat(PendingFolder, PendingTemporary, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int CleanedUpSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void installSignalHandlers()
{
    for (int signal : CleanedUpSignals) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) // keep nohup's choice
            continue;
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    // Past a file-size limit, write(2) then fails with EFBIG and the run is
    // reported and cleaned up like any other write error, instead of the
    // process being killed with its partial output left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

// Holds the cleanup signals while the temporary file is created and recorded,
// so that an interruption cannot fall between the two.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : CleanedUpSignals)
            sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t old_;
};

// A closed standard descriptor would be handed to the next file opened: the
// error lines (or, with -v, the progress lines) would then be written into a
// coded file. /dev/null takes its place instead.
void openClosedStandardDescriptors()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

void report(const std::string &name, const std::string &reason)
{
    std::fprintf(stderr, "qvk: %s: %s\n", name.c_str(), reason.c_str());
}

void reportErrno(const std::string &name, int error) { report(name, std::strerror(error)); }

bool endsWithSuffix(const std::string &name)
{
    return name.size() >= SuffixLength && name.compare(name.size() - SuffixLength, SuffixLength, Suffix) == 0;
}

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// One run between two descriptors; reports a read failure under `inName` and a
// write failure under `outName`. True on success.
bool runCodec(const QvkOptions &options, int in, int out, const std::string &inName, const std::string &outName)
{
    // Every file starts from the program-start state, as if it were the first
    // run of a fresh program: `qvk a b` gives what `qvk a; qvk b` gives. Ring
    // positions 4078..4112 would otherwise carry the previous file's bytes.
    // Restoring our own coded files does not depend on it (those bytes only
    // choose among equally long matches), but it does decide the coded bytes
    // themselves, which then equal those of any other program of this format
    // coding the file first; and a coded file whose references read positions
    // 4078..4095 before writing them (the format allows it) restores as that
    // program's first run restores it, not into the previous file's bytes.
    ResetCodecState();
    SetDiagnostics(options.verbose ? stderr : nullptr);
    const CodecRunStatus status =
        RunCodec(options.decode ? CodecDirection::Decode : CodecDirection::Encode, in, out);
    if (status.readError != 0) {
        reportErrno(inName, status.readError);
        return false;
    }
    if (status.writeError != 0) {
        reportErrno(outName, status.writeError);
        return false;
    }
    return true;
}

// Coded data is no use on a terminal (and may upset it); restored data is fine.
bool refuseCodedOutputToTerminal(const QvkOptions &options)
{
    if (options.force || options.decode || !::isatty(STDOUT_FILENO))
        return false;
    report("stdout", "coded data not written to a terminal (use -f to force)");
    return true;
}

bool codeStandardStreams(const QvkOptions &options)
{
    if (refuseCodedOutputToTerminal(options))
        return false;
    if (options.decode && !options.force && ::isatty(STDIN_FILENO)) {
        report("stdin", "coded data not read from a terminal (use -f to force)");
        return false;
    }
    return runCodec(options, STDIN_FILENO, STDOUT_FILENO, "stdin", "stdout");
}

// A fresh name in `folder` for the output being written, created exclusively.
// Fills PendingTemporary; gives the descriptor, or -1 with errno set.
int createTemporary(int folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != sizeof random)
            for (unsigned char &c : random)
                c = static_cast<unsigned char>(::getpid() + attempt * 7 + (&c - random));
        std::strcpy(PendingTemporary, ".qvk-");
        for (std::size_t i = 0; i < sizeof random; ++i)
            PendingTemporary[5 + i] = Letters[random[i] % (sizeof Letters - 1)];
        PendingTemporary[5 + sizeof random] = '\0';
        const int fd = ::openat(folder, PendingTemporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Puts the finished temporary file in place: refused if the target appeared
// meanwhile (without -f), replaced with -f; atomically either way.
int installOutput(int folder, const std::string &target, bool force)
{
    if (::renameat2(folder, PendingTemporary, folder, target.c_str(), force ? 0 : RENAME_NOREPLACE) == 0)
        return 0;
    if (force || (errno != EINVAL && errno != ENOSYS))
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::linkat(folder, PendingTemporary, folder, target.c_str(), 0) != 0)
        return errno;
    ::unlinkat(folder, PendingTemporary, 0);
    return 0;
}

// Opens the input of a file run and checks that it is one qvk may read:
// the descriptor, or -1 after reporting why not.
int openInput(const QvkOptions &options, const std::string &name, struct stat &st)
{
    // Without -c the input is only ever a regular file: O_NONBLOCK keeps a FIFO
    // from holding the open, and fstat() on the descriptor refuses it.
    const bool follow = options.force || options.toStdout;
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW) |
                      (options.toStdout ? 0 : O_NONBLOCK);
    const int in = ::open(name.c_str(), flags);
    if (in < 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            report(name, "is a symbolic link -- ignored (use -f to follow it)");
        else
            reportErrno(name, error);
        return -1;
    }
    const char *refusal = nullptr;
    if (::fstat(in, &st) != 0)
        refusal = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = "is a directory -- ignored";
    else if (!S_ISREG(st.st_mode) && !options.toStdout)
        refusal = "is not a regular file -- ignored (use -c to read it)";
    if (refusal != nullptr) {
        ::close(in);
        report(name, refusal);
        return -1;
    }
    if (!options.toStdout)
        ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    return in;
}

// The output's name for input `name` (beside it), or empty after reporting why
// there is none.
std::string targetName(const QvkOptions &options, const std::string &name)
{
    if (options.decode) {
        if (!endsWithSuffix(name) || baseName(name).size() == SuffixLength) {
            report(name, "unknown suffix (not .qvk) -- ignored");
            return {};
        }
        return name.substr(0, name.size() - SuffixLength);
    }
    if (endsWithSuffix(name) && !options.force) {
        report(name, "already has .qvk suffix -- unchanged (use -f to code it again)");
        return {};
    }
    return name + Suffix;
}

bool codeToStandardOutput(const QvkOptions &options, const std::string &name)
{
    if (refuseCodedOutputToTerminal(options))
        return false;
    struct stat st {};
    const int in = openInput(options, name, st);
    if (in < 0)
        return false;
    const bool ok = runCodec(options, in, STDOUT_FILENO, name, "stdout");
    ::close(in);
    return ok;
}

// Codes `in` (the open input `name`) into `target` through a temporary file in
// the same folder. Every step after the folder is opened goes through its
// descriptor, so the temporary, the output and the input stay together even if
// the folder is renamed during the run.
bool codeIntoFolder(const QvkOptions &options, const std::string &name, int in, const struct stat &inStat,
                    const std::string &target)
{
    const std::string folderName = folderOf(name);
    const std::string targetBase = baseName(target);
    const int folder = ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        report(target, "cannot open folder '" + folderName + "': " + std::strerror(errno));
        return false;
    }
    struct stat existing {};
    if (!options.force && ::fstatat(folder, targetBase.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(folder);
        report(target, "already exists; not overwritten (use -f to overwrite)");
        return false;
    }

    int out;
    {
        const SignalsHeld held;
        out = createTemporary(folder);
        if (out >= 0)
            PendingFolder = folder;
    }
    if (out < 0) {
        const int error = errno;
        ::close(folder);
        report(target, "cannot create a file in folder '" + folderName + "': " + std::strerror(error));
        return false;
    }

    auto discard = [&](int fd) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folder, PendingTemporary, 0);
        PendingFolder = -1;
        ::close(folder);
        return false;
    };

    if (!runCodec(options, in, out, name, target))
        return discard(out);
    // The input's owner, permissions and times go to the output, as gzip does;
    // the owner first, as changing it clears the set-id bits. A file that cannot
    // take the owner stays the caller's.
    [[maybe_unused]] const int ownerKept = ::fchown(out, inStat.st_uid, inStat.st_gid);
    ::fchmod(out, inStat.st_mode & 07777);
    const struct timespec times[2] = {inStat.st_atim, inStat.st_mtim};
    ::futimens(out, times);
    if (::close(out) != 0) {
        reportErrno(target, errno);
        return discard(-1);
    }
    if (const int error = installOutput(folder, targetBase, options.force); error != 0) {
        struct stat folderStat {};
        if (error == EEXIST)
            report(target, "already exists; not overwritten (use -f to overwrite)");
        else if (error == ENOENT && ::fstat(folder, &folderStat) == 0 && folderStat.st_nlink == 0)
            report(target, "folder '" + folderName + "' was removed during the run; nothing written");
        else
            reportErrno(target, error);
        return discard(-1);
    }
    PendingFolder = -1;

    // Only now, with the output complete, closed and in place.
    bool ok = true;
    if (!options.keep && ::unlinkat(folder, baseName(name).c_str(), 0) != 0) {
        report(name, std::string("output written, but the input not removed: ") + std::strerror(errno));
        ok = false;
    }
    ::close(folder);
    return ok;
}

bool codeFile(const QvkOptions &options, const std::string &name)
{
    if (options.toStdout)
        return codeToStandardOutput(options, name);
    const std::string target = targetName(options, name);
    if (target.empty())
        return false;
    struct stat st {};
    const int in = openInput(options, name, st);
    if (in < 0)
        return false;
    bool ok = false;
    if (!options.keep && !options.force && st.st_nlink > 1)
        report(name, "has " + std::to_string(st.st_nlink - 1) + " other link(s) -- unchanged (use -k or -f)");
    else
        ok = codeIntoFolder(options, name, in, st, target);
    ::close(in);
    return ok;
}

} // namespace

int RunQvk(const QvkOptions &options)
{
    openClosedStandardDescriptors();
    installSignalHandlers();
    if (options.files.empty())
        return codeStandardStreams(options) ? 0 : 1;
    bool allOk = true;
    for (const std::string &name : options.files) {
        const bool ok = name == "-" ? codeStandardStreams(options) : codeFile(options, name);
        allOk = allOk && ok;
    }
    return allOk ? 0 : 1;
}
