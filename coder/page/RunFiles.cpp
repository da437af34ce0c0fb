#include "RunFiles.h"

#include "InPlaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace {

using Step = RunFailure::Step;

// As many links as the kernel itself follows in one name.
constexpr int MaxLinkHops = 40;

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a write through `path` would land on: the last component's links
// followed to their end, even when the last link dangles.
std::string followLinks(std::string path)
{
    std::vector<char> target(PATH_MAX);
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            throw RunFailure{Step::CreateTarget, errno};
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
    }
    throw RunFailure{Step::CreateTarget, ELOOP};
}

// A name for the temporary file that fits any folder: the target's own name
// could be as long as a name may be.
std::string temporaryName(const std::string &folder)
{
    static std::random_device random;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%08x%08x", random(), random());
    return folder + "/.qv" + tag + ".tmp";
}

// Gives the new file the owner, group and permission bits of `kept`, the file
// it is to replace.
bool keepIdentity(int fd, const struct stat &kept)
{
    struct stat created;
    if (::fstat(fd, &created) != 0)
        return false;
    // Changing the owner clears set-id bits, so the mode comes after.
    if ((created.st_uid != kept.st_uid || created.st_gid != kept.st_gid) &&
        ::fchown(fd, kept.st_uid, kept.st_gid) != 0)
        return false;
    return ::fchmod(fd, kept.st_mode & 07777) == 0;
}

} // namespace

SourceFile::SourceFile(const std::string &name)
    : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY))
{
    if (fd_ < 0)
        throw RunFailure{Step::OpenSource, errno};
    if (::fstat(fd_, &status_) != 0 || S_ISDIR(status_.st_mode)) {
        const int error = S_ISDIR(status_.st_mode) ? EISDIR : errno;
        ::close(fd_);
        throw RunFailure{Step::OpenSource, error};
    }
}

SourceFile::~SourceFile() { ::close(fd_); }

std::optional<std::uint64_t> SourceFile::size() const
{
    if (S_ISREG(status_.st_mode) && status_.st_size > 0)
        return static_cast<std::uint64_t>(status_.st_size);
    return std::nullopt;
}

TargetFile::TargetFile(const std::string &name, const SourceFile &source)
    : path_(followLinks(name))
{
    struct stat existing;
    if (::stat(path_.c_str(), &existing) != 0) {
        if (errno != ENOENT || !createTemporary(nullptr))
            throw RunFailure{Step::CreateTarget, errno};
        return;
    }
    if (existing.st_dev == source.status().st_dev && existing.st_ino == source.status().st_ino)
        throw RunFailure{Step::SameFile, 0};
    if (S_ISDIR(existing.st_mode))
        throw RunFailure{Step::CreateTarget, EISDIR};
    // A file the user may not write is not replaced behind its back either.
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0)
        throw RunFailure{Step::CreateTarget, errno};
    if (!S_ISREG(existing.st_mode))
        openDirectly();
    else if (!createTemporary(&existing)) {
        const int whyNotBeside = errno;
        if (!createStaging())
            throw RunFailure{Step::CreateTarget, whyNotBeside};
    }
}

TargetFile::~TargetFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

void TargetFile::openDirectly()
{
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0)
        throw RunFailure{Step::CreateTarget, errno};
}

// An unnamed file in the temporary folder, gone by itself when closed.
bool TargetFile::createStaging()
{
    const char *folder = std::getenv("TMPDIR");
    fd_ = ::open(folder && *folder ? folder : "/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    staged_ = fd_ >= 0;
    return staged_;
}

// Copies the staged result over the target's old bytes (see InPlaceFile.h).
void TargetFile::rewriteInPlace()
{
    const int staging = std::exchange(fd_, -1);
    const auto fail = [&](Step step, int error, int target) {
        if (target >= 0)
            ::close(target);
        ::close(staging);
        throw RunFailure{step, error};
    };
    struct stat result;
    if (::fstat(staging, &result) != 0)
        fail(Step::Write, errno, -1);
    const int target = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (target < 0)
        fail(Step::Replace, errno, target);
    const int error = ::rewriteInPlace(target, result.st_size, [staging](char *block, std::size_t size, off_t offset) {
        return ::pread(staging, block, size, offset);
    });
    if (error != 0)
        fail(Step::Write, error, target);
    ::close(staging);
    if (::close(target) != 0)
        throw RunFailure{Step::Write, errno};
}

// Without a file to replace the kernel applies the umask to 0666, as for any
// file the user creates. On failure nothing is left behind and errno says why.
bool TargetFile::createTemporary(const struct stat *replaced)
{
    const std::string folder = folderOf(path_);
    for (;;) {
        std::string name = temporaryName(folder);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        if (replaced && !keepIdentity(fd, *replaced)) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return false;
        }
        fd_ = fd;
        temporary_ = std::move(name);
        return true;
    }
}

void TargetFile::startWriteBack() const
{
    // Only a hint: where the system cannot (a pipe, another file system) the
    // sync at the end does it all.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TargetFile::commit()
{
    if (staged_) {
        staged_ = false;
        rewriteInPlace();
        return;
    }
    // Special files cannot be synced (EINVAL); their bytes are out already.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        throw RunFailure{Step::Write, errno};
    if (::close(std::exchange(fd_, -1)) != 0)
        throw RunFailure{Step::Write, errno};
    if (temporary_.empty())
        return;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw RunFailure{Step::Replace, errno};
    temporary_.clear();
}
