/*
 * Runs a real strip and panel in a shown window against the media service, playing sample files
 * copied into a temporary folder. A test usually loads a file with openLoaded(), clicks buttons
 * through press(), and then compares the strip's mode, position and enabled buttons. Loading,
 * seeking and playback finish later than the call that starts them, so such results are awaited
 * with eventually(); a check made without it also demands that the change has already happened.
 * The tests depend on the samples' content, above all on tone.wav lasting exactly 1000 ms.
 */
#include "ErrorDisplay.h"
#include "PlayerStrip.h"
#include "PlayerTestSupport.h"
#include "VideoPanel.h"

#include <QAbstractButton>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <vector>

using enum PlayerButton;

namespace {

// The window owns the strip and the panel as their parent and deletes them. Members are destroyed
// in reverse order, so the media folder is removed first, while the strip still exists.
class PlayerStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 500);
        strip->setDisplay(panel);
        window.show();
    }

    QWidget window;
    PlayerStrip *strip = new PlayerStrip(&window);
    VideoPanel *panel = new VideoPanel(&window);
    MediaFolder media;
};

TEST_F(PlayerStripTest, ShowsTheNineNamedButtonsLeftToRightAcrossItsWidth)
{
    EXPECT_EQ(strip->accessibleName(), "Media player");
    EXPECT_EQ(strip->size(), QSize(280, 25));
    // `right` is the x at which the next button must begin. QRect::right() is the last column
    // inside, so a button at 0 that is 31 wide gives 30 + 1 = 31. As 280 is no multiple of 9, the
    // test asks for no gaps and the right total, not for equal widths.
    int right = 0;
    for (int i = 0; i < PlayerButtonCount; ++i) {
        const QAbstractButton *button = strip->button(static_cast<PlayerButton>(i));
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(ButtonNames[i]));
        EXPECT_EQ(button->x(), right) << ButtonNames[i];
        EXPECT_EQ(button->height(), 25);
        right = button->geometry().right() + 1;
    }
    EXPECT_EQ(right, 280);
}

// No colour anywhere on the strip, enabled buttons or disabled, with the
// symbols in the button-text colour.
TEST_F(PlayerStripTest, DrawsItsButtonsInBlackAndWhite)
{
    // Takes the tint out of the desktop's palette, so that any colour found was put there by the
    // strip. Saturation 0 keeps only the value: (200, 180, 160) becomes (200, 200, 200).
    // setColor() without a group writes to all groups, so disabled buttons turn grey too.
    QPalette grey = strip->palette();
    for (const auto role : {QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid,
                            QPalette::Shadow, QPalette::ButtonText})
        grey.setColor(role, QColor::fromHsv(0, 0, grey.color(role).value()));
    strip->setPalette(grey);
    strip->button(Play)->setEnabled(true);  // the rest are disabled with nothing open

    const QImage image = strip->grab().toImage();
    QSet<QRgb> colours;
    // The mask drops the alpha byte, leaving red, green and blue to compare.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xffffff);
    for (const QRgb colour : colours)
        EXPECT_TRUE(qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour)) << std::hex << colour;

    const QAbstractButton *play = strip->button(Play);
    const QImage glyph = image.copy(play->geometry());
    EXPECT_EQ(glyph.pixel(play->rect().center()), grey.color(QPalette::ButtonText).rgb());
}

// The button that has the keyboard focus shows it, in the same black and
// white: a keyboard user sees which button Space will press.
TEST_F(PlayerStripTest, TheFocusedButtonShowsItHasTheFocus)
{
    QAbstractButton *play = strip->button(Play);
    play->setEnabled(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    play->clearFocus();  // the window's activation gives the first button the focus
    ASSERT_FALSE(play->hasFocus());
    // Both pictures are taken of the same enabled button in an active window, so the focus is the
    // only thing that differs between them.
    const QImage unfocused = play->grab().toImage();
    play->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(eventually([&] { return play->hasFocus(); }));
    const QImage focused = play->grab().toImage();
    EXPECT_NE(focused, unfocused);
    // A frame, not a fill: what changed is a thin line round the symbol.
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb colour = focused.pixel(x, y);
            if (colour == unfocused.pixel(x, y))
                continue;
            ++changed;
            EXPECT_EQ(colour & 0xffffff, play->palette().color(QPalette::ButtonText).rgb() & 0xffffff);
        }
    // For a button 31 by 25 the limit is 56 pixels, while a solid line along its whole edge would
    // take 2 * (31 + 25) - 4 = 108. The frame must therefore be broken or lie well inside the
    // edge.
    EXPECT_LT(changed, focused.width() + focused.height());
}

