// The window as defined: its controls in place, clicks landing on the topmost
// control, the exit question, closing, the error display, help and home page.

#include "HelpViewer.h"
#include "PlayerStrip.h"
#include "RichEditBox.h"
#include "ScriptedPrompts.h"
#include "TForm1.h"
#include "VideoPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Scripted {
    ScriptedPrompts *prompts = new ScriptedPrompts;
    TForm1 form{std::unique_ptr<Prompts>(prompts)};
};

struct Placement {
    const char *name;
    QRect geometry;
};

// Left, top, width, height of every control, in definition order.
const Placement Controls[] = {
    {"Image1", {0, 0, 745, 489}},      {"Image2", {350, 40, 273, 49}},   {"Image3", {492, 100, 145, 65}},
    {"Image4", {520, 224, 105, 41}},   {"Image5", {0, 0, 745, 489}},     {"Image6", {320, 50, 105, 25}},
    {"Label1", {24, 96, 55, 18}},      {"Label2", {304, 24, 190, 27}},   {"Label3", {312, 176, 80, 27}},
    {"Label4", {328, 464, 62, 22}},    {"Label5", {48, 168, 147, 27}},   {"Label6", {48, 336, 173, 27}},
    {"Image9", {0, 0, 745, 481}},      {"Image10", {8, 40, 276, 49}},    {"Image11", {344, 184, 393, 33}},
    {"Label7", {240, 48, 49, 17}},     {"RichEdit1", {8, 128, 729, 321}}, {"ToolBar1", {0, 0, 748, 25}},
    {"StatusBar1", {0, 511, 748, 28}}, {"Edit4", {40, 72, 265, 21}},     {"Button2", {312, 72, 65, 25}},
    {"Edit5", {392, 72, 233, 21}},     {"Button3", {632, 72, 65, 25}},   {"Button4", {328, 128, 153, 25}},
    {"Edit6", {48, 232, 225, 21}},     {"Button5", {280, 232, 81, 25}},  {"Edit7", {392, 232, 241, 21}},
    {"Button6", {640, 232, 75, 25}},   {"Button7", {304, 280, 129, 25}}, {"MediaPlayer1", {400, 432, 280, 25}},
    {"Panel1", {104, 88, 609, 305}},
};

// A real left click at a point of the client surface, through the window.
void clickAt(TForm1 &form, QPoint surfacePoint)
{
    const QPoint inWindow = form.clientSurface()->mapTo(&form, surfacePoint);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, inWindow);
}

void showWindow(TForm1 &form)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

} // namespace

TEST(Window, IsDefinedAsTheProgramsOneWindow)
{
    Scripted s;
    TForm1 &f = s.form;
    EXPECT_EQ(f.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quillvane"));
    EXPECT_EQ(f.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(f.font().pixelSize(), 11);
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_EQ(f.pos(), QPoint(256, 127));
    showWindow(f);
    EXPECT_EQ(f.centralWidget()->size(), QSize(748, 539)) << "client area below the menu bar";
}

TEST(Window, HoldsEveryControlInPlaceAndInOrder)
{
    Scripted s;
    const QObjectList children = s.form.clientSurface()->children();
    int previous = -1;
    for (const Placement &p : Controls) {
        auto *control = s.form.clientSurface()->findChild<QWidget *>(QLatin1String(p.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.geometry) << p.name;
        const int index = static_cast<int>(children.indexOf(control));
        EXPECT_GT(index, previous) << p.name << " is stacked out of definition order";
        previous = index;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << p.name;
    }
}

TEST(Window, PicturesAreDecodedAtTheirOwnSize)
{
    Scripted s;
    const std::pair<PictureControl *, QSize> pictures[] = {
        {s.form.Image1, {749, 473}}, {s.form.Image2, {276, 49}},  {s.form.Image3, {200, 55}},
        {s.form.Image4, {200, 55}},  {s.form.Image5, {768, 556}}, {s.form.Image6, {93, 20}},
        {s.form.Image9, {749, 473}}, {s.form.Image10, {276, 49}}, {s.form.Image11, {365, 36}},
    };
    for (const auto &[control, size] : pictures)
        EXPECT_EQ(control->picture().size(), size) << control->objectName().toStdString();
}

TEST(Window, PictureSmallerThanItsControlLetsTheWindowColourShow)
{
    Scripted s;
    showWindow(s.form);
    // Image1 is 749 x 473 in a 745 x 489 control: below row 473 the window colour shows.
    const QImage shot = s.form.clientSurface()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 480), systemColour(SystemColour::clWindowText));
    s.form.Image2Click(nullptr);
    s.form.Label1Click(nullptr);
    s.form.Image3Click(nullptr);
    // Image5 (768 x 556) is clipped to its 745 x 489 control.
    const QImage about = s.form.clientSurface()->grab().toImage();
    EXPECT_EQ(about.pixelColor(744, 100), s.form.Image5->picture().pixelColor(744, 100));
}

TEST(Window, LabelsArePaintedInTheWindowsCurrentColour)
{
    Scripted s;
    EXPECT_EQ(s.form.Label1->font().family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(s.form.Label1->font().pixelSize(), 13);
    EXPECT_EQ(s.form.Label1->textColour(), clRed);
    EXPECT_EQ(s.form.Label5->textColour(), clBlue);
    s.form.Image2Click(nullptr);
    EXPECT_EQ(s.form.Label1->backgroundColour(), systemColour(SystemColour::clBtnFace));
    EXPECT_EQ(s.form.Label7->backgroundColour(), systemColour(SystemColour::clMenuText));
}

TEST(Window, MenusHoldTheirItemsAndAreAllHiddenAtStart)
{
    Scripted s;
    const QList<QAction *> top = s.form.menuBar()->actions();
    QStringList captions;
    for (QAction *a : top) {
        captions << a->text();
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"&File", "&Edit", "Coding/decoding", "CPU type", "Help"}));
    EXPECT_EQ(s.form.Undo1->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(s.form.Undo1->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(s.form.Codingdecodinghelp1->text(), QStringLiteral("Coding\\decoding help"));
    EXPECT_TRUE(s.form.New1->shortcut().isEmpty());
}

TEST(Window, ToolBarIsFixedAtTheTopAndOnlyPasteShowsATooltip)
{
    Scripted s;
    EXPECT_FALSE(s.form.ToolBar1->isMovable());
    EXPECT_FALSE(s.form.ToolBar1->isFloatable());
    EXPECT_EQ(s.form.ToolBar1->parentWidget(), s.form.clientSurface());
    s.form.Image2Click(nullptr);
    showWindow(s.form);
    QToolButton *const buttons[] = {s.form.ToolButton1, s.form.ToolButton2, s.form.ToolButton3,
                                    s.form.ToolButton4, s.form.ToolButton6, s.form.ToolButton7,
                                    s.form.ToolButton5, s.form.ToolButton8, s.form.ToolButton9};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(buttons[i]->x(), 23 * i) << buttons[i]->objectName().toStdString();
        EXPECT_FALSE(buttons[i]->accessibleName().isEmpty());
    }
    const auto askForTip = [](QToolButton *b) {
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), b->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(b, &tip);
    };
    for (QToolButton *b : buttons) {
        if (b == s.form.ToolButton5)
            continue;
        askForTip(b);
        EXPECT_FALSE(QToolTip::isVisible()) << b->objectName().toStdString();
    }
    askForTip(s.form.ToolButton5);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Paste"));
}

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
    clickAt(s.form, QPoint(720, 200));
    EXPECT_FALSE(s.form.Image9->isHidden());
    // Label7 lies above the right end of Image10: the click leaves the page.
    clickAt(s.form, QPoint(260, 56));
    EXPECT_TRUE(s.form.Image9->isHidden());
    EXPECT_TRUE(s.prompts->fileDialogs.empty()) << "Image10 did not open a file";
    EXPECT_FALSE(s.form.Image2->isHidden());
}

