#include "QvkFiles.h"

#include "CodecRun.h"
#include "FileReplace.h"
#include "Lzss.h"
#include "StandardStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr const char *Suffix = ".qvk";
constexpr std::size_t SuffixLength = 4;

// Every signal that would end qvk and can be caught: an interrupted run
// leaves no partial file (SIGXFSZ is ignored instead, see RunQvk).
constexpr int CleanedUpSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

// Standard descriptors that were closed when qvk started. Opened on
// /dev/null, so that the error lines (or, with -v, the progress lines) are not
// written into a coded file that took the number; a run that would read or
// write one of them fails.
std::array<bool, 3> Closed{};

void report(const std::string &name, const std::string &reason)
{
    std::fprintf(stderr, "qvk: %s: %s\n", PrintableName(name).c_str(), reason.c_str());
}

void reportErrno(const std::string &name, int error) { report(name, FileErrorText(error)); }

// False, after saying so, when the standard descriptor `fd` was closed.
bool standardOpen(int fd)
{
    if (!Closed[static_cast<std::size_t>(fd)])
        return true;
    reportErrno(fd == STDIN_FILENO ? "stdin" : "stdout", EBADF);
    return false;
}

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

enum class RunEnd { Failed, Done, CutShort };

// One run between two descriptors; reports a read failure under `inName`, a
// write failure under `outName`, and a coded file that was cut short.
RunEnd runCodec(const QvkOptions &options, int in, int out, const std::string &inName, const std::string &outName)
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
        return RunEnd::Failed;
    }
    if (status.writeError != 0) {
        reportErrno(outName, status.writeError);
        return RunEnd::Failed;
    }
    if (status.cutShort) {
        report(inName, "unexpected end of file -- restored up to the first missing byte, input kept");
        return RunEnd::CutShort;
    }
    return RunEnd::Done;
}

// Coded data is no use on a terminal (and may upset it); restored data is fine.
bool refuseCodedOutputToTerminal(const QvkOptions &options)
{
    if (options.force || options.decode || !::isatty(STDOUT_FILENO))
        return false;
    report("stdout", "coded data not written to a terminal (use -f to force)");
    return true;
}

// `qvk -c f >> f` would read its own output until the disk is full, and
// `qvk -c f 1<> f` would overwrite what it has yet to read.
bool refuseInputAsOutput(const std::string &name, const struct stat &input)
{
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode) || output.st_dev != input.st_dev ||
        output.st_ino != input.st_ino)
        return false;
    report(name, "input file is output file");
    return true;
}

bool codeStandardStreams(const QvkOptions &options)
{
    if (!standardOpen(STDIN_FILENO) || !standardOpen(STDOUT_FILENO) || refuseCodedOutputToTerminal(options))
        return false;
    if (options.decode && !options.force && ::isatty(STDIN_FILENO)) {
        report("stdin", "coded data not read from a terminal (use -f to force)");
        return false;
    }
    struct stat input {};
    if (::fstat(STDIN_FILENO, &input) == 0 && refuseInputAsOutput("stdin", input))
        return false;
    return runCodec(options, STDIN_FILENO, STDOUT_FILENO, "stdin", "stdout") == RunEnd::Done;
}

