// The document commands New, Open, Save and Save As on real files, with the
// dialogs answered by a script.
#include "DocumentFixture.h"
#include "PrintQString.h"

#include "DocumentFormat.h"
#include "ErrorDisplay.h"
#include "FileSizeLimit.h"
#include "OrdinaryUser.h"
#include "QtFileDialog.h"
#include "RichEditBox.h"
#include "ScriptedPrompts.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>


namespace {

// Opening with WriteOnly creates the file or empties an existing one. The bytes are on disk when
// this returns, because the QFile closes as it goes out of scope. A failed ASSERT leaves this
// helper but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Callers
// therefore compare with contents that are not empty, so a missing file shows up as a mismatch.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a command leaves behind that a failed or cancelled one must not change.
struct EditorState {
    QString text;
    QString currentFileName;
    bool modified;
    bool readOnly;
    QString statusText;
    // Compares every member, so a field added here is checked wherever two states are compared. It
    // must then also be filled in by state() and shown by PrintTo.
    bool operator==(const EditorState &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorState. Without it a failed comparison would show the raw bytes of the struct.
void PrintTo(const EditorState &s, std::ostream *out)
{
    *out << "{text \"" << s.text.toStdString() << "\", file \"" << s.currentFileName.toStdString()
         << "\", modified " << s.modified << ", read-only " << s.readOnly << ", status \""
         << s.statusText.toStdString() << "\"}";
}

class EditorDocumentTest : public DocumentFixture {
protected:
    // The values follow the member order of EditorState. Both file name and status text are
    // strings, so swapping two of them would still compile and compare the wrong things.
    EditorState state() const
    {
        return {RichEdit1.toPlainText(), document.CurrentFileName(), RichEdit1.document()->isModified(),
                RichEdit1.isReadOnly(), document.statusText()};
    }

    // The answer has to be in the script before open() runs, because the command asks for the file
    // name during the call.
    void openFile(const QString &file)
    {
        prompts.files.push_back(file);
        document.open();
    }

    // The user types into the document.
    void type(const QString &text)
    {
        // Editing through a cursor on the document is not stopped by the widget's read-only flag,
        // which holds back the user's own input.
        QTextCursor cursor(RichEdit1.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    // A titled document with unsaved changes, its file holding `old`.
    void editedDocumentOf(const QString &file, const QByteArray &old = "old")
    {
        // Afterwards the file still holds `old` while the editor shows `old` followed by " and
        // more". A test can thus tell by the file alone whether a save took place.
        writeFile(file, old);
        openFile(file);
        type(" and more");
        ASSERT_TRUE(RichEdit1.document()->isModified());
    }
};

TEST_F(EditorDocumentTest, StartsUntitledWithTheDialogsFileTypesInOrder)
{
    EXPECT_TRUE(document.isUntitled());
    EXPECT_EQ(document.CurrentFileName(), QString());
    EXPECT_EQ(document.statusText(), QString());

    // Turns each row into one string, label and patterns together, so a single list comparison
    // checks wording, patterns and order. The first Open row becomes "TextFiles (*.txt) = *.txt".
    const auto labels = [](const FileDialog &dialog) {
        QStringList rows;
        for (const FileFilter &row : dialog.filters())
            rows << row.label + " = " + row.patterns.join(";");
        return rows;
    };
    // Labels are compared to the letter, with their uneven spacing. The Batch label ends in a
    // space, which gives two spaces before the equals sign, and the Save dialog words several rows
    // differently.
    EXPECT_EQ(labels(document.OpenDialog1),
              QStringList({"TextFiles (*.txt) = *.txt", "WordPad files(*.wri) = *.wri", "HTM files (htm) = *.htm",
                           "HTML files(html) = *.html", "Batch files(*.bat)  = *.bat",
                           "Register files(*.reg) = *.reg", "Register key(*.key) = *.key",
                           "INI files(*.ini) = *.ini", "INF files(*.inf) = *.inf",
                           "Help log files(*.log) = *.log"}));
    EXPECT_EQ(labels(document.SaveDialog1),
              QStringList({"Text Files(*.txt) = *.txt", "WordPad files(*.wri) = *.wri",
                           "HTM files(*.htm) = *.htm", "HTML files(*.html) = *.html",
                           "Batch files(*.bat) = *.bat", "Register files(*.reg) = *.reg",
                           "Register key(*.key) = *.key", "INI files(*.ini) = *.ini",
                           "INF files(*.inf) = *.inf", "Help log files(*.log) = *.log"}));

    EXPECT_EQ(document.OpenDialog1.kind(), FileDialog::Kind::Open);
    const FileDialogOptions open = document.OpenDialog1.options();
    // The whole expression is false only when none of the four options is set; the Save dialog
    // below must have all four.
    EXPECT_FALSE(open.overwritePrompt || open.createPrompt || open.pathMustExist || open.noReadOnlyReturn);
    EXPECT_EQ(document.SaveDialog1.kind(), FileDialog::Kind::Save);
    const FileDialogOptions save = document.SaveDialog1.options();
    EXPECT_TRUE(save.overwritePrompt && save.createPrompt && save.pathMustExist && save.noReadOnlyReturn);
}

// The real dialogs, as the user first sees them: every row's label exactly
// as written, the first row chosen and no name.
TEST_F(EditorDocumentTest, TheRealDialogsShowTheirRowsAsWrittenWithTheFirstChosenAndNoName)
{
    struct Shown {
        QStringList labels;
        // Starts at a value no chosen row can have, so a callback that never ran is not mistaken
        // for the first row being chosen.
        int chosen = -1;
        QString name;
    };
    const auto shownBy = [](FileDialog &dialog) {
        Shown shown;
        // The timer has to be started first, because runFileDialog blocks until the dialog closes.
        // The callback then runs inside the dialog's own event loop, and `shown` outlives it since
        // the call returns before the lambda does.
        QTimer::singleShot(0, [&shown] {
            auto *qt = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(qt, nullptr);
            // "fileTypeCombo" and "fileNameEdit" are object names inside Qt's own widget dialog. A
            // native platform dialog has no such children, so this relies on the Qt one being
            // shown.
            auto *types = qt->findChild<QComboBox *>("fileTypeCombo");
            for (int i = 0; i < types->count(); ++i)
                shown.labels << types->itemText(i);
            shown.chosen = types->currentIndex();
            shown.name = qt->findChild<QLineEdit *>("fileNameEdit")->text();
            // Ends the modal loop, which lets runFileDialog return; the rejected dialog must come
            // back as no file name.
            qt->reject();
        });
        EXPECT_EQ(runFileDialog(dialog, nullptr), std::nullopt);
        return shown;
    };
    const Shown open = shownBy(document.OpenDialog1);
    EXPECT_EQ(open.labels,
              QStringList({"TextFiles (*.txt)", "WordPad files(*.wri)", "HTM files (htm)", "HTML files(html)",
                           "Batch files(*.bat) ", "Register files(*.reg)", "Register key(*.key)",
                           "INI files(*.ini)", "INF files(*.inf)", "Help log files(*.log)"}));
    EXPECT_EQ(open.chosen, 0);
    EXPECT_EQ(open.name, QString());
    const Shown save = shownBy(document.SaveDialog1);
    EXPECT_EQ(save.labels,
              QStringList({"Text Files(*.txt)", "WordPad files(*.wri)", "HTM files(*.htm)", "HTML files(*.html)",
                           "Batch files(*.bat)", "Register files(*.reg)", "Register key(*.key)",
                           "INI files(*.ini)", "INF files(*.inf)", "Help log files(*.log)"}));
    EXPECT_EQ(save.chosen, 0);
    EXPECT_EQ(save.name, QString());
}

TEST_F(EditorDocumentTest, CancelledDialogsChangeNothingAndWriteNothing)
{
    editedDocumentOf(path("a.txt"));
    // A successful Open makes the editor writable, so setting read-only first makes a cancelled
    // Open that resets the flag too early visible in the comparison.
    RichEdit1.setReadOnly(true);
    const EditorState before = state();

    // One cancelled answer for Open and one for Save As.
    prompts.files = {std::nullopt, std::nullopt};
    document.open();
    document.saveAs();

    EXPECT_EQ(state(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"a.txt"}));
    EXPECT_EQ(readFile(path("a.txt")), "old");
    // The first OpenDialog1 comes from editedDocumentOf; the other two entries are the cancelled
    // commands.
    EXPECT_EQ(prompts.fileDialogs, std::vector<QString>({"OpenDialog1", "OpenDialog1", "SaveDialog1"}));
}

TEST_F(EditorDocumentTest, SaveAsOfAnUntitledDocumentWritesRtfAndTitlesIt)
{
    type("first line\nsecond line");
    prompts.files = {path("new.txt")};
    document.saveAs();

    EXPECT_TRUE(isRtf(readFile(path("new.txt"))));
    EXPECT_FALSE(document.isUntitled());
    // After the save the document counts as unmodified, and both the current file name and the
    // status text are the full path.
    EXPECT_EQ(state(), (EditorState{"first line\nsecond line", path("new.txt"), false, false, path("new.txt")}));
}

TEST_F(EditorDocumentTest, NewEmptiesTheDocumentWithoutAQuestionAndKeepsTheReadOnlyState)
{
    editedDocumentOf(path("a.txt"));
    // New keeps this flag, whereas Open clears it, so the expected state below is empty and
    // unmodified but still read-only.
    RichEdit1.setReadOnly(true);
    document.newDocument();

    EXPECT_TRUE(document.isUntitled());
    EXPECT_EQ(state(), (EditorState{"", "", false, true, ""}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(prompts.fileDialogs.size(), 1u);  // only the Open before
}

TEST_F(EditorDocumentTest, NewStartsWithoutTheFormatOfTheTextBefore)
{
    // The sample sets font, size, bold and italic, so each property checked below would be present
    // if the old format leaked. RTF counts \fs in half points, which makes \fs40 a size of 20
    // points.
    writeFile(path("bold.rtf"), R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs40\b\i bold\par})");
    openFile(path("bold.rtf"));
    // Text typed at a cursor takes the format of the text before it. Moving behind the bold word
    // makes the typed text inherit that format unless New clears it.
    RichEdit1.moveCursor(QTextCursor::End);
    document.newDocument();
    RichEdit1.insertPlainText("typed");

    // Looks at the first run of text in the first block. hasProperty asks whether a property was
    // set at all, so even an explicit normal weight would fail here.
    const QTextCharFormat format = RichEdit1.document()->begin().begin().fragment().charFormat();
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontItalic));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontFamilies));
}

TEST_F(EditorDocumentTest, NewBreaksLinesBetweenWordsAgainAfterADocumentWithAnOverlongWord)
{
    // One word of 5000 letters with no place to break. The ASSERT after opening makes sure the
    // wrap mode really changed, since otherwise the check after New would prove nothing.
    writeFile(path("long.txt"), QByteArray(5000, 'w'));
    openFile(path("long.txt"));
    ASSERT_EQ(RichEdit1.wordWrapMode(), QTextOption::WrapAnywhere);
    document.newDocument();
    EXPECT_EQ(RichEdit1.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(EditorDocumentTest, OpenReplacesUnsavedChangesAndLeavesTheEditorWritable)
{
    type("unsaved");
    RichEdit1.setReadOnly(true);
    // The file has Windows line ends; the editor's text has a plain "\n" for each, as the expected
    // state shows.
    writeFile(path("b.ini"), "[section]\r\nkey=value\r\n");
    openFile(path("b.ini"));

    EXPECT_EQ(state(), (EditorState{"[section]\nkey=value\n", path("b.ini"), false, false, path("b.ini")}));
    // The unsaved text is dropped without a question, so the script must have recorded no message.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(EditorDocumentTest, SaveAfterOpenWritesTheOpenedFileWithoutADialog)
{
    editedDocumentOf(path("c.txt"));
    document.saveToCurrentFile();

    // The single entry is the Open made by editedDocumentOf; Save itself must not add one.
    EXPECT_EQ(prompts.fileDialogs, std::vector<QString>({"OpenDialog1"}));
    EXPECT_TRUE(isRtf(readFile(path("c.txt"))));
    EXPECT_EQ(state(), (EditorState{"old and more", path("c.txt"), false, false, path("c.txt")}));
}

TEST_F(EditorDocumentTest, SaveCreatesTheFileAgainWhenItWasDeleted)
{
    // The document stays open with its name while the file disappears, so Save has to create the
    // file and cannot count on replacing one.
    editedDocumentOf(path("d.txt"));
    ASSERT_TRUE(QFile::remove(path("d.txt")));
    document.saveToCurrentFile();
    EXPECT_TRUE(isRtf(readFile(path("d.txt"))));
}

// A plain-text file saved again holds RTF, and opening that shows the same
// lines without any control words.
TEST_F(EditorDocumentTest, PlainTextSavedBecomesRtfAndReopensWithTheSameLines)
{
    // Braces and backslashes have a meaning in RTF and come back as text only if they were
    // escaped. The other cases cover a tab, an empty line in the middle, blank lines at the start,
    // and text with and without a final line end.
    const QByteArray cases[] = {
        "one line",
        "[boot]\r\nshell=Explorer.exe\r\n\r\n; {braces} and \\backslashes\\\r\n\tlast",
        "\n\nblank lines first\n",
    };
    for (const QByteArray &plain : cases) {
        SCOPED_TRACE(plain.toStdString());
        writeFile(path("plain.txt"), plain);
        openFile(path("plain.txt"));
        const QString lines = RichEdit1.toPlainText();
        document.saveToCurrentFile();
        ASSERT_TRUE(isRtf(readFile(path("plain.txt"))));

        // Empties the editor between saving and opening, so the lines compared next can come only
        // from the saved file.
        document.newDocument();
        openFile(path("plain.txt"));
        EXPECT_EQ(RichEdit1.toPlainText(), lines);
        // Compares with the source as well as with the first reading, so a line lost in both
        // readings is noticed. "\r\n" counts as one line end.
        EXPECT_EQ(RichEdit1.toPlainText(), QString::fromLatin1(plain).replace("\r\n", "\n"));
    }
}

TEST_F(EditorDocumentTest, SavedFileBringsTheEditorsFontBack)
{
    QFont font(QStringLiteral("Arial Black"));
    font.setPointSize(14);
    // This sets the widget's default font and not a format on the text. The save has to write that
    // font into the file for it to come back.
    RichEdit1.setFont(font);
    type("heavy");
    prompts.files = {path("font.wri")};
    document.saveAs();

    // With the default font reset, Arial Black at 14 points can be found below only if the file
    // brought it.
    RichEdit1.setFont(QFont());
    document.newDocument();
    openFile(path("font.wri"));
    QTextCursor cursor(RichEdit1.document());
    // A cursor's charFormat describes the character before it, so one step forward reads the
    // format of the "h".
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().font().family(), "Arial Black");
    EXPECT_EQ(cursor.charFormat().font().pointSize(), 14);
}

TEST_F(EditorDocumentTest, ANameWithoutExtensionIsWrittenExactlyAsGiven)
{
    type("text");
    // The chosen row has the pattern *.html, yet no extension may be added: the folder must hold
    // "report" and not "report.html".
    document.SaveDialog1.filterIndex = 3;  // the HTML row chosen
    prompts.files = {path("report")};
    document.saveAs();

    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"report"}));
    EXPECT_EQ(document.CurrentFileName(), path("report"));
}

