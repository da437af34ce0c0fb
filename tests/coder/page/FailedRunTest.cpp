// Runs that cannot be made, or fail on the way, say why and leave every file
// as it was; a replaced target stays what the user would call the same file.
#include "PageFixture.h"

#include "FileSizeLimit.h"
#include "Lzss.h"
#include "OrdinaryUser.h"
#include "RunFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

// Stands in targets that exist before a run; a snapshot holds file contents, so a single changed
// byte of it would be noticed.
const QByteArray Old = "the target as it was before the run\n";
const QByteArray Text = "abcabcabcabc, some text to code\n";

// Takes the system's own wording, so the expected message follows the process's locale instead of
// one fixed language.
QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

using Message = std::function<QString(const QString &source, const QString &target)>;

// Returns a function, because the paths are known only after the case has made its files. The
// error number is captured by value, since the function outlives this call.
Message openFailed(int error)
{
    return [=](const QString &source, const QString &) {
        // The two-argument arg() fills both places in one pass, so a path that itself contains %2
        // is not changed by the second value.
        return QStringLiteral("Не удалось открыть файл «%1»: %2").arg(source, reason(error));
    };
}
// Takes the same pair of names as openFailed but reports the target, so a test can call any
// maker's result without knowing which file is at fault.
Message createFailed(int error)
{
    return [=](const QString &, const QString &target) {
        return QStringLiteral("Не удалось создать файл «%1»: %2").arg(target, reason(error));
    };
}
// A FIFO, device or socket: refused before anything blocks or is written.
Message sourceRefused()
{
    return [](const QString &source, const QString &) {
        return QStringLiteral("Не удалось открыть файл «%1»: Not a regular file").arg(source);
    };
}
Message targetRefused()
{
    return [](const QString &, const QString &target) {
        return QStringLiteral("Не удалось создать файл «%1»: Not a regular file").arg(target);
    };
}
// For a source that opens and then cannot be read. The table uses /proc/self/mem for this: it
// opens, but a read at offset 0, where nothing is mapped, gives EIO.
Message readFailed(int error)
{
    return [=](const QString &source, const QString &) {
        return QStringLiteral("Ошибка чтения файла «%1»: %2").arg(source, reason(error));
    };
}
// For a target that could be opened but not filled. The table brings this about with a file size
// limit, where a write past the limit gives EFBIG.
Message writeFailed(int error)
{
    return [=](const QString &, const QString &target) {
        return QStringLiteral("Ошибка записи файла «%1»: %2").arg(target, reason(error));
    };
}
// The target is named first in this sentence, so the arguments go in the opposite order to the
// parameters.
Message sameFile()
{
    return [](const QString &source, const QString &target) {
        return QStringLiteral("Файл «%1» совпадает с исходным файлом «%2»").arg(target, source);
    };
}

// Declared ahead because the two types need each other: Failure holds a function that takes a
// FailedRun, and FailedRun takes a Failure as its parameter.
class FailedRun;

// One row of the table: how to set the files up, under which limits to run, and which message must
// come out. The defaults mean no size limit and the user the tests already run as.
struct Failure {
    const char *name;
    const Half *half;
    // Makes what the case needs in the folder; gives the source and target names.
    std::function<std::pair<QString, QString>(FailedRun &)> files;
    // Called with the same two names that files returned, so the message must quote the paths as
    // they were typed, without resolving links or "..".
    Message message;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asOrdinaryUser = false;  // for what root may do in spite of permission bits
};

// Without this, GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const Failure &failure, std::ostream *out) { *out << failure.name; }

// The using declarations make the fixture's helpers public here, because the functions in the
// table are not members and could not call protected ones.
class FailedRun : public CodingPageTest, public ::testing::WithParamInterface<Failure> {
public:
    using CodingPageTest::file;
    using CodingPageTest::folder;
    using CodingPageTest::path;

    QString fifo(const QString &name) const
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in
        // functions that return void.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0666), 0);
        return path(name);
    }
};

// The target is stored in the link as given. A relative one is looked up from the link's own
// folder, not from the current one, so "b" in link "a" means the "b" beside it.
void symlinkTo(const QString &target, const QString &name)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
}

// Gives one file a second name of equal standing, so nothing in the paths shows that the two
// belong together.
void hardLink(const QString &existing, const QString &name)
{
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()), 0);
}

// Unlike the mode given when a file is created, chmod is not cut down by the umask, so the file
// gets exactly these bits.
void setMode(const QString &name, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode), 0);
}