// Opens the input of a file run through its folder and checks that it is one
// qvk may read: false after reporting why not.
bool openInput(const QvkOptions &options, const std::string &name, FolderEntry &where, OpenedSource &in)
{
    // Without -c the input is only ever a regular file, and a FIFO does not
    // hold the open.
    int error = where.open(name);
    if (error == 0)
        error = OpenSource(where, {.followLink = options.force || options.toStdout, .streamsToo = options.toStdout}, in);
    struct stat link {};
    if (error == ELOOP && ::fstatat(where.folder(), where.c_name(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(link.st_mode))
        report(name, "is a symbolic link -- ignored (use -f to follow it)");
    else if (error == EISDIR)
        report(name, "is a directory -- ignored");
    else if (error == NotARegularFile)
        report(name, "is not a regular file -- ignored (use -c to read it)");
    else if (error != 0)
        reportErrno(name, error);
    return error == 0;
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
    if (!standardOpen(STDOUT_FILENO) || refuseCodedOutputToTerminal(options))
        return false;
    FolderEntry where;
    OpenedSource in;
    if (!openInput(options, name, where, in))
        return false;
    const bool ok =
        !refuseInputAsOutput(name, in.file) && runCodec(options, in.fd, STDOUT_FILENO, name, "stdout") == RunEnd::Done;
    ::close(in.fd);
    return ok;
}

// Codes the open input `name` into `target` beside it, through the input's
// folder: the output, its temporary file and the input stay together even if
// the folder is renamed during the run, and only the file that was coded is
// removed.
bool codeIntoFolder(const QvkOptions &options, const std::string &name, FolderEntry &where, const OpenedSource &in,
                    const std::string &target)
{
    const std::string folderName = folderOf(name);
    const std::string targetBase = baseName(target);
    struct stat existing {};
    if (!options.force && ::fstatat(where.folder(), targetBase.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        report(target, "already exists; not overwritten (use -f to overwrite)");
        return false;
    }
    FolderEntry output;
    if (const int error = output.open(targetBase, where.folder()); error != 0) {
        reportErrno(target, error);
        return false;
    }
    // The input's owner, group, attributes, permissions and times go to the
    // output, as gzip does; an output that cannot take the owner stays the
    // caller's, for the caller alone.
    FileReplacement replacement;
    const int begun = replacement.begin(std::move(output), {.followLinks = false,
                                                            .overwrite = options.force,
                                                            .identity = &in.file,
                                                            .identityFd = in.fd});
    if (begun == EEXIST) {
        report(target, "already exists; not overwritten (use -f to overwrite)");
        return false;
    }
    if (begun == EISDIR || begun == NotARegularFile || begun == UnsafeFile) {
        reportErrno(target, begun);
        return false;
    }
    if (begun != 0) {
        report(target, "cannot create a file in folder '" + PrintableName(folderName) + "': " + FileErrorText(begun));
        return false;
    }
    const RunEnd end = runCodec(options, in.fd, replacement.fd(), name, target);
    if (end == RunEnd::Failed)
        return false;
    if (const int error = replacement.commit(); error != 0) {
        struct stat folderStat {};
        if (error == EEXIST)
            report(target, "already exists; not overwritten (use -f to overwrite)");
        else if (error == ENOENT && ::fstat(where.folder(), &folderStat) == 0 && folderStat.st_nlink == 0)
            report(target, "folder '" + PrintableName(folderName) + "' was removed during the run; nothing written");
        else
            reportErrno(target, error);
        return false;
    }
    if (end == RunEnd::CutShort || options.keep)
        return end == RunEnd::Done;
    // Only now, with the output complete, synced and in place.
    if (const int error = RemoveSource(where, in); error != 0) {
        report(name, std::string("output written, but the input not removed: ") + FileErrorText(error));
        return false;
    }
    return true;
}

bool codeFile(const QvkOptions &options, const std::string &name)
{
    if (options.toStdout)
        return codeToStandardOutput(options, name);
    const std::string target = targetName(options, name);
    if (target.empty())
        return false;
    FolderEntry where;
    OpenedSource in;
    if (!openInput(options, name, where, in))
        return false;
    bool ok = false;
    if (!options.keep && !options.force && in.file.st_nlink > 1)
        report(name, "has " + std::to_string(in.file.st_nlink - 1) + " other link(s) -- unchanged (use -k or -f)");
    else
        ok = codeIntoFolder(options, name, where, in, target);
    ::close(in.fd);
    return ok;
}

} // namespace

std::string PrintableName(const std::string &name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const char *escape = nullptr;
        switch (c) {
        case '\\': escape = "\\\\"; break;
        case '\a': escape = "\\a"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        case '\v': escape = "\\v"; break;
        default: break;
        }
        if (escape) {
            shown += escape;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
            continue;
        }
        // Whole UTF-8 sequences as they are, but for the C1 controls
        // (U+0080..U+009F), which terminals obey as they obey ESC.
        const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool whole = length > 0 && i + length <= name.size() &&
                     !(c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0);
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        if (whole) {
            shown.append(name, i, length);
            i += length - 1;
            continue;
        }
        const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                              static_cast<char>('0' + (c & 7))};
        shown.append(octal, sizeof octal);
    }
    return shown;
}

int RunQvk(const QvkOptions &options)
{
    Closed = OpenClosedStandardDescriptors();
    const ReplaceSignals cleanedUp(CleanedUpSignals, std::size(CleanedUpSignals));
    // Past a file-size limit, write(2) then fails with EFBIG and the run is
    // reported and cleaned up like any other write error, instead of the
    // process being killed with its partial output left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.files.empty())
        return codeStandardStreams(options) ? 0 : 1;
    // Coded data has no end mark, so two coded files run together on standard
    // output would restore as neither.
    const auto toStandardOutput = [&](const std::string &name) { return options.toStdout || name == "-"; };
    if (!options.decode && std::count_if(options.files.begin(), options.files.end(), toStandardOutput) > 1) {
        report("stdout", "coded files run together cannot be restored -- nothing coded (tar several files first)");
        return 1;
    }
    bool allOk = true;
    for (const std::string &name : options.files) {
        const bool ok = name == "-" ? codeStandardStreams(options) : codeFile(options, name);
        allOk = allOk && ok;
    }
    return allOk ? 0 : 1;
}