TEST_F(EditorDocumentTest, AFileThatCannotBeOpenedLeavesTheDocumentAndStateAsTheyWere)
{
    // A folder with a file's name: it exists, but opening it as a file has to fail with a reason
    // of its own.
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.txt"));
    struct Case { QString name; QString reason; };
    const Case cases[] = {
        {"missing.txt", "No such file or directory"},
        {"folder.txt", "Is a directory"},
        {"gone/missing.txt", "No such file or directory"},
    };
    editedDocumentOf(path("a.txt"));
    // Text, file name, modified flag and read-only flag all differ here from those of a fresh
    // editor, so a failed Open that resets any of them is caught.
    RichEdit1.setReadOnly(true);
    const EditorState before = state();
    for (const Case &c : cases) {
        prompts.files = {path(c.name)};
        try {
            document.open();
            ADD_FAILURE() << "no error for " << c.name.toStdString();
        } catch (const PlatformError &error) {
            // The two-argument form of arg() fills %1 and %2 in one pass, so a percent sign within
            // the path is not taken for a place marker.
            EXPECT_EQ(error.message(), QString("Cannot open file \"%1\". %2").arg(path(c.name), c.reason));
        }
        EXPECT_EQ(state(), before) << c.name.toStdString();
    }
}

TEST_F(EditorDocumentTest, AFileOthersMayNotReadCannotBeOpened)
{
    // Qt writes permissions as one hex digit each for owner, user, group and others, so 0x7777
    // lets everyone read, write and enter. A QTemporaryDir is otherwise closed to other users, and
    // Open would fail at the folder instead of at the file.
    QFile::setPermissions(folder.path(), QFile::Permissions(0x7777));
    writeFile(path("secret.txt"), "secret");
    QFile::setPermissions(path("secret.txt"), QFile::ReadOwner | QFile::WriteOwner);
    type("kept");
    const EditorState before = state();
    prompts.files = {path("secret.txt")};
    // Permission bits do not hold back root, so the Open has to run as an ordinary user. The files
    // are prepared before this point, while the test still has its own rights.
    const OrdinaryUser user;
    EXPECT_THROW(document.open(), PlatformError);
    EXPECT_EQ(state(), before);
}