// Each stage acts on the device left by the one before.
TEST_F(PlayerStripTest, EnablesTheButtonsThatSuitTheDeviceAndItsMode)
{
    const QString tune = media.copy("tune.mid");
    struct Stage {
        const char *what;
        std::function<void()> act;
        PlayerMode mode;
        std::set<PlayerButton> enabled;
    };
    const std::vector<Stage> stages = {
        {"nothing open", [] {}, PlayerMode::NotOpen, {}},
        {"opened", [&] { strip->setFileName(tune); strip->open(); }, PlayerMode::Stopped,
         {Play, Next, Prev, Step, Back}},
        {"playing", [&] { press(*strip, Play); }, PlayerMode::Playing, {Pause, Stop, Next, Prev, Step, Back}},
        {"paused", [&] { press(*strip, Pause); }, PlayerMode::Paused, {Play, Pause, Stop, Next, Prev, Step, Back}},
        {"Pause again resumes", [&] { press(*strip, Pause); }, PlayerMode::Playing,
         {Pause, Stop, Next, Prev, Step, Back}},
        {"stopped", [&] { press(*strip, Stop); }, PlayerMode::Stopped, {Play, Next, Prev, Step, Back}},
        {"closed", [&] { strip->close(); }, PlayerMode::NotOpen, {}},
    };
    for (const Stage &stage : stages) {
        SCOPED_TRACE(stage.what);
        stage.act();
        // A stage that misses its mode ends the test, since the later ones would start from the
        // wrong state. The buttons are then read without another wait, so they must change
        // together with the mode.
        ASSERT_TRUE(eventually([&] { return strip->mode() == stage.mode; }));
        EXPECT_EQ(enabledButtons(*strip), stage.enabled);
    }
}

struct MediaCase {
    const char *sample;
    const char *storedAs;  // empty: the sample's own name
    bool video;
};

class PlaysEachOfferedType : public PlayerStripTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(PlaysEachOfferedType, OpensAtTheStartNotPlayingAndPlaysOnPlay)
{
    const MediaCase c = GetParam();
    const QString path = media.copy(c.sample, c.storedAs);

    ASSERT_TRUE(openLoaded(*strip, path));
    EXPECT_EQ(strip->position(), 0);
    EXPECT_EQ(strip->hasVideo(), c.video);
    EXPECT_EQ(panel->isVideoShown(), c.video);

    // The spy is attached only after loading, so a frame delivered while the file was being opened
    // does not count as one from playing.
    QSignalSpy frames(panel->videoOutput(), &QVideoSink::videoFrameChanged);
    ASSERT_TRUE(playUnderWay(*strip));
    if (c.video)
        EXPECT_TRUE(eventually([&] { return !frames.isEmpty(); })) << "no frame reached the panel";
}

