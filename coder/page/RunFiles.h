#pragma once
// The two files of one coding or decoding run, opened so that a failed run
// leaves every file as it was: the source is only read, and the result goes to
// a new file that replaces the target only once the whole run has been
// written and synced (see FileReplace.h).
//
// Plain POSIX underneath; names are the bytes handed to the system calls.

#include "FileReplace.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

// Where a run failed, with the error that says why (an errno or one of
// FileReplace.h's codes; 0 for SameFile).
struct RunFailure {
    enum class Step { OpenSource, SameFile, CreateTarget, Read, Write };
    Step step;
    int error;
};

// The source, open for reading. Throws RunFailure{OpenSource} when the name
// cannot be opened or is a folder, a FIFO, a device or a socket.
class SourceFile {
public:
    explicit SourceFile(const std::string &name);
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    int fd() const { return fd_; }
    const struct stat &status() const { return status_; }
    // The file's size; nothing for a file that claims to be empty but may not
    // be (as those under /proc).
    std::optional<std::uint64_t> size() const;

private:
    int fd_;
    struct stat status_;
};

// The target of a run. A symbolic link at its name is followed (so a link
// stays a link and the file it names is the one replaced), but not one in a
// shared sticky folder that belongs to neither the user nor the folder's owner.
//
// Throws RunFailure{SameFile} when the name is the source itself (by device
// and inode, so through any path or link), RunFailure{CreateTarget} when it is
// a folder, a FIFO, device or socket, a file the user may not write, or nothing
// can be created under it. Nothing is written to the target until commit(); a
// target dropped without commit() is left untouched. An existing file that
// cannot be replaced (its folder takes no new file, it has other links, or a
// new file could not keep its owner or group) is rewritten in place by
// commit(), its old content copied aside meanwhile: the room for it is taken
// first, so a full disk leaves the old file as it was.
class TargetFile {
public:
    TargetFile(const std::string &name, const SourceFile &source);

    int fd() const { return replacement_.fd(); }

    // Starts writing out what has reached the file so far, without waiting
    // for it, so that the sync in commit() has little left to do.
    void startWriteBack() const;

    // Syncs what was written and puts it in place, keeping an existing
    // target's owner, group and permission bits (new files get 0666 less the
    // umask, and of the group and other bits only those the source has).
    // Throws RunFailure{Write}; the target is then as it was before the run.
    void commit();

private:
    FileReplacement replacement_;
};