// Saves that fail part way: the old file stays as it was, and so does every
// value of the editor's state.
TEST_F(EditorDocumentTest, AFailedSaveLeavesTheOldFileAndTheStateAsTheyWere)
{
    struct Case {
        const char *name;
        bool saveAs;
        // No value means the save runs without a size limit.
        std::optional<FileSizeLimit::Signal> sizeLimit;
        // Runs after the document is opened and edited and its state recorded, but before the
        // save.
        std::function<void()> breakIt;
        // %1 stands for the path being saved to, which is the opened file for Save and
        // sub/other.txt for Save As.
        QString error;
    };
    const auto removeFolder = [this] { ASSERT_TRUE(QDir(path("sub")).removeRecursively()); };
    const Case cases[] = {
        {"file size limit", false, FileSizeLimit::Signal::Ignored, [] {}, "Cannot write file \"%1\". File too large"},
        // SIGXFSZ would end the program, and the unsaved document with it
        {"file size limit, the signal left to the program", false, FileSizeLimit::Signal::LeftAsItIs, [] {},
         "Cannot write file \"%1\". File too large"},
        {"folder vanished", false, std::nullopt, removeFolder, "Cannot create file \"%1\". No such file or directory"},
        {"save as into a vanished folder", true, std::nullopt,
         [&] {
             removeFolder();
             prompts.files = {path("sub/other.txt")};
         },
         "Cannot create file \"%1\". No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder.path()).mkpath("sub"));
        const QString file = path("sub/doc.txt");
        editedDocumentOf(file, "old contents");
        // Brings the text well above the 1000-byte limit set below, so the write has to fail part
        // way. The old contents are 12 bytes and are written before the limit applies.
        type(QString(4000, QChar('x')));
        const EditorState before = state();
        c.breakIt();
        const QString target = c.saveAs ? path("sub/other.txt") : file;
        try {
            // Lives inside the try block, so an exception destroys it before the handler runs and
            // the checks afterwards are made without the limit.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(1000, *c.sizeLimit);
            c.saveAs ? document.saveAs() : document.saveToCurrentFile();
            ADD_FAILURE() << "no error";
        } catch (const PlatformError &error) {
            EXPECT_EQ(error.message(), c.error.arg(target));
        }
        EXPECT_EQ(state(), before);
        // In the vanished-folder cases there is no old file left to compare; the size-limit cases
        // must find it unchanged and alone.
        if (QFileInfo::exists(path("sub"))) {
            EXPECT_EQ(readFile(file), "old contents");
            EXPECT_EQ(QDir(path("sub")).entryList(QDir::Files), QStringList({"doc.txt"}));  // no temporary left
        }
        // Clears the folder so that the next case starts from a new one, whether or not this case
        // had removed it.
        QDir(path("sub")).removeRecursively();
    }
}

TEST_F(EditorDocumentTest, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    writeFile(path("target.txt"), "old");
    ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
    openFile(path("link.txt"));
    document.saveToCurrentFile();

    // Renaming a new file over the link's own path would turn the link into a plain file. The
    // checks require that the link still points to the same target and that the target holds the
    // new text.
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(QFileInfo(path("link.txt")).symLinkTarget(), path("target.txt"));
    EXPECT_TRUE(isRtf(readFile(path("target.txt"))));
}

TEST_F(EditorDocumentTest, SaveThroughALinkWhoseTargetWasDeletedCreatesTheTargetAgain)
{
    writeFile(path("target.txt"), "old");
    ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
    openFile(path("link.txt"));
    // The link now points to nothing. Save has to write to the path the link names, since there is
    // no existing file to find behind it.
    ASSERT_TRUE(QFile::remove(path("target.txt")));
    document.saveToCurrentFile();

    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_TRUE(isRtf(readFile(path("target.txt"))));
}

TEST_F(EditorDocumentTest, SaveKeepsTheFilesPermissions)
{
    // Qt reports the rights of the file's owner and of the current user separately, and here they
    // are the same person. Both sets are listed so that the exact comparison with permissions()
    // holds. The mode is 0640.
    const QFile::Permissions ownerReadWriteGroupRead =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    writeFile(path("e.txt"), "old");
    QFile::setPermissions(path("e.txt"), ownerReadWriteGroupRead);
    openFile(path("e.txt"));
    document.saveToCurrentFile();

    EXPECT_TRUE(isRtf(readFile(path("e.txt"))));
    EXPECT_EQ(QFileInfo(path("e.txt")).permissions(), ownerReadWriteGroupRead);
}

TEST_F(EditorDocumentTest, InAFolderThatTakesNoNewFileTheFileIsWrittenInPlace)
{
    QFile::setPermissions(folder.path(), QFile::Permissions(0x7777));
    ASSERT_TRUE(QDir(folder.path()).mkdir("shut"));
    const QString file = path("shut/f.txt");
    writeFile(file, "old");
    QFile::setPermissions(file, QFile::Permissions(0x6666));
    // 0x5555 lets everyone read and enter the folder but not create files in it, while 0x6666
    // keeps the file itself writable. Writing into the existing file is then the one way left to
    // save.
    QFile::setPermissions(path("shut"), QFile::Permissions(0x5555));
    {
        // The inner block ends the ordinary user's part before the folder's permissions are
        // changed again, which takes the rights of its owner.
        const OrdinaryUser user;
        openFile(file);
        type(" and more");
        document.saveToCurrentFile();
    }
    QFile::setPermissions(path("shut"), QFile::Permissions(0x7777));
    // Emptying the editor first makes sure the text compared comes from the file on disk.
    document.newDocument();
    openFile(file);
    EXPECT_EQ(RichEdit1.toPlainText(), "old and more");
}

TEST_F(EditorDocumentTest, AFileThatBecameReadOnlyIsNotReplaced)
{
    QFile::setPermissions(folder.path(), QFile::Permissions(0x7777));
    const QString file = path("g.txt");
    editedDocumentOf(file, "old");
    // The file is now read-only for everyone while its folder stays writable. Replacing it by
    // renaming would be permitted by the system, so Save has to respect the file's own
    // permissions.
    QFile::setPermissions(file, QFile::Permissions(0x4444));
    const EditorState before = state();
    {
        const OrdinaryUser user;
        EXPECT_THROW(document.saveToCurrentFile(), PlatformError);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(readFile(file), "old");
}

TEST_F(EditorDocumentTest, TheStatusTextFillsTheBarAndOutlastsTemporaryMessages)
{
    writeFile(path("h.txt"), "x");
    openFile(path("h.txt"));
    auto *label = StatusBar1.findChild<QLabel *>("StatusText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), path("h.txt"));
    // A screen reader gets the label's accessible name, so this has to follow the text shown.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), path("h.txt"))
        << "the status text is read as the label's name";

    // With a bar 600 wide, a label wider than 400 must be stretching across it and not just
    // fitting its text.
    StatusBar1.resize(600, 20);
    StatusBar1.show();
    // QStatusBar hides its ordinary widgets while a temporary message is shown and leaves
    // permanent ones in place. The label stays visible only if it was added as a permanent one.
    StatusBar1.showMessage("a tool tip's status text");
    EXPECT_TRUE(label->isVisible());
    EXPECT_GT(label->width(), 400);
}

} // namespace
