#include "FileReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// As many links as the kernel itself follows in one name.
constexpr int MaxLinkHops = 40;

ReplaceHook Hook = nullptr;
void reached(ReplaceStep step)
{
    if (Hook)
        Hook(step);
}

// The named file a replacement has in a folder at the moment (a temporary on
// a file system without O_TMPFILE, or on its way to its name), for the signal
// handler to remove.
char PendingName[32];
volatile std::sig_atomic_t PendingFolder = -1;
sigset_t HandledSignals; // those a ReplaceSignals handles

extern "C" void removePendingAndDie(int signal)
{
    if (PendingFolder >= 0)
        ::unlinkat(PendingFolder, PendingName, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Holds the handled signals over a step that must not be cut in two.
class SignalsHeld {
public:
    SignalsHeld() { ::sigprocmask(SIG_BLOCK, &HandledSignals, &old_); }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t old_;
};

// `prefix` and twelve random letters; `attempt` varies the fallback when the
// kernel gives no random bytes.
std::string freshName(const std::string &prefix, int attempt = 0)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[12] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random)
        for (unsigned char &c : random)
            c = static_cast<unsigned char>(::getpid() * 31 + attempt * 7 + (&c - random));
    std::string name = prefix;
    for (unsigned char c : random)
        name += Letters[c % (sizeof Letters - 1)];
    return name;
}

// A fresh name created 0600 and exclusively in `folder`: the descriptor, or -1
// with errno set.
int createNamed(int folder, const std::string &prefix, std::string &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = freshName(prefix, attempt);
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int syncFolder(int folder)
{
    // An O_PATH descriptor (a folder we may search but not read) cannot be
    // synced; its entries still reach the disk with the file system's journal.
    if (::fsync(folder) != 0 && errno != EBADF && errno != EINVAL)
        return errno;
    reached(ReplaceStep::FolderSynced);
    return 0;
}

// The kernel's protected_symlinks and protected_regular rules: in a sticky
// folder writable by all, a link is followed, and a file written, only when it
// belongs to the user or to the folder's owner.
bool sharedFolderAllows(int folder, const struct stat &entry)
{
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return false;
    const bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & S_IWOTH);
    return !shared || entry.st_uid == ::geteuid() || entry.st_uid == status.st_uid;
}

// Read, not set and put back: another thread may be creating a file.
mode_t currentUmask()
{
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void copyExtendedAttributes(int from, int to)
{
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char *name = names.data() + at;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(static_cast<std::size_t>(length) + 1);
        const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
        // Those the user may not set (security.*, trusted.*) are left out.
        if (read >= 0)
            ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}

// Copies `size` bytes of `from` to `to` from offset 0, after each block
// calling `block`. 0 or the errno.
int copyContent(int from, int to, off_t size, void (*block)() = nullptr)
{
    std::vector<char> buffer(1 << 16);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        if (const int error = WriteAll(to, buffer.data(), static_cast<std::size_t>(got), offset); error != 0)
            return error;
        offset += got;
        if (block)
            block();
    }
    return 0;
}

// A new file in `folder`, 0600: unnamed where the file system can (nothing is
// left if the process dies), else named exclusively and `name` says so.
int createUnnamed(int folder, std::string &name)
{
    name.clear();
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    const int named = createNamed(folder, ".qv-", name);
    if (named < 0)
        name.clear();
    return named;
}

// Opens $TMPDIR (or /tmp) as `folder`, for files of ours that its own folder
// does not take.
int openTemporaryFolder(FolderEntry &folder)
{
    const char *tmp = std::getenv("TMPDIR");
    return folder.openFolder(tmp && *tmp ? tmp : "/tmp");
}

} // namespace

int WriteAll(int fd, const char *data, std::size_t size, off_t offset)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

const char *FileErrorText(int error)
{
    switch (error) {
    case NotARegularFile:
        return "Not a regular file";
    case UnsafeLink:
        return "Symbolic link in a shared folder, owned by neither you nor the folder's owner: not followed";
    case UnsafeFile:
        return "File in a shared folder, owned by neither you nor the folder's owner: not written";
    case SameAsSource:
        return "Same file as the source";
    case ChangedDuringRun:
        return "Replaced by another file during the run";
    default:
        return std::strerror(error);
    }
}

void SetReplaceHook(ReplaceHook hook) { Hook = hook; }

// -- FolderEntry ----------------------------------------------------------------

FolderEntry::~FolderEntry()
{
    if (folder_ >= 0)
        ::close(folder_);
}