// The last case stores a sample under a name with spaces, # and %, characters that have a meaning
// of their own in a URL and would spoil a path parsed as one.
INSTANTIATE_TEST_SUITE_P(
    PlayerStrip, PlaysEachOfferedType,
    ::testing::Values(MediaCase{"tone.wav", "", false}, MediaCase{"tone.mp3", "", false},
                      MediaCase{"tune.mid", "", false}, MediaCase{"bars.avi", "", true},
                      MediaCase{"bars.mov", "", true}, MediaCase{"bars.mpeg", "", true},
                      MediaCase{"tone.wav", "odd #1 name 100%.wav", false}),
    [](const auto &info) {
        // gtest wants unique names of letters, digits and underscores. "tone.wav" becomes
        // "tone_wav"; its second use has a non-empty storedAs, so it is called "odd_name" instead
        // of clashing.
        QString name = QString::fromLatin1(*info.param.storedAs ? "odd_name" : info.param.sample);
        return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

TEST_F(PlayerStripTest, StepBackNextAndPrevMoveWithinTheFile)
{
    ASSERT_TRUE(openLoaded(*strip, media.copy("tone.wav")));
    ASSERT_EQ(strip->duration(), 1000);
    struct Move {
        PlayerButton button;
        qint64 expected;
    };
    // Each row starts where the last one ended. Step and Back move by 200 ms and are held within
    // the file: Back at 0 stays at 0, and Step at 1000 stays at 1000, from where Back gives 800.
    const Move moves[] = {
        {Step, 200}, {Step, 400}, {Back, 200}, {Prev, 0}, {Back, 0}, {Next, 1000}, {Step, 1000}, {Back, 800},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(ButtonNames[static_cast<int>(move.button)]);
        press(*strip, move.button);
        EXPECT_TRUE(eventually([&] { return strip->position() == move.expected; }))
            << "at " << strip->position() << ", expected " << move.expected;
    }
}

// Play goes on from where the file stands, and from its beginning when it
// stands at the end.
TEST_F(PlayerStripTest, PlayStartsAtThePositionOrFromTheBeginningAtTheEnd)
{
    // Playing runs on between the press and the reading, so each start has a band of 500 ms, not
    // one value. From the end the position must be below 500, which tells a fresh start from
    // staying at 1000.
    const struct {
        const char *what;
        std::function<void()> move;
        qint64 stands;
        qint64 lowest, highest;  // where playing starts
    } ways[] = {
        {"at the start", [] {}, 0, 0, 500},
        {"stepped into the file", [&] { press(*strip, Step); press(*strip, Step); }, 400, 400, 900},
        {"played through", [&] { press(*strip, Play); }, 1000, 0, 500},
        {"moved to the end with Next", [&] { press(*strip, Next); }, 1000, 0, 500},
    };
    // Copied once, outside the loop, because QFile::copy() does not overwrite and a second copy to
    // the same name would fail.
    const QString tone = media.copy("tone.wav");
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(openLoaded(*strip, tone));
        way.move();
        // Both conditions are needed: after Next the mode is Stopped all along and only the
        // position tells, while "played through" has to wait for playback to end by itself.
        ASSERT_TRUE(eventually([&] { return strip->mode() == PlayerMode::Stopped && strip->position() == way.stands; }));
        press(*strip, Play);
        ASSERT_EQ(strip->mode(), PlayerMode::Playing);
        EXPECT_GE(strip->position(), way.lowest);
        EXPECT_LT(strip->position(), way.highest);
    }
}

TEST_F(PlayerStripTest, StopKeepsThePlaceAndPlayGoesOnFromIt)
{
    ASSERT_TRUE(openLoaded(*strip, media.copy("tone.wav")));
    press(*strip, Play);
    ASSERT_TRUE(eventually([&] { return strip->position() >= 300; }));
    press(*strip, Stop);
    ASSERT_EQ(strip->mode(), PlayerMode::Stopped);
    const qint64 stoppedAt = strip->position();
    ASSERT_GE(stoppedAt, 300);
    // Had the file reached its end, Play would start again from the beginning and the check below
    // against stoppedAt would mean nothing.
    ASSERT_LT(stoppedAt, 1000);
    QTest::qWait(200);
    EXPECT_EQ(strip->position(), stoppedAt) << "a stopped device stays where it is";
    EXPECT_EQ(enabledButtons(*strip), (std::set{Play, Next, Prev, Step, Back}));

    press(*strip, Play);
    ASSERT_EQ(strip->mode(), PlayerMode::Playing);
    EXPECT_GE(strip->position(), stoppedAt);

    // Stopped from paused: the same, and Prev goes back to the start.
    press(*strip, Pause);
    ASSERT_EQ(strip->mode(), PlayerMode::Paused);
    press(*strip, Stop);
    EXPECT_EQ(strip->mode(), PlayerMode::Stopped);
    EXPECT_EQ(enabledButtons(*strip), (std::set{Play, Next, Prev, Step, Back}));
    press(*strip, Prev);
    ASSERT_TRUE(eventually([&] { return strip->position() == 0; }));
    press(*strip, Play);
    EXPECT_EQ(strip->mode(), PlayerMode::Playing);
    EXPECT_LT(strip->position(), 500);
}

TEST_F(PlayerStripTest, AnnouncesEachPressBeforeTheButtonsAction)
{
    ASSERT_TRUE(openLoaded(*strip, media.copy("tune.mid")));
    std::vector<std::pair<PlayerButton, PlayerMode>> seen;
    bool allow = false;
    // The handler gets doDefault by reference, already true, and clearing it cancels the action.
    // It borrows `seen` and `allow` from this function, so no button may be pressed once the body
    // has ended.
    QObject::connect(strip, &PlayerStrip::pressed, strip, [&](PlayerButton button, bool &doDefault) {
        EXPECT_TRUE(doDefault);
        seen.emplace_back(button, strip->mode());
        doDefault = allow;
    });

    press(*strip, Play);
    EXPECT_EQ(strip->mode(), PlayerMode::Stopped) << "a press whose handler cleared doDefault still acted";

    allow = true;
    press(*strip, Play);
    EXPECT_EQ(strip->mode(), PlayerMode::Playing);

    using Seen = std::pair<PlayerButton, PlayerMode>;
    // The second press is also recorded as Stopped, although it led to Playing: the signal came
    // before the action. The refused press is recorded as well.
    EXPECT_EQ(seen, (std::vector<Seen>{{Play, PlayerMode::Stopped}, {Play, PlayerMode::Stopped}}));
}

// Most runs never play anything, and making a player is what costs at start.
TEST_F(PlayerStripTest, MakesItsDeviceOnlyWhenAFileIsOpened)
{
    int checks = 0;
    // An empty optional means that nothing stands in the way of opening; a string would be the
    // reason for refusing.
    strip->setFrameworkCheck([&] {
        ++checks;
        return std::optional<QString>();
    });
    const auto devices = [&] { return strip->findChildren<QMediaPlayer *>(); };
    EXPECT_TRUE(devices().isEmpty());
    EXPECT_TRUE(strip->findChildren<QAudioOutput *>().isEmpty());
    // With nothing open the buttons are disabled, and click() does nothing on a disabled button.
    for (int i = 0; i < PlayerButtonCount; ++i)
        press(*strip, static_cast<PlayerButton>(i));
    strip->setDisplay(panel);
    strip->close();
    EXPECT_TRUE(devices().isEmpty()) << "made with nothing to play";
    EXPECT_EQ(strip->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(enabledButtons(*strip).empty());
    EXPECT_EQ(checks, 0);

    ASSERT_TRUE(openLoaded(*strip, media.copy("bars.avi")));
    EXPECT_EQ(checks, 1);
    // The indexing below needs exactly one device.
    ASSERT_EQ(devices().size(), 1);
    EXPECT_EQ(devices()[0]->findChildren<QAudioOutput *>().size(), 1);
    EXPECT_EQ(devices()[0]->audioOutput(), devices()[0]->findChild<QAudioOutput *>());
    EXPECT_EQ(devices()[0]->videoOutput(), panel->videoOutput());
    EXPECT_TRUE(panel->isVideoShown());

    strip->close();
    // Checked without pumping events, so the device must be gone from the strip by the time
    // close() returns.
    EXPECT_TRUE(devices().isEmpty());
    EXPECT_FALSE(panel->isVideoShown());
}

TEST_F(PlayerStripTest, WhereTheFrameworkCannotWorkOpenSaysWhyAndMakesNoDevice)
{
    // A successful open and close comes first, so the refusal is tested on a strip that has
    // already worked, and must leave nothing from that earlier use.
    ASSERT_TRUE(openLoaded(*strip, media.copy("tone.wav")));
    strip->close();
    strip->setFrameworkCheck([] { return std::optional<QString>("no media here"); });
    QSignalSpy failed(strip, &PlayerStrip::failed);
    strip->setFileName(media.copy("bars.avi"));

    try {
        strip->open();
        ADD_FAILURE() << "open() went ahead";
    } catch (const PlatformError &error) {
        EXPECT_EQ(error.message(), "no media here");
    }
    QTest::qWait(200);  // a report from the service would come now
    // The reason arrives by the exception alone, not a second time through the signal.
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(strip->findChildren<QMediaPlayer *>().isEmpty());
    EXPECT_EQ(strip->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(enabledButtons(*strip).empty());
    EXPECT_FALSE(panel->isVideoShown());
}

TEST_F(PlayerStripTest, KeepsPlayingWhenItsDisplayGoesAway)
{
    ASSERT_TRUE(openLoaded(*strip, media.copy("bars.avi")));
    ASSERT_TRUE(playUnderWay(*strip));
    // Deleting the panel also takes it out of the window's children, so the window will not delete
    // it again. The fixture's pointer dangles from here on; only the strip may be used.
    delete panel;
    EXPECT_EQ(strip->display(), nullptr);
    const qint64 before = strip->position();
    EXPECT_TRUE(eventually([&] { return strip->position() >= before + 200; }));
}

}  // namespace
