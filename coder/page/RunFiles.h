#pragma once
// The two files of one coding or decoding run, opened so that a failed run
// leaves every file as it was: the source is only read, and the result goes to
// a temporary file beside the target that replaces it only once the whole run
// has been written, synced and closed.
//
// Plain POSIX underneath; names are the bytes handed to the system calls.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

// Where a run failed, with the errno that says why (0 for SameFile).
struct RunFailure {
    enum class Step { OpenSource, SameFile, CreateTarget, Read, Write, Replace };
    Step step;
    int error;
};

// The source, open for reading. Throws RunFailure{OpenSource} when the name
// cannot be opened or is a folder.
class SourceFile {
public:
    explicit SourceFile(const std::string &name);
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    int fd() const { return fd_; }
    const struct stat &status() const { return status_; }
    // The size of a regular file; nothing for a device, pipe or a file that
    // claims to be empty but may not be (as those under /proc).
    std::optional<std::uint64_t> size() const;

private:
    int fd_;
    struct stat status_;
};

// The target of a run. Symbolic links in its name are followed, so a link
// stays a link and the file it names is the one replaced.
//
// Throws RunFailure{SameFile} when the name is the source itself (by device
// and inode, so through any path or link), RunFailure{CreateTarget} when it is
// a folder, a file the user may not write, or nothing can be created under it.
// Nothing is written to the target until commit(); a target dropped without
// commit() is left untouched. A device or pipe is written as it is. An existing
// file that cannot be replaced (its folder takes no new file, or a new file
// could not keep its owner or group) is rewritten in place by commit(), from a
// copy of the result kept in the temporary folder meanwhile: the room for it is
// taken first, so a full disk leaves the old file as it was.
class TargetFile {
public:
    TargetFile(const std::string &name, const SourceFile &source);
    // Closes and removes the temporary file unless commit() moved it in place.
    ~TargetFile();
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;

    int fd() const { return fd_; }

    // Starts writing out what has reached the file so far, without waiting
    // for it, so that the sync in commit() has little left to do.
    void startWriteBack() const;

    // Syncs and closes what was written and moves it over the target, keeping
    // an existing target's owner, group and permission bits (new files get
    // 0666 less the umask). Throws RunFailure{Write} or RunFailure{Replace}; the target is
    // then as it was before the run.
    void commit();

private:
    void openDirectly();
    bool createTemporary(const struct stat *replaced);
    bool createStaging();
    void rewriteInPlace();

    std::string path_;       // the target with its links followed
    std::string temporary_;  // the temporary file beside the target, until moved
    bool staged_ = false;    // fd_ is an unnamed file to be copied into path_
    int fd_ = -1;
};
