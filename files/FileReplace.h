#pragma once
// Opening and replacing files so that neither another local user nor a crash
// can turn a run against its user: qvk, the Coding page and the editor's Save
// all go through it, and each keeps its own messages.
//
// Every name is split once into its folder, opened once, and its last
// component; everything after goes through the folder's descriptor, and a name
// is checked (device and inode) to be the file it was before anything is
// renamed over it or removed. A new file is unreadable to others from its first
// byte, takes its owner, group, extended attributes and mode before it takes
// its name, and is synced, then its folder, before the name is taken and before
// an input is removed.
//
// Plain POSIX, no Qt. Errors are errno values, or one of the codes below. One
// replacement at a time per process (the signal handlers know of one).

#include <sys/stat.h>

#include <csignal>
#include <string>

// Errors of our own, beside the errno values.
inline constexpr int NotARegularFile = 0x10000; // a FIFO, device or socket where a file is needed
inline constexpr int UnsafeLink = 0x10001;      // a link in a shared folder the kernel's rule would not follow
inline constexpr int SameAsSource = 0x10002;    // the target is the source itself
inline constexpr int ChangedDuringRun = 0x10003; // the name stands for another file than before
inline constexpr int UnsafeFile = 0x10004;      // another user's file in a shared folder, not to be written
// strerror(), or a sentence for the codes above.
const char *FileErrorText(int error);

// Writes all `size` bytes at `offset`, again after interruptions: 0, or the
// errno (EIO where nothing could be written).
int WriteAll(int fd, const char *data, std::size_t size, off_t offset);

// A name in an open folder. Move-only; closes the folder.
class FolderEntry {
public:
    FolderEntry() = default;
    ~FolderEntry();
    FolderEntry(FolderEntry &&other) noexcept;
    FolderEntry &operator=(FolderEntry &&other) noexcept;

    // Opens the folder of `path` (relative to the current folder, or to
    // `base` when given); 0 or the errno. A path that ends in a folder ("/",
    // ".", "..") gives EISDIR.
    int open(const std::string &path, int base = -1);
    // Opens the folder `path` itself, with no name in it.
    int openFolder(const std::string &path, int base = -1);

    int folder() const { return folder_; }
    const std::string &name() const { return name_; }
    const char *c_name() const { return name_.c_str(); }

private:
    int folder_ = -1; // readable (so it can be synced) or, failing that, O_PATH
    std::string name_;
};

// How a file is opened for reading.
struct SourceRules {
    bool followLink = true;   // else a link at the name gives ELOOP
    bool streamsToo = false;  // FIFOs, devices and sockets too (then in blocking mode)
};

// An input opened through its folder, without blocking on a FIFO. `file` is
// what was opened, `entry` the name itself (the link, if one was followed).
struct OpenedSource {
    int fd = -1;
    struct stat file {};
    struct stat entry {};
};
// 0, EISDIR, NotARegularFile, ELOOP or the errno of open(); `out.fd` is then
// open (the caller closes it).
int OpenSource(const FolderEntry &where, const SourceRules &rules, OpenedSource &out);

// Removes an input once it has been coded: only if its name still is the
// entry that was opened, after the folder has been synced. 0 or the errno
// (ChangedDuringRun when the name now stands for another file).
int RemoveSource(const FolderEntry &where, const OpenedSource &source);

// What a replacement keeps and when it may go in place.
struct ReplaceRules {
    // The window's rule: a link at the name is followed (the link stays, the
    // file it names is replaced in its own folder), unless it lies in a sticky
    // folder writable by all and belongs to neither the user nor the folder's
    // owner (UnsafeLink). Otherwise the name itself is replaced.
    bool followLinks = false;
    bool overwrite = true;          // false: EEXIST if the name is taken, checked as the name is taken
    bool writableOnly = false;      // an existing file the user may not write gives EACCES
    // Where a file cannot be replaced by a new one (its folder takes no new
    // file, it has other links, or a new file could not keep its owner or
    // group) it is rewritten in place; without this the new file is the
    // user's, with its group and other bits dropped.
    bool inPlaceWhenNeeded = false;
    // The owner, group, mode and times to give the new file, and the open
    // file to copy extended attributes from; by default an existing target's
    // (without times), and 0666 less the umask for a new file, keeping of its
    // group and other bits only those that `source` has.
    const struct stat *identity = nullptr;
    int identityFd = -1;
    const struct stat *source = nullptr; // SameAsSource when the target is this file
};

// Points at the kernel's own steps, for tests: called after each, in order.
enum class ReplaceStep {
    SourceOpened,    // OpenSource has the input open
    DataSynced,      // the new content (or the old one's copy) is on disk
    NameTaken,       // renamed or linked into place
    FolderSynced,    // the folder, with its new entry, is on disk
    SourceRemoved,   // RemoveSource unlinked the input
    OldContentSaved, // an in-place rewrite's copy of the old content is on disk
    BlockRewritten,  // an in-place rewrite put one block over the old content
};
using ReplaceHook = void (*)(ReplaceStep);
void SetReplaceHook(ReplaceHook hook);

// A file being replaced: write the new content to fd(), then commit(). Dropped
// without commit() (or after a failure) the target is as it was and nothing is
// left behind.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Prepares the replacement of `where`; 0 or the error. A folder gives
    // EISDIR, a FIFO, device or socket NotARegularFile, a target the user may
    // not write (with writableOnly) EACCES, another user's file in a sticky
    // folder writable by all UnsafeFile (unless the folder is that user's).
    int begin(FolderEntry where, const ReplaceRules &rules);

    int fd() const { return fd_; }
    // The entry written, past the links followed.
    const FolderEntry &target() const { return where_; }

    // Syncs the new content and puts it in place; 0 or the error (the
    // target then as it was).
    int commit();

private:
    int createTemporary(int folder);
    int giveIdentity();
    int takeName();
    int rewriteInPlace();

    FolderEntry where_;
    ReplaceRules rules_;
    struct stat existing_ {};
    bool exists_ = false;
    bool inPlace_ = false;
    int fd_ = -1;          // the new content, unnamed (O_TMPFILE) or named temporary_
    int old_ = -1;         // in place: the target, open for reading and writing
    std::string temporary_;
};

// While one lives, `caught` (those not ignored) end the process as the
// signal would, after removing what a replacement under way left named; a
// rewrite in place holds them off until it is done. Restores the old actions.
class ReplaceSignals {
public:
    ReplaceSignals(const int *caught, int count);
    ~ReplaceSignals();
    ReplaceSignals(const ReplaceSignals &) = delete;
    ReplaceSignals &operator=(const ReplaceSignals &) = delete;

private:
    static constexpr int Most = 16;
    int signals_[Most];
    struct sigaction old_[Most];
    int count_ = 0;
};

// A replacement written from the window: SIGTERM, SIGHUP and SIGINT end the
// program as above, and with a file size limit a write fails with EFBIG
// instead of SIGXFSZ killing the program, and the user's unsaved work with it.
class WindowReplaceSignals {
public:
    WindowReplaceSignals();
    ~WindowReplaceSignals();
    WindowReplaceSignals(const WindowReplaceSignals &) = delete;
    WindowReplaceSignals &operator=(const WindowReplaceSignals &) = delete;

private:
    ReplaceSignals ending_;
    struct sigaction oldSizeLimit_ {};
};
