// Video through the real window on a real X server: what the screen shows at
// Panel1's place while a clip plays. The clips (media/make-media.sh) are
// 160 x 120, red for their first 2 s and blue for 3 s after.

#include "PlayerStrip.h"
#include "PlayerTestSupport.h"
#include "VideoPanel.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QColor Red(255, 0, 0), Blue(0, 0, 255);

// Lossy coding and colour conversion move the clips' colours a little.
bool near(QColor seen, QColor wanted)
{
    return std::abs(seen.red() - wanted.red()) < 60 && std::abs(seen.green() - wanted.green()) < 60 &&
           std::abs(seen.blue() - wanted.blue()) < 60;
}

class VideoOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        showWindow(s.form);
    }

    // The panel's place as the X server shows it now.
    QImage screenAtPanel() const
    {
        const QPoint at = s.form.Panel1->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 609, 305).toImage();
    }

    // Image10 with the file chosen in its dialog; waits until it is loaded.
    void open(const QString &sample)
    {
        s.prompts->files.emplace_back(media.copy(sample));
        clickOn(s.form, s.form.Image10);
        ASSERT_TRUE(eventually([&] { return s.form.MediaPlayer1->mode() == PlayerMode::Stopped; })) << "not loaded";
    }

    void click(PlayerButton button)
    {
        QAbstractButton *target = s.form.MediaPlayer1->button(button);
        QTest::mouseClick(s.form.windowHandle(), Qt::LeftButton, {},
                          target->mapTo(&s.form, target->rect().center()));
    }

    // Until the screen shows a frame of `colour` where the clip's picture
    // lies within the panel (160 x 120 kept in proportion: 406 x 305 from
    // x 101) and the surface beside it; the last grab is kept for messages.
    bool showsPicture(QColor colour)
    {
        return eventually([&] {
            last = screenAtPanel();
            for (const QPoint p : {QPoint(304, 152), QPoint(104, 3), QPoint(503, 301)})
                if (!near(last.pixelColor(p), colour))
                    return false;
            for (const QPoint p : {QPoint(97, 152), QPoint(511, 152)})
                if (!near(last.pixelColor(p), Qt::black))
                    return false;
            return true;
        });
    }

    // Plays from where the clip stands, and sees red then blue.
    void playSeesRedThenBlue()
    {
        click(PlayerButton::Play);
        EXPECT_TRUE(showsPicture(Red)) << "red never shown; centre " << qPrintable(centreOfLast());
        EXPECT_TRUE(showsPicture(Blue)) << "blue never shown; centre " << qPrintable(centreOfLast());
    }

    QString centreOfLast() const { return last.pixelColor(304, 152).name(); }

    Scripted s;
    MediaFolder media;
    QImage last;
};

// Every control but the window itself draws into the window's one X
// window; a native child would stack by creation order, not drawing order.
void expectNoNativeControls(const TForm1 &form)
{
    for (const QWidget *child : form.findChildren<QWidget *>()) {
        if (child->isWindow())
            continue;
        EXPECT_FALSE(child->testAttribute(Qt::WA_NativeWindow)) << child->objectName().toStdString();
        EXPECT_EQ(child->internalWinId(), 0u) << child->objectName().toStdString();
    }
}

class EachVideoType : public VideoOnScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(EachVideoType, ShowsInThePanelAndMovesOn)
{
    clickOn(s.form, s.form.Image11);
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    playSeesRedThenBlue();
    expectNoNativeControls(s.form);
}