FolderEntry::FolderEntry(FolderEntry &&other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_))
{
}

FolderEntry &FolderEntry::operator=(FolderEntry &&other) noexcept
{
    if (this != &other) {
        if (folder_ >= 0)
            ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

int FolderEntry::open(const std::string &path, int base)
{
    if (path.empty())
        return ENOENT;
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    if (const int error = openFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash), base);
        error != 0)
        return error;
    name_ = std::move(name);
    return 0;
}

int FolderEntry::openFolder(const std::string &path, int base)
{
    const int from = base >= 0 ? base : AT_FDCWD;
    int fd = ::openat(from, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(from, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = fd;
    name_.clear();
    return 0;
}

// -- Sources ---------------------------------------------------------------------

int OpenSource(const FolderEntry &where, const SourceRules &rules, OpenedSource &out)
{
    // O_NONBLOCK keeps a FIFO without a writer from holding the open; a
    // stream's job is to wait for its writer.
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (rules.followLink ? 0 : O_NOFOLLOW) |
                      (rules.streamsToo ? 0 : O_NONBLOCK);
    out.fd = ::openat(where.folder(), where.c_name(), flags);
    if (out.fd < 0)
        return errno;
    int error = 0;
    if (::fstat(out.fd, &out.file) != 0 || ::fstatat(where.folder(), where.c_name(), &out.entry, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    else if (!S_ISLNK(out.entry.st_mode) && !sameFile(out.entry, out.file))
        error = ChangedDuringRun; // between the two looks
    else if (S_ISDIR(out.file.st_mode))
        error = EISDIR;
    else if (!S_ISREG(out.file.st_mode) && !rules.streamsToo)
        error = NotARegularFile;
    if (error != 0) {
        ::close(std::exchange(out.fd, -1));
        return error;
    }
    if (!rules.streamsToo)
        ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) & ~O_NONBLOCK);
    reached(ReplaceStep::SourceOpened);
    return 0;
}

int RemoveSource(const FolderEntry &where, const OpenedSource &source)
{
    if (const int error = syncFolder(where.folder()); error != 0)
        return error;
    struct stat now;
    if (::fstatat(where.folder(), where.c_name(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!sameFile(now, source.entry))
        return ChangedDuringRun;
    if (::unlinkat(where.folder(), where.c_name(), 0) != 0)
        return errno;
    reached(ReplaceStep::SourceRemoved);
    return syncFolder(where.folder());
}

// -- FileReplacement -------------------------------------------------------------

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (old_ >= 0)
        ::close(old_);
    if (!temporary_.empty()) {
        ::unlinkat(where_.folder(), temporary_.c_str(), 0);
        PendingFolder = -1;
    }
}

int FileReplacement::begin(FolderEntry where, const ReplaceRules &rules)
{
    where_ = std::move(where);
    rules_ = rules;
    for (int hop = 0;; ++hop) {
        if (::fstatat(where_.folder(), where_.c_name(), &existing_, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return errno;
            break;
        }
        if (!S_ISLNK(existing_.st_mode) || !rules.followLinks) {
            exists_ = true;
            break;
        }
        if (hop == MaxLinkHops)
            return ELOOP;
        if (!sharedFolderAllows(where_.folder(), existing_))
            return UnsafeLink;
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(where_.folder(), where_.c_name(), text, sizeof text);
        if (length < 0)
            return errno;
        FolderEntry next;
        if (const int error = next.open(std::string(text, static_cast<std::size_t>(length)), where_.folder()); error != 0)
            return error;
        where_ = std::move(next);
    }
    if (exists_) {
        if (S_ISDIR(existing_.st_mode))
            return EISDIR;
        if (!S_ISREG(existing_.st_mode) && !S_ISLNK(existing_.st_mode))
            return NotARegularFile;
        if (rules.source && sameFile(existing_, *rules.source))
            return SameAsSource;
        if (!rules.overwrite)
            return EEXIST;
        // Another user's file planted there: written in place, the content
        // would go where that user reads it (the kernel's rule for such
        // files, fs.protected_regular, is not on everywhere).
        if (!sharedFolderAllows(where_.folder(), existing_))
            return UnsafeFile;
        if (rules.writableOnly && ::faccessat(where_.folder(), where_.c_name(), W_OK, AT_EACCESS) != 0)
            return errno;
        inPlace_ = rules.inPlaceWhenNeeded && existing_.st_nlink > 1;
    }
    return createTemporary(where_.folder());
}

// Unreadable to others until commit(); named only where the file system
// cannot do otherwise, and then known to the signal handler.
int FileReplacement::createTemporary(int folder)
{
    {
        const SignalsHeld held;
        fd_ = createUnnamed(folder, temporary_);
        if (!temporary_.empty()) {
            std::strcpy(PendingName, temporary_.c_str());
            PendingFolder = folder;
        }
    }
    if (fd_ >= 0)
        return 0;
    const int whyNot = errno;
    if (!exists_ || !rules_.inPlaceWhenNeeded)
        return whyNot;
    // The folder takes no new file: the new content waits elsewhere, to be
    // copied over the old.
    FolderEntry elsewhere;
    std::string named;
    if (openTemporaryFolder(elsewhere) != 0 || (fd_ = createUnnamed(elsewhere.folder(), named)) < 0)
        return whyNot;
    if (!named.empty())
        ::unlinkat(elsewhere.folder(), named.c_str(), 0);
    inPlace_ = true;
    return 0;
}

// Owner and group first (a change of owner clears the set-id bits), then the
// attributes (an ACL among them), then the mode and times.
int FileReplacement::giveIdentity()
{
    const struct stat *identity = rules_.identity ? rules_.identity : exists_ ? &existing_ : nullptr;
    mode_t mode = identity ? identity->st_mode & 07777 : 0666 & ~currentUmask();
    // A new file made from a source is no more open to others than it.
    if (!identity && rules_.source)
        mode &= rules_.source->st_mode | 0700;
    if (identity) {
        struct stat created;
        if (::fstat(fd_, &created) != 0)
            return errno;
        if ((created.st_uid != identity->st_uid || created.st_gid != identity->st_gid) &&
            ::fchown(fd_, identity->st_uid, identity->st_gid) != 0) {
            if (rules_.inPlaceWhenNeeded && exists_) {
                inPlace_ = true;
                return 0;
            }
            // Not the owner's file: nobody else is to read it.
            mode &= 0700;
        }
        int from = rules_.identityFd;
        if (from < 0 && exists_ && S_ISREG(existing_.st_mode))
            from = ::openat(where_.folder(), where_.c_name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (from >= 0) {
            copyExtendedAttributes(from, fd_);
            if (from != rules_.identityFd)
                ::close(from);
        }
    }
    if (::fchmod(fd_, mode) != 0)
        return errno;
    if (rules_.identity) {
        const struct timespec times[2] = {rules_.identity->st_atim, rules_.identity->st_mtim};
        ::futimens(fd_, times);
    }
    return 0;
}

int FileReplacement::commit()
{
    if (!inPlace_)
        if (const int error = giveIdentity(); error != 0)
            return error;
    if (inPlace_)
        return rewriteInPlace();
    if (::fsync(fd_) != 0)
        return errno;
    reached(ReplaceStep::DataSynced);
    if (const int error = takeName(); error != 0)
        return error;
    reached(ReplaceStep::NameTaken);
    if (::close(std::exchange(fd_, -1)) != 0)
        return errno;
    return syncFolder(where_.folder());
}

int FileReplacement::takeName()
{
    const int folder = where_.folder();
    const char *target = where_.c_name();
    // Whatever stands at the name now must be what stood there at the start.
    struct stat now;
    const bool taken = ::fstatat(folder, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken && exists_ && !sameFile(now, existing_))
        return ChangedDuringRun;
    // Planted there during the run by another user: refused as at the start,
    // not left to the sticky folder's rename rule ("Operation not permitted").
    if (taken && !exists_ && !sharedFolderAllows(folder, now))
        return S_ISLNK(now.st_mode) ? UnsafeLink : UnsafeFile;
    if (taken && !rules_.overwrite)
        return EEXIST;

    const SignalsHeld held;
    if (temporary_.empty()) {
        // An unnamed file takes a name with linkat, which never replaces one:
        // straight to the name when nothing may be overwritten, else to a
        // fresh name first and renamed from there.
        const bool direct = !rules_.overwrite || !taken;
        const std::string fresh = direct ? std::string() : freshName(".qv-");
        const char *name = direct ? target : fresh.c_str();
        char proc[32];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
        if (::linkat(fd_, "", folder, name, AT_EMPTY_PATH) != 0 &&
            ::linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) != 0)
            return errno;
        if (direct)
            return 0;
        temporary_ = fresh;
        std::strcpy(PendingName, fresh.c_str());
        PendingFolder = folder;
    }
    int error = 0;
    if (::renameat2(folder, temporary_.c_str(), folder, target, rules_.overwrite ? 0 : RENAME_NOREPLACE) != 0) {
        error = errno;
        // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
        if (!rules_.overwrite && (error == EINVAL || error == ENOSYS)) {
            error = ::linkat(folder, temporary_.c_str(), folder, target, 0) == 0 ? 0 : errno;
            if (error == 0)
                ::unlinkat(folder, temporary_.c_str(), 0);
        }
    }
    if (error != 0)
        return error; // the destructor removes the temporary
    temporary_.clear();
    PendingFolder = -1;
    return 0;
}

// The old content is copied aside (beside the file, or in $TMPDIR) and synced
// before the first old byte is overwritten, and removed once the new content
// is synced: a kill at any moment leaves a whole copy of one or the other. The
// room for the new content is taken first, so a full disk keeps the old file.
int FileReplacement::rewriteInPlace()
{
    const SignalsHeld held;
    old_ = ::openat(where_.folder(), where_.c_name(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old_ < 0)
        return errno;
    struct stat old, fresh;
    if (::fstat(old_, &old) != 0 || ::fstat(fd_, &fresh) != 0)
        return errno;
    if (!sameFile(old, existing_))
        return ChangedDuringRun;

    FolderEntry copyFolder;
    std::string copyName;
    const std::string prefix = "." + where_.name().substr(0, 200) + ".old-";
    int copy = createNamed(where_.folder(), prefix, copyName);
    if (copy >= 0)
        copyFolder.openFolder(".", where_.folder());
    else if (const int error = openTemporaryFolder(copyFolder); error == 0)
        copy = createNamed(copyFolder.folder(), prefix, copyName);
    else
        errno = error;
    if (copy < 0)
        return errno;
    const auto dropCopy = [&] {
        ::close(copy);
        ::unlinkat(copyFolder.folder(), copyName.c_str(), 0);
    };
    if (int error = copyContent(old_, copy, old.st_size); error != 0 || ::fsync(copy) != 0 ||
                                                           (error = syncFolder(copyFolder.folder())) != 0) {
        error = error != 0 ? error : errno;
        dropCopy();
        return error;
    }
    reached(ReplaceStep::OldContentSaved);

    if (fresh.st_size > old.st_size) {
        if (const int error = ::posix_fallocate(old_, old.st_size, fresh.st_size - old.st_size); error != 0) {
            // It may have grown the file before it ran out of room.
            [[maybe_unused]] const int undone = ::ftruncate(old_, old.st_size);
            dropCopy();
            return error;
        }
    }
    int error = copyContent(fd_, old_, fresh.st_size, [] { reached(ReplaceStep::BlockRewritten); });
    if (error == 0 && (::ftruncate(old_, fresh.st_size) != 0 || ::fsync(old_) != 0))
        error = errno;
    if (error == 0) {
        reached(ReplaceStep::DataSynced);
        dropCopy();
        return 0;
    }
    // Put the old content back; should that fail too, its copy stays.
    if (copyContent(copy, old_, old.st_size) == 0 && ::ftruncate(old_, old.st_size) == 0 && ::fsync(old_) == 0)
        dropCopy();
    else
        ::close(copy);
    return error;
}

// -- Signals ---------------------------------------------------------------------

ReplaceSignals::ReplaceSignals(const int *caught, int count)
{
    sigemptyset(&HandledSignals);
    for (int i = 0; i < count && count_ < Most; ++i) {
        struct sigaction old {};
        ::sigaction(caught[i], nullptr, &old);
        if (old.sa_handler == SIG_IGN) // keep nohup's choice
            continue;
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(caught[i], &action, &old_[count_]);
        signals_[count_++] = caught[i];
        sigaddset(&HandledSignals, caught[i]);
    }
}

ReplaceSignals::~ReplaceSignals()
{
    for (int i = 0; i < count_; ++i)
        ::sigaction(signals_[i], &old_[i], nullptr);
    sigemptyset(&HandledSignals);
}

namespace {
constexpr int WindowEnding[] = {SIGTERM, SIGHUP, SIGINT};
}

WindowReplaceSignals::WindowReplaceSignals() : ending_(WindowEnding, std::size(WindowEnding))
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldSizeLimit_);
}

WindowReplaceSignals::~WindowReplaceSignals()
{
    ::sigaction(SIGXFSZ, &oldSizeLimit_, nullptr);
}
