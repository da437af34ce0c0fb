// The window at work: clicks landing on the topmost control, the exit
// question, closing, the error display, help, the home page, the Coding page's
// buttons and starting without a display.

#include "CodingPage.h"
#include "HelpViewer.h"
#include "RichEditBox.h"
#include "MenuItems.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The clicks are aimed at points of the window instead of named controls, so the stacking order
// decides who receives them.
TEST(OverlayClicks, LandOnTheTopmostControl)
{
    Scripted s;
    showWindow(s.form);
    s.form.Image11Click(nullptr);
    // Where Image2, Image3 and Image4 lie, Image9 or Panel1 take the click.
    for (QPoint p : {QPoint(360, 50), QPoint(500, 110), QPoint(530, 230)})
        clickAt(s.form, p);
    EXPECT_TRUE(s.form.RichEdit1->isHidden()) << "Image2 did not open the editor";
    EXPECT_TRUE(s.form.Image5->isHidden()) << "Image3 did not open About";
    EXPECT_TRUE(s.prompts->messages.empty()) << "Image4 did not ask to exit";
    // The strip of Image11 right of Panel1 re-opens the Player page: no change.
    QSignalSpy image11(s.form.Image11, &GraphicControl::clicked);
    QSignalSpy image10(s.form.Image10, &GraphicControl::clicked);
    QSignalSpy label7(s.form.Label7, &GraphicControl::clicked);
    clickAt(s.form, QPoint(720, 200));
    EXPECT_EQ(image11.count(), 1) << "the strip is Image11's";
    EXPECT_FALSE(s.form.Image9->isHidden());
    // Label7 lies above the right end of Image10: the click leaves the page.
    clickAt(s.form, QPoint(260, 56));
    EXPECT_EQ(label7.count(), 1);
    EXPECT_EQ(image10.count(), 0);
    EXPECT_TRUE(s.form.Image9->isHidden());
    EXPECT_TRUE(s.prompts->fileDialogs.empty()) << "Image10 did not open a file";
    EXPECT_FALSE(s.form.Image2->isHidden());
}

// The steps depend on one another: a point hits the named control only on the page that the click
// before it opened. The path is Start, Editor, Start, About, Start, Player, Start, and then the
// exit question.
TEST(OverlayClicks, StartPageButtonsWork)
{
    Scripted s;
    showWindow(s.form);
    clickAt(s.form, QPoint(400, 60));
    EXPECT_FALSE(s.form.RichEdit1->isHidden());
    clickAt(s.form, QPoint(40, 104));  // Label1
    clickAt(s.form, QPoint(550, 130)); // Image3
    EXPECT_FALSE(s.form.Image5->isHidden());
    clickAt(s.form, QPoint(350, 60));  // Image6
    clickAt(s.form, QPoint(400, 200)); // Image11
    EXPECT_FALSE(s.form.Image9->isHidden());
    clickAt(s.form, QPoint(260, 56));  // Label7
    // The answer has to be in place before the click, as the question is put and answered within
    // it.
    s.prompts->answers = {MsgResult::No};
    clickAt(s.form, QPoint(560, 240)); // Image4
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    EXPECT_EQ(s.prompts->messages[0].text, QStringLiteral("Exit?"));
}

// After No the Editor page must stand as it was, with its text box and File menu still showing.
TEST(ExitQuestion, NoChangesNothing)
{
    Scripted s;
    s.form.Image2Click(nullptr);
    s.prompts->answers = {MsgResult::No};
    s.form.Exit1Click(nullptr);
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    const ShownMessage &m = s.prompts->messages[0];
    EXPECT_EQ(m.text, QStringLiteral("Exit?"));
    EXPECT_EQ(m.caption, QStringLiteral("Quillvane"));
    EXPECT_EQ(m.buttons, MsgButtons::YesNo);
    EXPECT_EQ(m.icon, MsgIcon::None);
    EXPECT_FALSE(s.form.RichEdit1->isHidden());
    EXPECT_TRUE(s.form.File1->menuAction()->isVisible());
}