// The mask drops the file type and keeps the nine permission bits with set-user-ID, set-group-ID
// and sticky. stat follows links, so the mode is that of the file a link leads to.
mode_t modeOf(const QString &name)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(name).constData(), &status), 0);
    return status.st_mode & 07777;
}

// Each function only prepares the folder and returns names; the test makes the run and the checks.
// Where a target should not exist beforehand, path() is used in place of file(), and the snapshot
// then shows whether one was left behind.
const Failure Failures[] = {
    {"MissingSource", &Coding,
     [](FailedRun &t) { return std::pair{t.path("missing"), t.file("t.qvk", Old)}; }, openFailed(ENOENT)},
    {"FolderAsSource", &Coding,
     [](FailedRun &t) { return std::pair{t.folder("folder"), t.path("new.qvk")}; }, openFailed(EISDIR)},
    {"UnreadableSource", &Coding,
     [](FailedRun &t) {
         // Mode 0 shuts out even the owner, but not root, so the case has to run as an ordinary
         // user to get EACCES.
         const QString source = t.file("secret", Text);
         setMode(source, 0);
         return std::pair{source, t.file("t.qvk", Old)};
     },
     openFailed(EACCES), RLIM_INFINITY, true},
    {"ReadOnlyTarget", &Coding,
     [](FailedRun &t) {
         // The folder is open to the user, so a new file could be renamed over this one. The run
         // must refuse all the same, because the target itself is read-only.
         const QString target = t.file("t.qvk", Old);
         setMode(target, 0444);
         return std::pair{t.file("source", Text), target};
     },
     createFailed(EACCES), RLIM_INFINITY, true},
    {"MissingTargetFolder", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", Text), t.path("nowhere/t.qvk")}; },
     createFailed(ENOENT)},
    {"FolderAsTarget", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", Text), t.folder("t.qvk")}; }, createFailed(EISDIR)},
    {"TargetUnderAFile", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", Text), t.file("plain", Old) + "/t.qvk"}; },
     createFailed(ENOTDIR)},
    {"WriteProtectedTargetFolder", &Coding,
     [](FailedRun &t) {
         // 0555 lets the user enter and list the folder but not add to it. As the target does not
         // exist yet, there is no file to write in place either.
         const QString locked = t.folder("locked");
         setMode(locked, 0555);
         return std::pair{t.file("source", Text), locked + "/t.qvk"};
     },
     createFailed(EACCES), RLIM_INFINITY, true},
    {"TargetLinksInACircle", &Coding,
     [](FailedRun &t) {
         // The links "a" and "b" name each other, so following them never reaches a file and the
         // system gives up with ELOOP.
         symlinkTo("b", t.path("a"));
         symlinkTo("a", t.path("b"));
         return std::pair{t.file("source", Text), t.path("a")};
     },
     createFailed(ELOOP)},
    {"SameFile", &Coding,
     [](FailedRun &t) {
         const QString source = t.file("source", Text);
         return std::pair{source, source};
     },
     sameFile()},
    {"SameFileThroughAnotherPath", &Coding,
     [](FailedRun &t) {
         // The folder has to exist, because the system resolves "sub/.." step by step and would
         // otherwise report a missing file instead of the source.
         t.folder("sub");
         return std::pair{t.file("source", Text), t.path("sub/../source")};
     },
     sameFile()},
    {"SameFileThroughAHardLink", &Coding,
     [](FailedRun &t) {
         // Both names lead to one inode and neither is a link to the other, so comparing paths,
         // even resolved ones, would not show that they are the same file.
         const QString source = t.file("source", Text);
         hardLink(source, t.path("other name"));
         return std::pair{source, t.path("other name")};
     },
     sameFile()},
    {"SameFileThroughASymbolicLink", &Coding,
     [](FailedRun &t) {
         // The run would follow the link and replace its own source, so the refusal must look at
         // where the link leads. The message still quotes the link's path.
         const QString source = t.file("source", Text);
         symlinkTo("source", t.path("link"));
         return std::pair{source, t.path("link")};
     },
     sameFile()},
    {"DecodingIntoItsOwnCodedFile", &Decoding,
     [](FailedRun &t) {
         // Valid coded data, so that the only thing wrong with this run is its target.
         const QString coded = t.file("x.qvk", runCodec(CodecDirection::Encode, Text));
         return std::pair{coded, coded};
     },
     sameFile()},
    {"ReadFailure", &Coding,
     [](FailedRun &t) { return std::pair{QStringLiteral("/proc/self/mem"), t.file("t.qvk", Old)}; },
     readFailed(EIO)},
    {"DeviceAsTarget", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", Text), QStringLiteral("/dev/full")}; }, targetRefused()},
    {"FifoAsTarget", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", Text), t.fifo("t.qvk")}; }, targetRefused()},
    {"FifoAsSource", &Coding, [](FailedRun &t) { return std::pair{t.fifo("source"), t.file("t.qvk", Old)}; },
     sourceRefused()},
    {"DeviceAsSource", &Decoding,
     [](FailedRun &t) { return std::pair{QStringLiteral("/dev/zero"), t.file("x", Old)}; }, sourceRefused()},
    {"FileSizeLimit", &Coding,
     [](FailedRun &t) { return std::pair{t.file("source", sampleBytes(300'000)), t.file("t.qvk", Old)}; },
     writeFailed(EFBIG), 20'000},
    {"FileSizeLimitWhereTheFolderTakesNoNewFile", &Coding,
     [](FailedRun &t) {
         // The folder takes no new file but the target is writable, so the result has to go into
         // the target itself. Even so, when the limit stops the run, the old text must be there
         // unchanged.
         const QString locked = t.folder("locked");
         const QString target = t.file("locked/t.qvk", Old);
         setMode(target, 0666);
         // Closed after the target has been made in it; in the other order a user without root's
         // rights could not create the file.
         setMode(locked, 0555);
         return std::pair{t.file("source", sampleBytes(300'000)), target};
     },
     writeFailed(EFBIG), 20'000, true},
    {"DecodingFileSizeLimit", &Decoding,
     [](FailedRun &t) {
         // The coded file is made before the limit applies. Decoding it would give 300,000 bytes,
         // far past the 20,000 allowed, so writing fails on the way.
         const QString coded = t.file("x.qvk", runCodec(CodecDirection::Encode, sampleBytes(300'000)));
         return std::pair{coded, t.file("x", Old)};
     },
     writeFailed(EFBIG), 20'000},
};

TEST_P(FailedRun, SaysWhyAndLeavesTheFilesAsTheyWere)
{
    const Failure &failure = GetParam();
    if (failure.asOrdinaryUser)
        setMode(dir.path(), 0777);  // open to the user the run acts as
    // The files are made before the user changes and the limit is set, because setting up needs
    // full rights and writes files larger than 20,000 bytes.
    const auto [source, target] = failure.files(*this);
    // Taken after the set-up and before the run, so the comparison below shows the run's own
    // changes and nothing else.
    const auto before = snapshot(dir.path());
    QSignalSpy finished(&page, &CodingPage::runFinished);
    {
        // Optional, so the user changes only in the cases that ask for it. The block ends before
        // the checks, because snapshot reads every regular file, including one of mode 0 that an
        // ordinary user cannot open.
        std::optional<OrdinaryUser> user;
        if (failure.asOrdinaryUser)
            user.emplace();
        // SIGXFSZ is left as it is: the page must not be killed by the limit.
        const FileSizeLimit limit(failure.fileSizeLimit, FileSizeLimit::Signal::LeftAsItIs);
        start(*failure.half, source, target);
    }

    // Exactly one box: a failed run must not add the completion message after the error.
    EXPECT_EQ(boxes(prompts), std::vector{box("ERROR", failure.message(source, target), MsgIcon::Error)});
    // The snapshot covers names, modes, link targets and contents, so a leftover temporary file, a
    // changed permission bit and a shortened target are all noticed.
    EXPECT_EQ(snapshot(dir.path()), before);
    // A run that fails still reports its end, unlike a start refused for an empty name, which
    // emits nothing.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(page.isRunning());
    EXPECT_FALSE((window.*failure.half->waitLabel)->isVisible());
    EXPECT_FALSE(window.progress()->isVisible());
    // The names stay for the next try.
    EXPECT_EQ((window.*failure.half->source)->text(), source);
    EXPECT_EQ((window.*failure.half->target)->text(), target);
}

// The names in the table become part of the test names, so they must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FailedRun, ::testing::ValuesIn(Failures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CodingPageTest, LinkedTargetReplacesTheFileTheLinksName)
{
    const QString real = file("real.qvk", Old);
    symlinkTo(real, path("absolute link"));
    // Makes a chain of two: "relative link" leads to "absolute link", which leads to real.qvk. The
    // run must go through both and replace only the file at the end.
    symlinkTo("absolute link", path("relative link"));
    // new.qvk does not exist yet, so the run has to create it where the link points instead of
    // putting a file in the link's place.
    symlinkTo("new.qvk", path("dangling link"));
    const QString source = file("source", Text);

    start(Coding, source, path("relative link"));
    start(Coding, source, path("dangling link"));

    const auto after = snapshot(dir.path());
    // snapshot writes the whole st_mode in decimal, type included: 0120000 | 0777 is 41471, so the
    // entry reads "41471 -> " and the link's text. Were the link replaced by a file, the number
    // would differ.
    EXPECT_EQ(after.at("absolute link"), std::to_string(S_IFLNK | 0777) + " -> " + real.toStdString());
    EXPECT_EQ(after.at("relative link"), std::to_string(S_IFLNK | 0777) + " -> absolute link");
    EXPECT_EQ(after.at("dangling link"), std::to_string(S_IFLNK | 0777) + " -> new.qvk");
    EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(real)), Text);
    EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(path("new.qvk"))), Text);
    // The source, real.qvk, new.qvk and the three links make six.
    EXPECT_EQ(after.size(), 6u) << "no temporary file is left";
}

TEST_F(CodingPageTest, ReplacedTargetKeepsItsPermissionBitsAndNewOnesFollowTheUmaskAndTheSource)
{
    struct Case {
        const char *name;
        mode_t source;
        // Without a value the target does not exist before the run.
        std::optional<mode_t> existing;
        mode_t umask;
        mode_t expected;
    };
    // For a new file the umask cuts 0666 down, and the group and others get no more than the
    // source gives them. Source 0666 with umask 027 gives 0640; source 0640 with umask 0 keeps 6
    // for the owner and 4 and 0 for the rest; source 0444 with umask 022 gives 0644.
    const Case cases[] = {
        {"existing, unusual bits", 0600, 0604, 022, 0604},
        {"new, umask 027", 0666, std::nullopt, 027, 0640},
        {"new, umask 0", 0666, std::nullopt, 0, 0666},
        // A secret coded into a shared folder stays a secret.
        {"new, private source", 0600, std::nullopt, 022, 0600},
        {"new, group-readable source", 0640, std::nullopt, 0, 0640},
        // The owner's own bits follow the umask alone: a read-only source
        // still gives a target its user can replace later.
        {"new, read-only source", 0444, std::nullopt, 022, 0644},
    };
    const QString source = file("source", Text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setMode(source, c.source);
        // Each case has a file name of its own, so no case finds the target of an earlier one.
        const QString target = path(c.name);
        if (c.existing) {
            writeFile(target, Old);
            // Set after writing, because the mode of a newly created file depends on the umask of
            // the test process.
            setMode(target, *c.existing);
        }
        // Changed just around the run; left in place, it would also shape the files that later
        // cases and tests create.
        const mode_t previous = ::umask(c.umask);
        start(Coding, source, target);
        ::umask(previous);
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(target)), Text);
    }
}

TEST_F(CodingPageTest, ReplacedTargetKeepsItsOwnerOrIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to another owner";
    struct Case {
        const char *name;
        uid_t owner;         // of the existing target
        bool asOrdinaryUser; // who runs the page
    };
    const Case cases[] = {
        // Root replaces a user's file: the user keeps it.
        {"root replaces nobody's file", Nobody, false},
        // The user may write root's file but cannot give a new one to root: in place.
        {"nobody replaces root's file", 0, true},
    };
    // Lets the ordinary user create a file beside the target, so writing in place is forced by the
    // ownership alone and not by the folder.
    setMode(dir.path(), 0777);
    const QString source = file("source", Text);
    setMode(source, 0644);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = file(c.name, Old);
        // Writable for everybody, so that nobody may replace the contents of a file that belongs
        // to root.
        setMode(target, 0666);
        // The same number serves as user and group, which is why both are compared with c.owner
        // after the run.
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), c.owner, c.owner), 0);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        {
            std::optional<OrdinaryUser> user;
            if (c.asOrdinaryUser)
                user.emplace();
            start(Coding, source, target);
        }
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.owner);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(target)), Text);
        // An unchanged inode number means the old file was written into; a new number means
        // another file took its name. Root's run must give a new file handed to its old owner, the
        // ordinary user's run the same file.
        EXPECT_EQ(after.st_ino == before.st_ino, c.asOrdinaryUser) << "written in place only when it must be";
    }
    EXPECT_EQ(boxes(prompts), std::vector(2, box("End Coding", "Кодирование завершено", MsgIcon::Information)));
    // The source and one target for each of the two cases.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(CodingPageTest, TargetIsWrittenInPlaceWhereItsFolderTakesNoNewFile)
{
    setMode(dir.path(), 0777);
    const QString source = file("source", Text);
    const QString locked = folder("locked");
    const QString target = file("locked/t.qvk", Old);
    setMode(target, 0666);
    // Done last, once the target stands in the folder. From here on, the user can write to t.qvk
    // but cannot create or rename anything beside it.
    setMode(locked, 0555);
    {
        const OrdinaryUser user;
        start(Coding, source, target);
    }
    // Without write permission on the folder, a user other than root could not delete the file in
    // it when the test's folder is cleared away.
    setMode(locked, 0755);

    EXPECT_EQ(boxes(prompts), std::vector{box("End Coding", "Кодирование завершено", MsgIcon::Information)});
    EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(target)), Text);
    EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"t.qvk"});
}

