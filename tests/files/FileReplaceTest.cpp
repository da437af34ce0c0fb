// Replacing files with another local user about: planted links and FIFOs in a
// shared sticky folder, the temporary file's mode, the order of the syncs, and
// rewrites in place that are killed midway.
#include "FileReplace.h"
#include "OrdinaryUser.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeAll(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in `folder`, each with its contents (a link with its target).
std::map<std::string, std::string> listing(const std::string &folder)
{
    std::map<std::string, std::string> entries;
    DIR *dir = ::opendir(folder.c_str());
    while (dirent *entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        ::lstat((folder + "/" + name).c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink((folder + "/" + name).c_str(), target, sizeof target);
            entries[name] = "-> " + std::string(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        } else {
            entries[name] = S_ISREG(status.st_mode) ? readAll(folder + "/" + name) : "(special)";
        }
    }
    if (dir)
        ::closedir(dir);
    return entries;
}

std::string bigText(std::size_t size, char seed)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return text;
}

std::vector<ReplaceStep> Steps;
void record(ReplaceStep step) { Steps.push_back(step); }

// The window's rules for a target.
const ReplaceRules WindowRules{.followLinks = true, .overwrite = true, .writableOnly = true, .inPlaceWhenNeeded = true};

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvfiles-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        ::chmod(dir_.c_str(), 0755);
        Steps.clear();
    }
    void TearDown() override
    {
        SetReplaceHook(nullptr);
        const std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // A folder like /tmp: sticky, writable by all, owned by `owner`.
    std::string sharedFolder(const std::string &name, uid_t owner = 0)
    {
        const std::string folder = path(name);
        EXPECT_EQ(::mkdir(folder.c_str(), 0777), 0);
        EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
        EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
        return folder;
    }

    // Replaces `name` with `bytes` under `rules`: 0 or the error.
    static int replace(const std::string &name, const std::string &bytes, const ReplaceRules &rules)
    {
        FolderEntry where;
        FileReplacement file;
        int error = where.open(name);
        if (error == 0)
            error = file.begin(std::move(where), rules);
        if (error == 0 && ::write(file.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            error = errno;
        return error != 0 ? error : file.commit();
    }

    std::string dir_;
};

bool root() { return ::geteuid() == 0; }

// A link planted in a shared folder by another user is not followed: the
// kernel's rule for such links, which a program that reads the link itself
// would step around.
TEST_F(FileReplaceTest, ALinkPlantedInASharedFolderIsFollowedOnlyWhenTheKernelWould)
{
    if (!root())
        GTEST_SKIP() << "needs root to act as two users";
    struct Case {
        const char *name;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link", Nobody, false},
        {"the user's own link", 0, true},
        {"the folder owner's link", Daemon, true},
    };
    const std::string shared = sharedFolder("tmp", Daemon);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string victim = path(std::string("settings of ") + c.name);
        writeAll(victim, "the victim's settings\n");
        const std::string link = shared + "/" + c.name;
        ASSERT_TRUE(AsOtherUser(c.linkOwner, c.linkOwner, [&] { return ::symlink(victim.c_str(), link.c_str()) == 0; }));

        EXPECT_EQ(replace(link, "new\n", WindowRules), c.followed ? 0 : UnsafeLink);
        EXPECT_EQ(readAll(victim), c.followed ? "new\n" : "the victim's settings\n");
        struct stat status {};
        EXPECT_EQ(::lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
    }
}

// A file planted in a shared folder by another user is not written into, in
// place or otherwise: the user's content would go where that user reads it.
TEST_F(FileReplaceTest, AFilePlantedInASharedFolderIsWrittenOnlyWhenTheKernelWould)
{
    if (!root())
        GTEST_SKIP() << "needs root to act as two users";
    struct Case {
        const char *name;
        uid_t fileOwner;
        bool written;
    };
    const Case cases[] = {
        {"another user's file", Nobody, false},
        {"the user's own file", 0, true},
        {"the folder owner's file", Daemon, true},
    };
    const std::string shared = sharedFolder("tmp", Daemon);
    for (const ReplaceRules &rules : {WindowRules, ReplaceRules{.inPlaceWhenNeeded = true}, ReplaceRules{}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string planted = shared + "/" + c.name;
            ::unlink(planted.c_str());
            ASSERT_TRUE(AsOtherUser(c.fileOwner, c.fileOwner, [&] {
                const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
            }));

            const int result = replace(planted, "the user's secret\n", rules);
            if (c.written) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(readAll(planted), "the user's secret\n");
            } else {
                EXPECT_EQ(result, UnsafeFile);
                EXPECT_EQ(readAll(planted), "");
            }
        }
    }
}

// What another user plants at a free name while the content is written is
// refused by what it is, and left as it is, with nothing else left behind.
TEST_F(FileReplaceTest, AnEntryPlantedDuringTheRunIsRefusedByWhatItIs)
{
    if (!root())
        GTEST_SKIP() << "needs root to act as two users";
    struct Case {
        const char *name;
        bool link;
        int refusal;
    };
    const Case cases[] = {
        {"a file", false, UnsafeFile},
        {"a link", true, UnsafeLink},
    };
    const std::string shared = sharedFolder("tmp", Daemon);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = shared + "/out.qvk";
        const std::string victim = path("victim's settings");
        writeAll(victim, "the victim's settings\n");
        {
            FolderEntry where;
            ASSERT_EQ(where.open(target), 0);
            FileReplacement file;
            ASSERT_EQ(file.begin(std::move(where), WindowRules), 0);
            ASSERT_EQ(::write(file.fd(), "secret\n", 7), 7);
            ASSERT_TRUE(AsOtherUser(Nobody, Nobody, [&] {
                if (c.link)
                    return ::symlink(victim.c_str(), target.c_str()) == 0;
                const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                return fd >= 0 && ::close(fd) == 0;
            }));
            EXPECT_EQ(file.commit(), c.refusal);
        }
        const auto expected = c.link ? std::map<std::string, std::string>{{"out.qvk", "-> " + victim}}
                                     : std::map<std::string, std::string>{{"out.qvk", ""}};
        EXPECT_EQ(listing(shared), expected);
        EXPECT_EQ(readAll(victim), "the victim's settings\n");
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

// A FIFO planted at the target's name, or given as the source, is refused at
// once: nothing waits for a reader or writer, and no byte goes into it.
TEST_F(FileReplaceTest, APlantedFifoIsRefusedWithoutBlocking)
{
    const std::string shared = sharedFolder("tmp");
    const std::string fifo = shared + "/out.qvk";
    ASSERT_TRUE(AsOtherUser(Nobody, Nobody, [&] { return ::mkfifo(fifo.c_str(), 0666) == 0; }));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    ::alarm(10); // a blocked open ends the test instead of hanging it
    EXPECT_EQ(replace(fifo, "the victim's secret\n", WindowRules), NotARegularFile);
    FolderEntry where;
    ASSERT_EQ(where.open(fifo), 0);
    OpenedSource source;
    EXPECT_EQ(OpenSource(where, {.followLink = true, .streamsToo = false}, source), NotARegularFile);
    EXPECT_EQ(source.fd, -1);
    ::alarm(0);

    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
}

// The new content is unreadable to others from its first byte, and has no
// name another user could open until it is whole.
TEST_F(FileReplaceTest, TheNewContentIsTheUsersAloneUntilItTakesTheName)
{
    const mode_t previous = ::umask(0);
    writeAll(path("existing"), "old");
    ::chmod(path("existing").c_str(), 0666);
    for (const char *name : {"new", "existing"}) {
        SCOPED_TRACE(name);
        const auto before = listing(dir_);
        FolderEntry where;
        ASSERT_EQ(where.open(path(name)), 0);
        FileReplacement file;
        ASSERT_EQ(file.begin(std::move(where), WindowRules), 0);
        struct stat status {};
        ASSERT_EQ(::fstat(file.fd(), &status), 0);
        EXPECT_EQ(status.st_mode & 0077, 0u) << std::oct << (status.st_mode & 07777);
        ASSERT_EQ(::write(file.fd(), "x", 1), 1);
        ASSERT_EQ(::fstat(file.fd(), &status), 0);
        EXPECT_EQ(status.st_mode & 0077, 0u);
        EXPECT_EQ(listing(dir_), before);
        ASSERT_EQ(file.commit(), 0);
        EXPECT_EQ(readAll(path(name)), "x");
        ASSERT_EQ(::stat(path(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666u) << "then the mode it is to have";
    }
    ::umask(previous);
}

// The data, then the folder, reach the disk before the name is taken by the
// new file, and before an input is removed.
TEST_F(FileReplaceTest, TheDataAndTheFolderAreSyncedBeforeTheNameIsTakenAndTheInputRemoved)
{
    writeAll(path("input"), "input");
    writeAll(path("output"), "old");
    FolderEntry input;
    ASSERT_EQ(input.open(path("input")), 0);
    OpenedSource source;
    ASSERT_EQ(OpenSource(input, {}, source), 0);
    SetReplaceHook(record);

    ASSERT_EQ(replace(path("output"), "new", WindowRules), 0);
    EXPECT_EQ(Steps, (std::vector{ReplaceStep::DataSynced, ReplaceStep::NameTaken, ReplaceStep::FolderSynced}));
    Steps.clear();
    ASSERT_EQ(RemoveSource(input, source), 0);
    ::close(source.fd);
    EXPECT_EQ(Steps, (std::vector{ReplaceStep::FolderSynced, ReplaceStep::SourceRemoved, ReplaceStep::FolderSynced}));
    EXPECT_EQ(listing(dir_), (std::map<std::string, std::string>{{"output", "new"}}));
}

// An input whose name has come to stand for another file is not removed.
TEST_F(FileReplaceTest, AnInputReplacedMeanwhileIsNotRemoved)
{
    writeAll(path("input"), "input");
    FolderEntry input;
    ASSERT_EQ(input.open(path("input")), 0);
    OpenedSource source;
    ASSERT_EQ(OpenSource(input, {}, source), 0);
    ::close(source.fd);
    ASSERT_EQ(::rename(path("input").c_str(), path("moved").c_str()), 0);
    writeAll(path("input"), "someone else's file");

    EXPECT_EQ(RemoveSource(input, source), ChangedDuringRun);
    EXPECT_EQ(readAll(path("input")), "someone else's file");
}

// The replacement takes the old file's extended attributes, its access
// control list among them, before it takes its name.
TEST_F(FileReplaceTest, TheReplacementKeepsTheExtendedAttributesAndTheAccessList)
{
    writeAll(path("doc"), "old");
    ::chmod(path("doc").c_str(), 0640);
    if (::setxattr(path("doc").c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    // Owner rw, user nobody r, group r, mask r, others nothing.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 4, Nobody}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    } acl;
    const bool hasAcl = ::setxattr(path("doc").c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;

    ASSERT_EQ(replace(path("doc"), "new", WindowRules), 0);
    char value[256];
    const ssize_t note = ::getxattr(path("doc").c_str(), "user.note", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(note, 0))), "kept");
    if (hasAcl) {
        const ssize_t length = ::getxattr(path("doc").c_str(), "system.posix_acl_access", value, sizeof value);
        ASSERT_EQ(length, static_cast<ssize_t>(sizeof acl));
        EXPECT_EQ(std::memcmp(value, &acl, sizeof acl), 0);
    }
    struct stat status {};
    ASSERT_EQ(::stat(path("doc").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(path("doc")), "new");
}

// A file with other names (or whose owner a new file could not keep) is
// rewritten in place: every name shows the new text.
TEST_F(FileReplaceTest, AHardLinkedFileIsRewrittenInPlace)
{
    writeAll(path("a"), "old");
    ASSERT_EQ(::link(path("a").c_str(), path("b").c_str()), 0);
    ASSERT_EQ(replace(path("a"), "the new text", WindowRules), 0);
    EXPECT_EQ(listing(dir_), (std::map<std::string, std::string>{{"a", "the new text"}, {"b", "the new text"}}));
}

// Killed in the middle of a rewrite in place, the run leaves a whole copy of
// the old content beside the file, readable by its owner alone.
TEST_F(FileReplaceTest, AKillInTheMiddleOfARewriteInPlaceLeavesAWholeCopyOfTheOldContent)
{
    const std::string old = bigText(300'000, 'o');
    writeAll(path("doc"), old);
    ASSERT_EQ(::link(path("doc").c_str(), path("other name").c_str()), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        SetReplaceHook([](ReplaceStep step) {
            if (step == ReplaceStep::BlockRewritten)
                ::raise(SIGKILL);
        });
        replace(path("doc"), bigText(500'000, 'n'), WindowRules);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill came midway";

    const auto after = listing(dir_);
    EXPECT_NE(after.at("doc"), old) << "the rewrite had begun";
    int copies = 0;
    for (const auto &[name, contents] : after) {
        if (name.rfind(".doc.old-", 0) != 0)
            continue;
        ++copies;
        EXPECT_EQ(contents, old);
        struct stat copy {};
        ASSERT_EQ(::stat(path(name).c_str(), &copy), 0);
        EXPECT_EQ(copy.st_mode & 0077, 0u);
    }
    EXPECT_EQ(copies, 1);
}

// Ended by a signal midway through a run, the process leaves nothing behind
// and the old file as it was.
TEST_F(FileReplaceTest, ASignalInTheMiddleOfARunLeavesTheOldFile)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        writeAll(path("target"), "old");
        const pid_t child = ::fork();
        if (child == 0) {
            const int caught[] = {SIGTERM, SIGHUP, SIGINT};
            const ReplaceSignals ending(caught, 3);
            FolderEntry where;
            FileReplacement file;
            if (where.open(path("target")) == 0 && file.begin(std::move(where), WindowRules) == 0 &&
                ::write(file.fd(), "half", 4) == 4)
                ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(listing(dir_), (std::map<std::string, std::string>{{"target", "old"}}));
    }
}

} // namespace