TEST(ExitQuestion, YesEndsTheProgramWithZeroEvenWithUnsavedText)
{
    Scripted s;
    s.form.Image2Click(nullptr);
    s.form.RichEdit1->setPlainText(QStringLiteral("unsaved"));
    s.prompts->answers = {MsgResult::Yes};
    // Run from inside the event loop: a request to quit made before exec() has started would have
    // no effect, and the loop would then not end.
    QTimer::singleShot(0, &s.form, [&] { s.form.Image4Click(nullptr); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(s.prompts->messages.size(), 1u) << "nothing asks about the unsaved text";
}

// Ends the test's event loop with a failure if the program did not end by itself.
void endAfter(QObject *context, int milliseconds)
{
    // The form is the timer's context, so a test that ends in time destroys the form and the timer
    // with it, and the failure below is not reported.
    QTimer::singleShot(milliseconds, context, [] {
        // Visible boxes are dismissed before the exit, so a handler still waiting for an answer
        // can return.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                box->reject();
        ADD_FAILURE() << "the program did not end";
        // The code 1 also fails the callers' check that exec() returned 0.
        QCoreApplication::exit(1);
    });
}

struct OpenWindow {
    const char *name;
    // Called from a running event loop, since opening may block until the window it opens is
    // closed.
    std::function<void(TForm1 &)> open;
};

class ClosingWhile : public ::testing::TestWithParam<OpenWindow> {};

// The window opens at 0 ms and the form is closed at 200 ms, while the opener may still be waiting
// inside its own loop. The program must end with 0 well before the 5 second limit.
TEST_P(ClosingWhile, AnotherWindowIsOpenEndsAtOnce)
{
    TForm1 form;  // real boxes and dialogs
    showWindow(form);
    QTimer::singleShot(0, &form, [&] { GetParam().open(form); });
    QTimer::singleShot(200, &form, [&] { form.close(); });
    endAfter(&form, 5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// The three kinds differ in what has to be unwound: a box that waits for an answer, a find dialog
// over the Editor, and a separate help window.
INSTANTIATE_TEST_SUITE_P(
    Closing, ClosingWhile,
    ::testing::Values(OpenWindow{"MessageBox", [](TForm1 &f) { f.Image4Click(nullptr); }},
                      OpenWindow{"FindDialog", [](TForm1 &f) { f.Image2Click(nullptr); f.Find1Click(nullptr); }},
                      OpenWindow{"HelpViewer", [](TForm1 &f) { f.Codingdecodinghelp1Click(nullptr); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Closing, DuringACodingRunEndsOnceItsFilesAreClosed)
{
    QTemporaryDir dir;
    QByteArray original;
    // Gives 7919 for i = 1 and 2944 for i = 13 (102'947 less 100'003), and no number comes twice
    // before i reaches 100'003. With the spaces this makes a little under 1.2 million bytes, work
    // enough for the close to arrive during the run.
    for (int i = 0; i < 200'000; ++i)
        original += QByteArray::number(qint64(i) * 7919 % 100'003) + ' ';
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target.qvk"));
    {
        // The inner scope closes the file, which writes out its buffer, before the run reads it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    TForm1 form;  // real boxes: the completion box must not hold the program
    showWindow(form);
    form.Image2Click(nullptr);
    form.CodeDecode1Click(nullptr);
    form.Edit4->setText(source);
    form.Edit5->setText(target);
    bool closedDuringRun = false;
    bool shownAfterClose = false;
    // Queued ahead of the close, so the run has begun when the second timer fires; closedDuringRun
    // confirms that order.
    QTimer::singleShot(0, &form, [&] { form.Button4->click(); });
    // Handled inside the run, as a close from the window frame would be.
    QTimer::singleShot(0, &form, [&] {
        closedDuringRun = form.coding->isRunning();
        form.close();
        // Still visible right after close() means that the close was put off until the run had
        // ended, and not carried out under the running code.
        shownAfterClose = form.isVisible();
    });
    endAfter(&form, 20000);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(closedDuringRun);
    EXPECT_TRUE(shownAfterClose) << "the run went on to its end";
    EXPECT_FALSE(form.coding->isRunning());
    // Hidden files are listed too, so a working file left behind under a dotted name would be
    // found. The list is in name order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"source", "target.qvk"}));
    // The target has content, so closing did not leave just an empty file.
    EXPECT_GT(QFileInfo(target).size(), 0);
}

TEST(ErrorDisplay, ShowsWhatAHandlerThrowsAndTheProgramGoesOn)
{
    Scripted s;
    QTemporaryDir dir;
    s.form.Image2Click(nullptr);
    // Nothing is made under this name in the new folder, so opening it must fail, and the message
    // has to name the file.
    s.prompts->files = {dir.filePath(QStringLiteral("missing.txt"))};
    choose(s.form.Open1);
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    EXPECT_TRUE(s.prompts->messages[0].text.contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(s.prompts->messages[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(s.prompts->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(s.prompts->messages[0].buttons, MsgButtons::Ok);
    s.form.Label1Click(nullptr);
    EXPECT_TRUE(s.form.RichEdit1->isHidden()) << "the program goes on";
}

// Two requests must give two entries: the second is not dropped because help was asked for before.
TEST(Help, AsksForTheContentsOfCodedecHlpEveryTime)
{
    Scripted s;
    s.form.Codingdecodinghelp1Click(nullptr);
    s.form.Codingdecodinghelp1Click(nullptr);
    EXPECT_EQ(s.prompts->helpFiles, (std::vector<QString>{"codedec.hlp", "codedec.hlp"}));
    EXPECT_TRUE(s.prompts->messages.empty());
}

TEST(Help, TheShippedFileIsFoundBesideTheProgram)
{
    // With no folder given, locate() looks from the running program, here the test's own
    // executable, so the help file has to be laid beside it or in the matching data folder.
    const QString path = HelpViewer::locate(QStringLiteral("codedec.hlp"));
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The phrases are matched as they are spelled in the help file, "Bebin coding" included, so
    // correcting the file means changing this list too.
    for (const char *topic : {"Bebin coding", "Open File", "Ctrl+A"})
        EXPECT_TRUE(text.contains(QLatin1String(topic))) << topic;
    // A name that is not found gives an empty path, which callers have to check for.
    EXPECT_TRUE(HelpViewer::locate(QStringLiteral("no-such.hlp")).isEmpty());
}

// Three states in turn: with no file the path is empty, with one in share/quillvane that one is
// found, and with both the one in bin wins. Only `bin` is passed in, so the data folder is worked
// out from it as ../share/quillvane.
TEST(Help, IsLookedForBesideTheProgramThenInTheInstalledDataFolder)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString share = root.filePath(QStringLiteral("share/quillvane"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(share));
    // Makes an empty file; for locate() it is enough that the file exists.
    const auto put = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString hlp = QStringLiteral("codedec.hlp");
    EXPECT_TRUE(HelpViewer::locate(hlp, bin).isEmpty());
    // The data folder is filled first on purpose: with the file already in bin, the fallback would
    // not be seen at work.
    put(share + QStringLiteral("/codedec.hlp"));
    EXPECT_EQ(HelpViewer::locate(hlp, bin), share + QStringLiteral("/codedec.hlp"));
    put(bin + QStringLiteral("/codedec.hlp"));
    EXPECT_EQ(HelpViewer::locate(hlp, bin), bin + QStringLiteral("/codedec.hlp"));
}

TEST(Help, ViewerShowsTheContentsAndSaysNothingWhenTheFileIsMissing)
{
    Scripted s;
    HelpViewer viewer(&s.form);
    // The missing file comes first, on the same viewer, so this also shows that a failed request
    // does not spoil the next one.
    viewer.showContents(QStringLiteral("no-such.hlp"));
    EXPECT_FALSE(viewer.isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(w) && w->isVisible()) << "nothing is reported";

    viewer.showContents(QStringLiteral("codedec.hlp"));
    EXPECT_TRUE(viewer.isVisible());
    // The viewer has the form as its parent, so it has to be a window by its flags or it would be
    // drawn inside the form.
    EXPECT_TRUE(viewer.isWindow());
    auto *browser = viewer.findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->accessibleName().isEmpty());
    for (const char *topic : {"The editor", "Coding and decoding files", "The media player"})
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String(topic))) << topic;

    // A dialog to assistive tools, with named scroll bars; Escape closes it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&viewer)->role(), QAccessible::Dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(browser->verticalScrollBar())->text(QAccessible::Name),
              QStringLiteral("Scroll the help"));
    // Escape is sent once the viewer is the active window, the state in which a user would press
    // it.
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
}

// The contents' links lead to their headings, which show no anchor markup.
TEST(Help, TheContentsLinksLeadToTheirTopics)
{
    Scripted s;
    HelpViewer viewer(&s.form);
    viewer.showContents(QStringLiteral("codedec.hlp"));
    auto *browser = viewer.findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    // "{#" opens an anchor mark in the help source; seeing it in the shown text would mean that it
    // had not been turned into an anchor.
    EXPECT_FALSE(browser->toPlainText().contains(QLatin1String("{#")));
    QStringList links;
    QStringList anchors;
    // Links and anchors are character formats in Qt's rich text, so they are gathered by walking
    // the fragments of each block.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Keeps links within the document, without the sign: "#player" becomes "player", the
            // form in which anchorNames() gives the targets.
            if (format.anchorHref().startsWith(QLatin1Char('#')))
                links << format.anchorHref().mid(1);
            anchors << format.anchorNames();
        }
    // One link can be spread over several fragments, and so be gathered more than once. The first
    // of each stays in place, so the order checked next is that of the contents.
    links.removeDuplicates();
    ASSERT_EQ(links, (QStringList{"editor", "coding", "cpu", "player"}));
    for (const QString &link : links)
        EXPECT_TRUE(anchors.contains(link)) << link.toStdString();

    QScrollBar *scroll = browser->verticalScrollBar();
    // Taken as the base for the check after the jump, which thus does not depend on the exact
    // starting value.
    const int atContents = scroll->value();
    EXPECT_LT(atContents, 20) << "the viewer opens at the contents";
    // A URL with nothing but a fragment stays in the loaded document and scrolls to the anchor, as
    // a click on the contents link would.
    browser->setSource(QUrl(QStringLiteral("#player")));
    EXPECT_GT(scroll->value(), atContents + 100) << "the last topic is further down than one page";
}

TEST(HomePage, OpensTheBuiltInAddress)
{
    Scripted s;
    s.form.QVEhomepage1Click(nullptr);
    // The scripted prompts record the address, so no browser is started by the test.
    ASSERT_EQ(s.prompts->urls.size(), 1u);
    EXPECT_EQ(s.prompts->urls[0], QUrl(QString::fromLatin1(HomePageUrl)));
}

// The question is asked at 0 ms and its handler waits for the answer, while the timer at 100 ms
// inspects the box from within that wait, uses the main window and then answers.
TEST(ExitQuestion, TheRealBoxHasNoOwnerNoIconAndYesAsDefault)
{
    TForm1 form;  // real boxes
    showWindow(form);
    bool answered = false;
    QTimer::singleShot(0, &form, [&] {
        form.Image4Click(nullptr);
        // Reached only when the handler has returned, so it shows that the box was answered and
        // did not just vanish.
        answered = true;
    });
    QTimer::singleShot(100, &form, [&] {
        QMessageBox *box = nullptr;
        // A box without an owner is not among the form's children, so it is looked for among the
        // application's top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        // A failed assertion leaves just this lambda; the loop then runs on until endAfter() stops
        // it.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Exit?"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quillvane"));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->parentWidget(), nullptr);
        // The main window stays usable while the box waits.
        clickAt(form, QPoint(400, 60));
        EXPECT_FALSE(form.RichEdit1->isHidden()) << "Image2 took the click";
        // Return takes the default button: Yes ends the program with 0.
        QTest::keyClick(box, Qt::Key_Return);
    });
    endAfter(&form, 5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(answered);
}

TEST(CodingPage, TheSixButtonsReachTheirHandlersAndTheNamesSurviveLeaving)
{
    Scripted s;
    TForm1 &f = s.form;
    showWindow(f);
    f.Image2Click(nullptr);
    f.CodeDecode1Click(nullptr);

    // No file name has been entered yet, so both buttons put up a box instead of starting a run.
    // The two texts differ, for coding and for decoding, and so show that each button reached its
    // own handler.
    clickOn(f, f.Button4);
    clickOn(f, f.Button7);
    ASSERT_EQ(s.prompts->messages.size(), 2u);
    EXPECT_EQ(s.prompts->messages[0].text, QStringLiteral("Введите имя файла для кодирования"));
    EXPECT_EQ(s.prompts->messages[1].text, QStringLiteral("Введите имя файла для раскодирования"));

    // The wiring under test, one row for each browse button: which dialog it opens and which field
    // takes the chosen name.
    const std::tuple<QPushButton *, const char *, QLineEdit *> browse[] = {
        {f.Button2, "OpenDialog2", f.Edit4},
        {f.Button3, "SaveDialog2", f.Edit5},
        {f.Button5, "OpenDialog3", f.Edit6},
        {f.Button6, "SaveDialog3", f.Edit7},
    };
    for (const auto &[button, dialog, field] : browse) {
        // The name carries the dialog's own name, as in "/tmp/chosen by SaveDialog2" for Edit5, so
        // a result put in another row's field would not match. The file need not exist, as it is
        // not opened here.
        const QString chosen = QStringLiteral("/tmp/chosen by ") + QLatin1String(dialog);
        s.prompts->files = {chosen};
        clickOn(f, button);
        EXPECT_EQ(s.prompts->fileDialogs.back(), QLatin1String(dialog));
        EXPECT_EQ(field->text(), chosen);
    }
    // Leaves by Start and the Editor and comes back; the fields must hold their four different
    // names after all the rows have run, not just right after their own.
    f.Label4Click(nullptr);
    f.Image2Click(nullptr);
    f.CodeDecode1Click(nullptr);
    for (const auto &[button, dialog, field] : browse)
        EXPECT_EQ(field->text(), QStringLiteral("/tmp/chosen by ") + QLatin1String(dialog));
}

struct NoDisplay {
    const char *name;
    std::vector<std::pair<const char *, const char *>> set;  // value nullptr: unset
};

class Startup : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(Startup, WithoutADisplayTheProgramSaysSoInOneLine)
{
    // The test's own environment is the base, but the three variables that choose a display are
    // removed first. Otherwise the desktop or the offscreen setting that the tests run under would
    // reach the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    for (const auto &[name, value] : GetParam().set)
        environment.insert(QLatin1String(name), QLatin1String(value));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The real program is started, from the folder of the test's executable, because a failing
    // start ends the process that it happens in.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillvane"));
    ASSERT_TRUE(program.waitForFinished(30000));
    // Qt by itself aborts when it cannot load a platform plugin, which would show here as a crash,
    // so the program has to notice the lack of a display and leave in an orderly way.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no crash";
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Exactly one newline, so Qt's own longer messages must not reach the error output beside the
    // program's line.
    EXPECT_EQ(errors.count(QLatin1Char('\n')), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith(QStringLiteral("quillvane: "))) << errors.toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// The cases fail at different points: with no display named, with an X server named that does not
// answer, and with a platform plugin that does not exist. All must end in the same single line and
// exit code 1.
INSTANTIATE_TEST_SUITE_P(
    NoDisplay, Startup,
    ::testing::Values(NoDisplay{"NoneNamed", {}},
                      NoDisplay{"UnreachableXServer", {{"DISPLAY", ":4095"}}},
                      NoDisplay{"MissingPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
