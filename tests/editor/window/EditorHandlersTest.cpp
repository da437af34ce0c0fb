// The editor's commands run from the main window: menu item and tool button
// of each command, Save of an untitled document, the editor's state across
// page moves, and file errors on their way to the standard error display.
#include "EditCommands.h"
#include "PrintQString.h"
#include "EditorDocument.h"
#include "FindDialog.h"
#include "RichEditBox.h"
#include "MenuItems.h"
#include "ScriptedPrompts.h"
#include "TForm1.h"

#include <QFile>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>


namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so the checks on its contents fail instead of
    // needing a separate existence test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Googletest builds a new fixture for each test, so every test starts with its own window,
// scripted prompts and empty folder.
class EditorHandlers : public ::testing::Test {
protected:
    EditorHandlers()
    {
        form.show();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // doesn't allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.Image2Click(nullptr);  // the Editor page
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // The text arrives as key events at the caret, as if typed, so it also marks the document
    // modified.
    void type(const QString &text)
    {
        form.RichEdit1->setFocus();
        QTest::keyClicks(form.RichEdit1, text);
    }

    QString statusText() const { return form.StatusBar1->findChild<QLabel *>("StatusText")->text(); }

    // Declared first and so destroyed last: the folder outlives the form that has files in it open
    // for editing.
    QTemporaryDir folder;
    // The form receives ownership through the unique_ptr below. This raw pointer is kept to script
    // answers and read the logs, and must be declared before form, whose initialiser uses it.
    ScriptedPrompts *prompts = new ScriptedPrompts;
    TForm1 form{std::unique_ptr<Prompts>(prompts)};
};

// The two ways to each command: the File menu's item and the tool bar's button.
struct Twin {
    const char *name;
    // Takes the form as an argument because SaveTwins is built before any fixture exists.
    std::function<void(TForm1 &)> press;
};

const Twin SaveTwins[] = {
    {"Save1", [](TForm1 &f) { choose(f.Save1); }},
    {"ToolButton4", [](TForm1 &f) { f.ToolButton4->click(); }},
};

TEST_F(EditorHandlers, SaveOfAnUntitledDocumentRunsSaveAsThenSavesWithoutADialog)
{
    for (const Twin &save : SaveTwins) {
        SCOPED_TRACE(save.name);
        // The second pass reuses the same form, so New has to make the document untitled again.
        // The first pass ended with a save, which leaves no unsaved changes at this point.
        choose(form.New1);
        type("text");
        // Drops the dialogs logged by the previous pass, so that the counts below start from zero.
        prompts->fileDialogs.clear();

        // An empty optional is the scripted answer for a cancelled file dialog.
        prompts->files = {std::nullopt};
        save.press(form);  // cancelled: nothing written, still untitled
        EXPECT_EQ(prompts->fileDialogs, std::vector<QString>({"SaveDialog1"}));
        EXPECT_TRUE(form.editor->isUntitled());
        EXPECT_TRUE(form.RichEdit1->document()->isModified());

        // Each twin saves under its own name, so the second can't pass on content the first one
        // wrote.
        const QString file = path(QString::fromLatin1(save.name) + ".rtf");
        prompts->files = {file};
        save.press(form);
        // The log still holds the cancelled dialog, hence two entries.
        EXPECT_EQ(prompts->fileDialogs, std::vector<QString>({"SaveDialog1", "SaveDialog1"}));
        EXPECT_TRUE(contentOf(file).startsWith("{\\rtf1"));
        EXPECT_EQ(form.editor->CurrentFileName(), file);
        EXPECT_EQ(statusText(), file);

        type(" more");
        save.press(form);  // titled now: no dialog
        EXPECT_EQ(prompts->fileDialogs.size(), 2u);
        EXPECT_FALSE(form.RichEdit1->document()->isModified());
        // Finding "text more" in one piece shows that the save left the caret at the end and the
        // format unchanged.
        EXPECT_TRUE(contentOf(file).contains("text more"));
    }
}

TEST_F(EditorHandlers, MenuItemAndToolButtonOfEachCommandRunTheSameSteps)
{
    QFile source(path("a.txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // Written without the Text flag, so the CR LF reaches the file as it stands. Open must turn it
    // into a single line break, as the expected "opened\ntext" shows.
    source.write("opened\r\ntext");
    source.close();

    const Twin opens[] = {{"Open1", [](TForm1 &f) { choose(f.Open1); }},
                          {"ToolButton2", [](TForm1 &f) { f.ToolButton2->click(); }}};
    const Twin saveAses[] = {{"SaveAs1", [](TForm1 &f) { choose(f.SaveAs1); }},
                             {"ToolButton3", [](TForm1 &f) { f.ToolButton3->click(); }}};
    const Twin news[] = {{"New1", [](TForm1 &f) { choose(f.New1); }},
                         {"ToolButton1", [](TForm1 &f) { f.ToolButton1->click(); }}};
    // The three arrays run in parallel: index 0 is the menu item and index 1 the tool button.
    for (int twin = 0; twin < 2; ++twin) {
        SCOPED_TRACE(opens[twin].name);
        // Without this, the focus check after Open could pass on focus the editor already had.
        form.ToolButton8->setFocus();  // away from the editor
        prompts->files = {path("a.txt")};
        opens[twin].press(form);
        EXPECT_EQ(form.RichEdit1->toPlainText(), "opened\ntext");
        EXPECT_EQ(statusText(), path("a.txt"));
        EXPECT_TRUE(form.RichEdit1->hasFocus()) << "Open gives the editor the keyboard";

        // The passes write copy0.wri and copy1.wri. The opened file was plain text, yet Save As to
        // a .wri name has to produce RTF.
        const QString copy = path(QString("copy%1.wri").arg(twin));
        prompts->files = {copy};
        saveAses[twin].press(form);
        EXPECT_EQ(form.editor->CurrentFileName(), copy);
        EXPECT_EQ(statusText(), copy);
        EXPECT_TRUE(contentOf(copy).startsWith("{\\rtf1"));

        news[twin].press(form);
        EXPECT_TRUE(form.editor->isUntitled());
        EXPECT_EQ(form.RichEdit1->toPlainText(), QString());
        EXPECT_EQ(statusText(), QString());
    }
    // Covers both passes: no command on the way showed a message, neither an error nor a question
    // about changes.
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorHandlers, TheDocumentPathStatusTextAndFindDialogOutlastPageMoves)
{
    type("kept text");
    const QString file = path("kept.txt");
    prompts->files = {file};
    choose(form.SaveAs1);
    // Typed after the save, so the text on screen differs from the file. If a page move reloaded
    // or saved the document, the text or modified checks below would fail.
    type(" unsaved");
    choose(form.Find1);
    form.editCommands->FindDialog1->findTextBox()->setText("kept");

    // Each entry leaves the Editor page by a different route; the Player is reached by way of
    // Start.
    const std::function<void()> otherPages[] = {
        [&] { form.Label1Click(nullptr); },                            // Start
        [&] { form.About1Click(nullptr); },                            // About
        [&] { form.CodeDecode1Click(nullptr); },                       // Coding
        [&] { form.Label1Click(nullptr); form.Image11Click(nullptr); }, // Player
    };
    for (const auto &leave : otherPages) {
        leave();
        EXPECT_FALSE(form.RichEdit1->isVisible());
        EXPECT_TRUE(form.StatusBar1->isVisible());
        EXPECT_TRUE(form.StatusBar1->findChild<QLabel *>("StatusText")->isVisible());
        EXPECT_EQ(statusText(), file);
        EXPECT_TRUE(form.editCommands->FindDialog1->isVisible());

        // Goes back through Start whichever page was shown, so every pass ends on the Editor page,
        // ready for the next entry.
        form.Label1Click(nullptr);
        form.Image2Click(nullptr);
        EXPECT_TRUE(form.RichEdit1->isVisible());
        EXPECT_EQ(form.RichEdit1->toPlainText(), "kept text unsaved");
        EXPECT_TRUE(form.RichEdit1->document()->isModified());
        EXPECT_EQ(form.editor->CurrentFileName(), file);
        EXPECT_EQ(statusText(), file);
        EXPECT_EQ(form.editCommands->FindDialog1->findText(), "kept");
    }
}

TEST_F(EditorHandlers, AFailedSaveReachesTheErrorDisplayAndChangesNothing)
{
    // The document gets a subfolder of its own so that the test can delete it later without
    // touching the fixture's folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    const QString file = path("sub/doc.txt");
    type("text");
    prompts->files = {file};
    choose(form.SaveAs1);
    type(" more");
    // Removing the folder makes the next save fail with "No such file or directory" for any user,
    // whereas withdrawn write permission would not stop root.
    ASSERT_TRUE(QDir(path("sub")).removeRecursively());

    form.ToolButton4->click();
    // Asserted because the next lines read messages[0].
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text, QString("Cannot create file \"%1\". No such file or directory").arg(file));
    EXPECT_EQ(prompts->messages[0].icon, MsgIcon::Error);
    // The edits still count as unsaved and the path is kept, so the user loses nothing and can
    // save again.
    EXPECT_TRUE(form.RichEdit1->document()->isModified());
    EXPECT_EQ(statusText(), file);
    EXPECT_EQ(form.editor->CurrentFileName(), file);
}

} // namespace
