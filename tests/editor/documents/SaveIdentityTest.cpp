// Save keeps what makes a file the same file to its users: its owner, group,
// mode and other names; and Save As into a shared folder does not follow a
// link another user planted there.
#include "DocumentFixture.h"
#include "PrintQString.h"

#include "ErrorDisplay.h"
#include "OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveIdentityTest : public DocumentFixture {
protected:
    // A temporary folder starts out open to its owner alone. The tests act as other users too, who
    // must be able to enter it and create files.
    void SetUp() override { ::chmod(QFile::encodeName(folder.path()).constData(), 0777); }

    // Gives the path as the bytes the system calls expect. A pointer from constData() on the
    // result is valid only within the same full expression unless the array is kept.
    QByteArray name(const QString &file) const { return QFile::encodeName(path(file)); }

    void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(path(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The marker text tells a file that could not be opened from an empty one.
    QByteArray read(const QString &file) const
    {
        QFile in(path(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
    }
    struct stat status(const QString &file) const
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. If stat
        // fails, the zeroed struct is returned.
        struct stat st {};
        EXPECT_EQ(::stat(name(file).constData(), &st), 0);
        return st;
    }

    // Opens `file`, adds words at its end and saves it.
    void editAndSave(const QString &file)
    {
        prompts.files = {path(file)};
        document.open();
        QTextCursor cursor(RichEdit1.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" and new words"));
        document.saveToCurrentFile();
    }
};

TEST_F(SaveIdentityTest, SaveKeepsTheOwnerGroupAndModeOfAnotherUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to other users";
    struct Case {
        const char *name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asNobody;  // else root saves
    };
    // In the second case nobody may write through the group bits of 0660 but does not own the
    // file. A new file put in its place would belong to nobody, who cannot give it back to Daemon,
    // so the owner check catches a replacement.
    const Case cases[] = {
        {"root saves a user's private file", Nobody, Nobody, 0600, false},
        {"a user saves another's group file", Daemon, Nobody, 0660, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromLatin1(c.name) + ".txt";
        write(file, "old words");
        ASSERT_EQ(::chown(name(file).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name(file).constData(), c.mode), 0);
        if (c.asNobody) {
            const OrdinaryUser user;
            editAndSave(file);
        } else {
            editAndSave(file);
        }
        const struct stat after = status(file);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_TRUE(read(file).contains("old words and new words")) << read(file).toStdString();
        // Hidden entries are counted too, so a leftover temporary file is found even if its name
        // starts with a dot.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
            << "nothing left beside it";
        // The next case counts the folder's entries again and expects one.
        QFile::remove(path(file));
    }
}

TEST_F(SaveIdentityTest, AFileWithTwoNamesShowsTheNewTextUnderBoth)
{
    write("a.txt", "old words");
    // A hard link: both names lead to one file. Renaming a new file over a.txt would leave the old
    // words under b.txt and drop the link count to 1.
    ASSERT_EQ(::link(name("a.txt").constData(), name("b.txt").constData()), 0);
    editAndSave("a.txt");
    EXPECT_TRUE(read("a.txt").contains("old words and new words"));
    EXPECT_EQ(read("b.txt"), read("a.txt"));
    EXPECT_EQ(status("a.txt").st_nlink, 2u);
}

TEST_F(SaveIdentityTest, SaveAsDoesNotFollowAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    write("victim.txt", "the victim's own file");
    ASSERT_EQ(::mkdir(name("tmp").constData(), 0777), 0);
    // mkdir's mode is cut by the umask, so chmod sets the exact bits. 01777 is a folder everyone
    // may write to with the sticky bit, like /tmp.
    ASSERT_EQ(::chmod(name("tmp").constData(), 01777), 0);
    const QByteArray victim = name("victim.txt");
    const QByteArray planted = name("tmp/notes.rtf");
    // The link is created as nobody, so its owner is neither root, who saves, nor root as the
    // folder's owner.
    ASSERT_TRUE(AsOtherUser(Nobody, Nobody, [&] { return ::symlink(victim.constData(), planted.constData()) == 0; }));

    RichEdit1.setPlainText(QStringLiteral("secret notes"));
    prompts.files = {path("tmp/notes.rtf")};
    try {
        document.saveAs();
        ADD_FAILURE() << "saved through the planted link";
    } catch (const PlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"%1\". Symbolic link in a shared folder, owned "
                                                  "by neither you nor the folder's owner: not followed")
                                       .arg(path("tmp/notes.rtf")));
    }
    EXPECT_EQ(read("victim.txt"), "the victim's own file");
    // The refused save must not give the document the name it failed to write to.
    EXPECT_TRUE(document.isUntitled());
}

} // namespace