TEST(OverlayClicks, StartPageButtonsWork)
{
    Scripted s;
    showWindow(s.form);
    clickAt(s.form, QPoint(400, 60));
    EXPECT_FALSE(s.form.RichEdit1->isHidden());
    clickAt(s.form, QPoint(40, 104));  // Label1
    clickAt(s.form, QPoint(550, 130)); // Image3
    EXPECT_FALSE(s.form.Image5->isHidden());
}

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
    QTimer::singleShot(0, &s.form, [&] { s.form.Image4Click(nullptr); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(s.prompts->messages.size(), 1u) << "nothing asks about the unsaved text";
}

TEST(Closing, EndsAtOnceEvenWhileAMessageBoxIsOpen)
{
    TForm1 form;  // real boxes
    showWindow(form);
    QTimer::singleShot(0, &form, [&] { form.Image4Click(nullptr); });
    QTimer::singleShot(200, &form, [&] { form.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(Closing, EndsAtOnceWhileTheHelpViewerIsOpen)
{
    TForm1 form;
    showWindow(form);
    form.Codingdecodinghelp1Click(nullptr);
    QTimer::singleShot(0, &form, [&] { form.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(ErrorDisplay, ShowsWhatAHandlerThrowsAndTheProgramGoesOn)
{
    Scripted s;
    QTemporaryDir dir;
    s.form.Image2Click(nullptr);
    s.prompts->files = {dir.filePath(QStringLiteral("missing.txt"))};
    s.form.Open1->trigger();
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    EXPECT_TRUE(s.prompts->messages[0].text.contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(s.prompts->messages[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(s.prompts->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(s.prompts->messages[0].buttons, MsgButtons::Ok);
    s.form.Label1Click(nullptr);
    EXPECT_TRUE(s.form.RichEdit1->isHidden()) << "the program goes on";
}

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
    const QString path = HelpViewer::locate(QStringLiteral("codedec.hlp"));
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char *topic : {"Bebin coding", "Open File", "Ctrl+A"})
        EXPECT_TRUE(text.contains(QLatin1String(topic))) << topic;
    EXPECT_TRUE(HelpViewer::locate(QStringLiteral("no-such.hlp")).isEmpty());
}

TEST(HomePage, OpensTheBuiltInAddress)
{
    Scripted s;
    s.form.QVEhomepage1Click(nullptr);
    ASSERT_EQ(s.prompts->urls.size(), 1u);
    EXPECT_EQ(s.prompts->urls[0], QUrl(QString::fromLatin1(HomePageUrl)));
}
