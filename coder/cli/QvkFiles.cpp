#include "QvkFiles.h"

#include "CodecRun.h"
#include "Lzss.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *Suffix = ".qvk";
constexpr std::size_t SuffixLength = 4;

// The temporary output being written, removed by the signal handler if the run
// is interrupted: a failed or interrupted run never leaves a partial file.
char PendingTemporary[4096];
volatile std::sig_atomic_t HavePendingTemporary = 0;

extern "C" void removePendingAndDie(int signal)
{
    if (HavePendingTemporary)
        ::unlink(PendingTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installSignalHandlers()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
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

std::string directoryOf(const std::string &path)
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

bool codeStandardStreams(const QvkOptions &options)
{
    if (!options.force) {
        if (!options.decode && ::isatty(STDOUT_FILENO)) {
            report("stdout", "coded data not written to a terminal (use -f to force)");
            return false;
        }
        if (options.decode && ::isatty(STDIN_FILENO)) {
            report("stdin", "coded data not read from a terminal (use -f to force)");
            return false;
        }
    }
    return runCodec(options, STDIN_FILENO, STDOUT_FILENO, "stdin", "stdout");
}

bool codeToStandardOutput(const QvkOptions &options, const std::string &name)
{
    if (!options.decode && !options.force && ::isatty(STDOUT_FILENO)) {
        report("stdout", "coded data not written to a terminal (use -f to force)");
        return false;
    }
    const int in = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        reportErrno(name, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(in);
        report(name, "is a directory -- ignored");
        return false;
    }
    const bool ok = runCodec(options, in, STDOUT_FILENO, name, "stdout");
    ::close(in);
    return ok;
}

// Puts the finished temporary file in place: atomically refused if the target
// appeared meanwhile (without -f), atomically replaced with -f.
int installOutput(const std::string &temporary, const std::string &target, bool force)
{
    if (force)
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(temporary.c_str(), target.c_str()) != 0)
        return errno;
    ::unlink(temporary.c_str());
    return 0;
}

bool codeFile(const QvkOptions &options, const std::string &name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        reportErrno(name, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!options.force && !options.toStdout) {
            report(name, "is a symbolic link -- ignored (use -f to follow it)");
            return false;
        }
        if (::stat(name.c_str(), &st) != 0) {
            reportErrno(name, errno);
            return false;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        report(name, "is a directory -- ignored");
        return false;
    }
    if (options.toStdout)
        return codeToStandardOutput(options, name);
    if (!S_ISREG(st.st_mode)) {
        report(name, "is not a regular file -- ignored (use -c to read it)");
        return false;
    }

    std::string target;
    if (options.decode) {
        if (!endsWithSuffix(name) || baseName(name).size() == SuffixLength) {
            report(name, "unknown suffix (not .qvk) -- ignored");
            return false;
        }
        target = name.substr(0, name.size() - SuffixLength);
    } else {
        if (endsWithSuffix(name) && !options.force) {
            report(name, "already has .qvk suffix -- unchanged (use -f to code it again)");
            return false;
        }
        target = name + Suffix;
    }
    if (!options.keep && !options.force && st.st_nlink > 1) {
        report(name, "has " + std::to_string(st.st_nlink - 1) + " other link(s) -- unchanged (use -k or -f)");
        return false;
    }
    struct stat existing {};
    if (!options.force && ::lstat(target.c_str(), &existing) == 0) {
        report(target, "already exists; not overwritten (use -f to overwrite)");
        return false;
    }

    const int in = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        reportErrno(name, errno);
        return false;
    }
    struct stat inStat {};
    if (::fstat(in, &inStat) != 0 || !S_ISREG(inStat.st_mode)) {
        const int error = errno;
        ::close(in);
        if (error != 0 && !S_ISREG(inStat.st_mode) && inStat.st_mode != 0)
            report(name, "is not a regular file -- ignored");
        else
            reportErrno(name, error != 0 ? error : EINVAL);
        return false;
    }

    // Write beside the target under a temporary name, so that a failure at any
    // point leaves no partial output file under the target's name.
    std::string temporary = directoryOf(target) + "/.qvk-XXXXXX";
    if (temporary.size() >= sizeof PendingTemporary) {
        ::close(in);
        reportErrno(target, ENAMETOOLONG);
        return false;
    }
    std::memcpy(PendingTemporary, temporary.c_str(), temporary.size() + 1);
    const int out = ::mkostemp(PendingTemporary, O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        reportErrno(target, error);
        return false;
    }
    HavePendingTemporary = 1;
    temporary = PendingTemporary;

    auto discard = [&](int fd) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        HavePendingTemporary = 0;
        ::close(in);
        return false;
    };

    if (!runCodec(options, in, out, name, target))
        return discard(out);
    // The input's permissions and times go to the output, as gzip does.
    ::fchmod(out, inStat.st_mode & 07777);
    const struct timespec times[2] = {inStat.st_atim, inStat.st_mtim};
    ::futimens(out, times);
    if (::geteuid() == 0 && ::fchown(out, inStat.st_uid, inStat.st_gid) != 0) {
        // Best effort, as gzip: the output stays the caller's.
    }
    if (::close(out) != 0) {
        reportErrno(target, errno);
        return discard(-1);
    }
    if (const int error = installOutput(temporary, target, options.force); error != 0) {
        if (error == EEXIST)
            report(target, "already exists; not overwritten (use -f to overwrite)");
        else
            reportErrno(target, error);
        return discard(-1);
    }
    HavePendingTemporary = 0;
    ::close(in);

    // Only now, with the output complete, closed and in place.
    if (!options.keep && ::unlink(name.c_str()) != 0) {
        reportErrno(name, errno);
        return false;
    }
    return true;
}

} // namespace

int RunQvk(const QvkOptions &options)
{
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
