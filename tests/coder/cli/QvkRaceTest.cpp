// qvk's file handling run in a child process with a hook between its steps:
// another user's moves between two steps, the order of its syncs, and an
// output whose owner cannot be kept.
#include "QvkHarness.h"
#include "OrdinaryUser.h"

#include "FileReplace.h"
#include "QvkFiles.h"
#include "QvkOptions.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, std::string>;

// Runs qvk's file handling on `args` in a child with `hook` set; its exit status.
int runInChild(const std::vector<std::string> &args, ReplaceHook hook, bool asNobody = false)
{
    const auto run = [&] {
        SetReplaceHook(hook);
        std::vector<std::string> words = {"qvk"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        QvkOptions options;
        std::string error;
        return ParseQvkOptions(static_cast<int>(argv.size()), argv.data(), options, error) == QvkCommand::Run &&
               RunQvk(options) == 0;
    };
    if (asNobody)
        return AsOtherUser(Nobody, Nobody, run) ? 0 : 1;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(run() ? 0 : 1);
    return WaitStatus(child);
}

std::string Swapped;  // the folder swapped for a link
std::string Target;   // where the link leads
void swapFolderForLink(ReplaceStep step)
{
    if (step != ReplaceStep::SourceOpened)
        return;
    fs::rename(Swapped, Swapped + ".old");
    fs::create_directory_symlink(Target, Swapped);
}

int StepPipe = -1;
void sendStep(ReplaceStep step)
{
    const char code = static_cast<char>('0' + static_cast<int>(step));
    [[maybe_unused]] const ssize_t sent = ::write(StepPipe, &code, 1);
}

class QvkRaceTest : public QvkTest {};

// A folder on the input's path, swapped for a link to a root-only folder
// between the opening of the input and everything after: qvk keeps working in
// the folder it opened, so it neither removes the root-only file of the same
// name nor writes a file of the attacker's beside it.
TEST_F(QvkRaceTest, AFolderSwappedForALinkMidwayChangesNothingElsewhere)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string input;
        std::string inputBytes;
        Listing afterInTheOpenedFolder;
    };
    const std::string R = TextBytes(3000);
    const Case cases[] = {
        {"coding", {"-"}, "report", R, {{"report.qvk", Coded(R)}}},
        {"restoring", {"-d", "-"}, "report.qvk", Coded(R), {{"report", R}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("attacker"));
        fs::remove_all(path("victim"));
        fs::create_directories(path("attacker/sub"));
        fs::create_directory(path("victim"));
        fs::permissions(path("victim"), fs::perms::owner_all);
        writeFile("victim/report.qvk", "root's own coded report");
        writeFile("victim/report", "root's own report");
        writeFile("attacker/sub/" + c.input, c.inputBytes);

        Swapped = path("attacker/sub");
        Target = path("victim");
        std::vector<std::string> args = c.args;
        args.back() = path("attacker/sub/" + c.input);
        EXPECT_EQ(runInChild(args, swapFolderForLink), 0);

        Listing after;
        for (const auto &[name, contents] : listing())
            if (name.rfind("victim/", 0) == 0)
                after[name] = contents;
        EXPECT_EQ(after, (Listing{{"victim/", ""}, {"victim/report", "root's own report"},
                                  {"victim/report.qvk", "root's own coded report"}}));
        Listing opened;
        for (const auto &entry : fs::directory_iterator(path("attacker/sub.old")))
            opened[entry.path().filename()] = readFile("attacker/sub.old/" + entry.path().filename().string());
        EXPECT_EQ(opened, c.afterInTheOpenedFolder);
    }
}

// The coded data, then the folder with its new name, are on disk before the
// input is removed: a power cut at any moment leaves one of them whole.
TEST_F(QvkRaceTest, TheOutputAndItsFolderAreSyncedBeforeTheInputIsRemoved)
{
    writeFile("report.dat", TextBytes(10000));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    StepPipe = ends[1];
    EXPECT_EQ(runInChild({path("report.dat")}, sendStep), 0);
    ::close(ends[1]);
    std::string steps;
    char buffer[64];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        steps.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    const auto code = [](ReplaceStep step) { return static_cast<char>('0' + static_cast<int>(step)); };
    const std::string expected = {code(ReplaceStep::SourceOpened), code(ReplaceStep::DataSynced),
                                  code(ReplaceStep::NameTaken),    code(ReplaceStep::FolderSynced),
                                  code(ReplaceStep::FolderSynced), code(ReplaceStep::SourceRemoved),
                                  code(ReplaceStep::FolderSynced)};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(listing(), (Listing{{"report.dat.qvk", Coded(TextBytes(10000))}}));
}

// Coding another user's file, the output cannot keep its owner and group: it
// is then the caller's, and for the caller alone.
TEST_F(QvkRaceTest, AnOutputThatCannotKeepTheOwnerIsForTheCallerAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    fs::permissions(dir(), fs::perms::all);
    writeFile("shared", TextBytes(500));
    ASSERT_EQ(::chmod(path("shared").c_str(), 0664), 0);
    ASSERT_EQ(::chown(path("shared").c_str(), 0, 0), 0);

    EXPECT_EQ(runInChild({"-k", path("shared")}, nullptr, true), 0);
    struct stat output {};
    ASSERT_EQ(::stat(path("shared.qvk").c_str(), &output), 0);
    EXPECT_EQ(output.st_uid, Nobody);
    EXPECT_EQ(output.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile("shared.qvk"), Coded(TextBytes(500)));
}

} // namespace