TEST_F(CodingPageTest, NamesAsLongAsTheFolderTakesWork)
{
    // 127 two-byte letters: a name of 254 bytes, one short of the longest.
    const QString longName = QString(127, QChar(u'ж'));
    const QString source = file(longName, Text);
    // 125 two-byte letters and ".qvk" make 254 bytes again. A temporary name formed by adding more
    // than one byte to the target's name would pass the limit of 255 and fail.
    const QString target = path(QString(125, QChar(u'я')) + ".qvk");

    start(Coding, source, target);

    EXPECT_EQ(boxes(prompts), std::vector{box("End Coding", "Кодирование завершено", MsgIcon::Information)});
    EXPECT_EQ(runCodec(CodecDirection::Decode, readFile(target)), Text);
}

// The Coding page's run in a fresh test process (Qt does not outlive a
// fork) that a signal ends once the whole result is written and synced,
// before it takes the target's name.
constexpr const char *SignalVariable = "QV_TEST_SIGNAL_AT_THE_END";
// Called as the replacement moves from step to step, and acts just at DataSynced. atoi cannot take
// a null pointer, so the variable must be set; the test that installs this hook checks that first.
void signalBeforeTheName(ReplaceStep step)
{
    if (step == ReplaceStep::DataSynced)
        ::raise(std::atoi(std::getenv(SignalVariable)));
}