INSTANTIATE_TEST_SUITE_P(VideoOnScreen, EachVideoType,
                         ::testing::Values("colours.avi", "colours.mov", "colours.mpeg", "colours-mpeg2.mpeg"),
                         [](const auto &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

TEST_F(VideoOnScreen, ShowsAfterPageMovesOnASecondOpenAndAfterStop)
{
    // To the Editor page and back first, then the Player page.
    clickOn(s.form, s.form.Image2);
    clickOn(s.form, s.form.Label1);
    clickOn(s.form, s.form.Image11);
    ASSERT_NO_FATAL_FAILURE(open("colours.avi"));
    playSeesRedThenBlue();

    ASSERT_NO_FATAL_FAILURE(open("colours.mov"));
    playSeesRedThenBlue();

    // Stop keeps its place and the frame it stopped at; Prev goes back to the
    // start: red again.
    click(PlayerButton::Stop);
    ASSERT_TRUE(eventually([&] { return s.form.MediaPlayer1->mode() == PlayerMode::Stopped; }));
    EXPECT_TRUE(showsPicture(Blue)) << "centre " << qPrintable(centreOfLast());
    click(PlayerButton::Prev);
    playSeesRedThenBlue();
    expectNoNativeControls(s.form);
}

TEST_F(VideoOnScreen, LeavingThePageWhilePlayingShowsTheStartPageAndComingBackTheVideo)
{
    const QImage startPage = screenAtPanel();
    clickOn(s.form, s.form.Image11);
    ASSERT_NO_FATAL_FAILURE(open("colours.avi"));
    click(PlayerButton::Play);
    ASSERT_TRUE(showsPicture(Red));

    clickOn(s.form, s.form.Label7);
    ASSERT_EQ(s.form.MediaPlayer1->mode(), PlayerMode::Playing);
    // Grabs until the screen has settled on the Start page; no frame of the
    // playing clip may show there meanwhile.
    EXPECT_TRUE(eventually([&] { return (last = screenAtPanel()) == startPage; }))
        << "the Start page is not back; centre " << qPrintable(centreOfLast());
    QTest::qWait(300);
    EXPECT_EQ(screenAtPanel(), startPage) << "the video still shows over the Start page";

    clickOn(s.form, s.form.Image11);
    EXPECT_TRUE(showsPicture(Blue)) << "no video after coming back; centre " << qPrintable(centreOfLast());
    EXPECT_EQ(s.form.MediaPlayer1->mode(), PlayerMode::Playing);
}

// Opened, a video shows its first frame, not playing, as it stands at its start.
TEST_F(VideoOnScreen, AnOpenedVideoShowsItsFirstFrame)
{
    clickOn(s.form, s.form.Image11);
    ASSERT_NO_FATAL_FAILURE(open("colours.avi"));
    EXPECT_TRUE(showsPicture(Red)) << "centre " << qPrintable(centreOfLast());
    EXPECT_EQ(s.form.MediaPlayer1->mode(), PlayerMode::Stopped);
    EXPECT_EQ(s.form.MediaPlayer1->position(), 0);
    playSeesRedThenBlue();
}

// A move shows the frame at its new place in every mode: Next the clip's
// last frame, and after the clip has played to its end, Prev its first.
TEST_F(VideoOnScreen, MovesShowTheFrameAtTheNewPlace)
{
    clickOn(s.form, s.form.Image11);
    ASSERT_NO_FATAL_FAILURE(open("colours.avi"));
    click(PlayerButton::Play);
    ASSERT_TRUE(showsPicture(Red));
    click(PlayerButton::Pause);
    ASSERT_TRUE(eventually([&] { return s.form.MediaPlayer1->mode() == PlayerMode::Paused; }));
    click(PlayerButton::Next);
    EXPECT_TRUE(showsPicture(Blue)) << "Next from red; centre " << qPrintable(centreOfLast());

    // Play from the end starts again, and plays to the end this time.
    click(PlayerButton::Play);
    EXPECT_TRUE(showsPicture(Red)) << "centre " << qPrintable(centreOfLast());
    ASSERT_TRUE(eventually([&] { return s.form.MediaPlayer1->mode() == PlayerMode::Stopped; }));
    EXPECT_TRUE(showsPicture(Blue)) << "the last frame stays; centre " << qPrintable(centreOfLast());
    click(PlayerButton::Prev);
    EXPECT_TRUE(showsPicture(Red)) << "Prev after the end; centre " << qPrintable(centreOfLast());
    EXPECT_EQ(s.form.MediaPlayer1->mode(), PlayerMode::Stopped);
    playSeesRedThenBlue();
}

}  // namespace
