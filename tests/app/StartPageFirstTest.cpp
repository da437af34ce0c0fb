// The window as the program makes it: the Start page's controls before it is
// shown, the other pages' once the Start page has been drawn, or at once when
// a handler runs first.

#include "RichEditBox.h"
#include "VideoPanel.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr auto StartPageFirst = TForm1::Creation::StartPageFirst;

std::vector<QWidget *> startPage(TForm1 &f)
{
    return {f.Image1, f.Image2, f.Image3, f.Image4, f.Image11};
}

QString spokenName(QWidget *control)
{
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

} // namespace

TEST(StartPageFirst, ShowsTheStartPageAndMakesTheRestOnceDrawn)
{
    Scripted whole;
    Scripted s(StartPageFirst);
    TForm1 &f = s.form;
    for (QWidget *control : startPage(f)) {
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isHidden()) << control->objectName().toStdString();
    }
    EXPECT_EQ(f.StatusBar1, nullptr) << "it measures the font as it is made";
    EXPECT_EQ(f.RichEdit1, nullptr);
    EXPECT_EQ(f.Panel1, nullptr);
    EXPECT_EQ(f.editor, nullptr);
    EXPECT_EQ(f.player, nullptr);
    EXPECT_EQ(f.menuBar()->height(), whole.form.menuBar()->height()) << "the window's height is final";
    EXPECT_EQ(f.size(), whole.form.size());
    for (QMenu *menu : {f.File1, f.Edit3, f.Codingdecoding1, f.CPUtype1, f.Help1})
        EXPECT_FALSE(menu->menuAction()->isVisible());

    finishMaking(f);
    EXPECT_NE(f.player, nullptr);
    EXPECT_TRUE(f.RichEdit1->isHidden()) << "still the Start page";
    EXPECT_FALSE(f.Image2->isHidden());
    EXPECT_EQ(spokenName(f.Image2), QStringLiteral("Open Editor"));
    EXPECT_EQ(spokenName(f.Image11), QStringLiteral("Open Quillvane Player"));
    EXPECT_FALSE(f.StatusBar1->isHidden());
    EXPECT_EQ(spokenName(f.StatusBar1), QStringLiteral("Status"));
    EXPECT_EQ(f.File1->actions().size(), whole.form.File1->actions().size());
    EXPECT_EQ(f.ImageList1.size(), 24);
}

// What the window shows before it has made the rest (the menu bar's height,
// the strip standing in for the status bar) is what it shows after, at its
// own size and a larger one.
class StartPageFirstFrame : public ::testing::TestWithParam<QSize> {};

// Holds back the calls queued to the window, the making of the rest among them.
struct HoldQueuedCalls : QObject {
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::MetaCall; }
};

TEST_P(StartPageFirstFrame, IsTheFinalOne)
{
    Scripted s(StartPageFirst);
    TForm1 &f = s.form;
    if (GetParam().isValid())
        f.resize(GetParam());
    HoldQueuedCalls hold;
    f.installEventFilter(&hold);
    showWindow(f);
    QTest::qWait(20);
    const QImage first = f.grab().toImage();
    ASSERT_EQ(f.StatusBar1, nullptr) << "still as first drawn";
    f.removeEventFilter(&hold);
    f.clientSurface()->update();  // the next paint asks for the rest again
    finishMaking(f);
    const QImage last = f.grab().toImage();
    EXPECT_EQ(last.size(), first.size());
    EXPECT_TRUE(last == first);
}

INSTANTIATE_TEST_SUITE_P(, StartPageFirstFrame, ::testing::Values(QSize(), QSize(1000, 700)),
                         [](const auto &info) { return info.param.isValid() ? "Larger" : "OwnSize"; });

// The menu bar's height is fixed; every caption fits in it, in the window's
// font and where the desktop's fonts make the captions taller.
class StartPageFirstMenuBar : public ::testing::TestWithParam<int> {};

TEST_P(StartPageFirstMenuBar, TheCaptionsFitTheBar)
{
    Scripted s(StartPageFirst);
    TForm1 &f = s.form;
    if (GetParam() != 0) {
        QFont taller = f.font();
        taller.setPixelSize(GetParam());
        f.setFont(taller);
    }
    finishMaking(f);
    const int height = f.menuBar()->height();
    f.Image2Click(nullptr);  // the editor page shows all five menus
    QTest::qWait(20);
    EXPECT_EQ(f.menuBar()->height(), height);
    for (QMenu *menu : {f.File1, f.Edit3, f.Codingdecoding1, f.CPUtype1, f.Help1}) {
        ASSERT_TRUE(menu->menuAction()->isVisible());
        const QRect item = f.menuBar()->actionGeometry(menu->menuAction());
        EXPECT_GE(item.top(), 0) << menu->objectName().toStdString();
        EXPECT_LE(item.bottom(), height - 1) << menu->objectName().toStdString();
        EXPECT_GE(item.height(), f.menuBar()->fontMetrics().height()) << menu->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, StartPageFirstMenuBar, ::testing::Values(0, 24),
                         [](const auto &info) { return info.param == 0 ? "WindowFont" : "TallerFont"; });

struct EarlyClick {
    const char *picture;
    PictureControl *TForm1::*control;
    QWidget *(*shownAfter)(TForm1 &);
};

class StartPageFirstClick : public ::testing::TestWithParam<EarlyClick> {};

// A click can come in (through assistive technology, say) before the Start
// page has been drawn; the handler then finds every control it moves.
TEST_P(StartPageFirstClick, BeforeTheRestIsMadeStillMovesThePage)
{
    Scripted s(StartPageFirst);
    TForm1 &f = s.form;
    emit (f.*GetParam().control)->clicked();
    QWidget *shown = GetParam().shownAfter(f);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    EXPECT_NE(f.editor, nullptr);
}

INSTANTIATE_TEST_SUITE_P(, StartPageFirstClick,
                         ::testing::Values(
                             EarlyClick{"Image2", &TForm1::Image2, [](TForm1 &f) -> QWidget * { return f.RichEdit1; }},
                             EarlyClick{"Image3", &TForm1::Image3, [](TForm1 &f) -> QWidget * { return f.Image5; }},
                             EarlyClick{"Image11", &TForm1::Image11, [](TForm1 &f) -> QWidget * { return f.Panel1; }}),
                         [](const auto &info) { return std::string(info.param.picture); });

TEST(StartPageFirst, ResizedOrClosedBeforeTheRestIsMade)
{
    Scripted s(StartPageFirst);
    TForm1 &f = s.form;
    f.resize(1000, 700);
    finishMaking(f);
    const QSize client = f.clientSurface()->size();
    EXPECT_EQ(client.width(), 1000);
    EXPECT_EQ(f.ToolBar1->geometry(), QRect(0, 0, client.width(), 25)) << "made at the window's width";
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, client.height() - 28, client.width(), 28));

    Scripted closed(StartPageFirst);
    EXPECT_TRUE(closed.form.close()) << "no coding run to wait for";
}