TEST_F(CodingPageTest, RunEndedByASignal)
{
    // In an ordinary run of the suite the two variables are not set and this test skips itself.
    // The test below sets them and starts this one alone in a new process.
    const char *files = std::getenv("QV_TEST_FILES");
    if (!files || !std::getenv(SignalVariable))
        GTEST_SKIP() << "the other half of ARunEndedByASignalLeavesTheOldTargetAndNothingElse";
    // The run works in the parent's folder, and the signal ends this process
    // before the fixture could remove its own.
    dir.remove();
    SetDiagnostics(nullptr);
    // Installed in the child process alone, so the parent's own runs go on without it.
    SetReplaceHook(signalBeforeTheName);
    start(Coding, QString::fromLocal8Bit(files) + "/source", QString::fromLocal8Bit(files) + "/t.qvk");
    // Reached only if the signal did not end the process. The child then exits normally, which the
    // parent reports as a failure too.
    ADD_FAILURE() << "the run went on";
}

// Ended from outside in the middle of a run, the window leaves the target as
// it was and nothing beside it; the result being written was the user's alone.
TEST_F(CodingPageTest, ARunEndedByASignalLeavesTheOldTargetAndNothingElse)
{
    const QString source = file("source", sampleBytes(200'000));
    const QString target = file("t.qvk", Old);
    {
        // The target is opened with the source at hand and never finished. Both objects are gone
        // at the end of the block, before the snapshot that the runs are measured against.
        const SourceFile opened(QFile::encodeName(source).toStdString());
        const TargetFile writing(QFile::encodeName(target).toStdString(), opened);
        struct stat status {};
        // Asked through the descriptor, so the check does not depend on the name, if any, that the
        // unfinished result has in the folder.
        ASSERT_EQ(::fstat(writing.fd(), &status), 0);
        EXPECT_EQ(status.st_mode & 0077, 0u) << "readable by others while it is written";
    }
    const auto before = snapshot(dir.path());
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        // The child replaces itself with a fresh copy of this program. If that fails, _exit leaves
        // at once with 127, without running the destructors that would remove the parent's folder.
        if (child == 0) {
            ::setenv(SignalVariable, std::to_string(signal).c_str(), 1);
            ::setenv("QV_TEST_FILES", QFile::encodeName(dir.path()).constData(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl("/proc/self/exe", "qvcodingpage_tests", "--gtest_filter=CodingPageTest.RunEndedByASignal",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WTERMSIG means something only when WIFSIGNALED is true, hence the order. A child that
        // skipped its test, failed or could not start ends without a signal and is caught here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended by the signal";
        // Compared after each signal with the same first snapshot, so what one run left behind
        // cannot pass as the starting point of the next.
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

} // namespace
