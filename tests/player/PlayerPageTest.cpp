#include "PlayerPage.h"
#include "PlayerTestSupport.h"
#include "ScriptedPrompts.h"
#include "VideoPanel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QVideoSink>
#include <QVideoWidget>
#include <gtest/gtest.h>

#include <memory>

using enum PlayerButton;

namespace {

// Like the real message box, the program's event loop goes on while the user
// reads it, and the user may use the window meanwhile.
class ReadingPrompts : public ScriptedPrompts {
public:
    std::function<void()> whileShown;  // what the user does before pressing OK

    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        const MsgResult answer = ScriptedPrompts::messageBox(text, caption, buttons, icon);
        if (const auto act = std::exchange(whileShown, nullptr))
            act();
        QTest::qWait(300);
        return answer;
    }
};

// The controls placed as the main window places them, hidden until the page
// is shown.
class PlayerPageTest : public ::testing::Test {
protected:
    PlayerPageTest()
    {
        window->resize(745, 481);
        MediaPlayer1->setGeometry(400, 432, 280, 25);
        Panel1->setGeometry(104, 88, 609, 305);
        MediaPlayer1->hide();
        Panel1->hide();
        window->show();
    }

    void showPage()
    {
        MediaPlayer1->show();
        Panel1->show();
    }

    void hidePage()
    {
        MediaPlayer1->hide();
        Panel1->hide();
    }

    // Image10Click with the dialog answering `path`; waits until it is loaded.
    [[nodiscard]] bool openThroughDialog(const QString &path)
    {
        prompts.files.push_back(path);
        page.Image10Click();
        return eventually([&] { return MediaPlayer1->mode() == PlayerMode::Stopped; });
    }

    ReadingPrompts prompts;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PlayerStrip *MediaPlayer1 = new PlayerStrip(window.get());
    VideoPanel *Panel1 = new VideoPanel(window.get());
    PlayerPage page{prompts, MediaPlayer1, Panel1};
    MediaFolder media;
};

TEST_F(PlayerPageTest, OpenDialog4OffersTheFiveMediaTypesFirstOneChosen)
{
    const FileDialog &dialog = page.OpenDialog4;
    EXPECT_EQ(dialog.name(), "OpenDialog4");
    EXPECT_EQ(dialog.kind(), FileDialog::Kind::Open);
    EXPECT_EQ(dialog.filterIndex, 0);
    EXPECT_TRUE(dialog.fileName.isEmpty());
    EXPECT_FALSE(dialog.options().pathMustExist);

    const std::pair<QString, QStringList> rows[] = {
        {"AudioVideoFiles(*.avi *.mov)", {"*.avi", "*.mov"}},
        {"MPEG files(*.mpeg)", {"*.mpeg"}},
        {"mp3 files(*.mp3)", {"*.mp3"}},
        {"Music files(*.wav)", {"*.wav"}},
        {"MIDI files(*.mid)", {"*.mid"}},
    };
    ASSERT_EQ(dialog.filters().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(dialog.filters()[i].label, rows[i].first);
        EXPECT_EQ(dialog.filters()[i].patterns, rows[i].second);
    }
}

TEST_F(PlayerPageTest, NothingIsOpenAtStart)
{
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(MediaPlayer1->fileName().isEmpty());
    EXPECT_EQ(MediaPlayer1->display(), Panel1);
    EXPECT_TRUE(enabledButtons(*MediaPlayer1).empty());
}

TEST_F(PlayerPageTest, OpeningAFileLeavesItAtItsStartNotPlayingWithVideoOnPanel1)
{
    showPage();
    const QString bars = media.copy("bars.avi");
    ASSERT_TRUE(openThroughDialog(bars));

    EXPECT_EQ(prompts.fileDialogs, std::vector<QString>{"OpenDialog4"});
    EXPECT_EQ(MediaPlayer1->fileName(), bars);
    EXPECT_EQ(MediaPlayer1->position(), 0);
    EXPECT_EQ(MediaPlayer1->display(), Panel1);
    EXPECT_TRUE(Panel1->isVideoShown());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PlayerPageTest, CancellingTheDialogLeavesAPlayingFilePlaying)
{
    showPage();
    const QString tune = media.copy("tune.mid");
    ASSERT_TRUE(openThroughDialog(tune));
    ASSERT_TRUE(playUnderWay(*MediaPlayer1));

    prompts.files.push_back(std::nullopt);
    page.Image10Click();

    EXPECT_EQ(MediaPlayer1->fileName(), tune);
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::Playing);
    const qint64 before = MediaPlayer1->position();
    EXPECT_TRUE(eventually([&] { return MediaPlayer1->position() >= before + 300; }));
}

TEST_F(PlayerPageTest, OpeningWhilePlayingClosesTheFirstAndDoesNotPlayTheSecond)
{
    showPage();
    ASSERT_TRUE(openThroughDialog(media.copy("tune.mid")));
    ASSERT_TRUE(playUnderWay(*MediaPlayer1));

    const QString bars = media.copy("bars.avi");
    ASSERT_TRUE(openThroughDialog(bars));
    EXPECT_EQ(MediaPlayer1->fileName(), bars);
    EXPECT_TRUE(MediaPlayer1->hasVideo()) << "still the first file";
    EXPECT_EQ(MediaPlayer1->position(), 0);
    EXPECT_EQ(enabledButtons(*MediaPlayer1), (std::set{Play, Next, Prev, Step, Back}));
}

TEST_F(PlayerPageTest, LeavingThePageKeepsPlayingAndShowsTheSameStateOnReturn)
{
    showPage();
    const QString tune = media.copy("tune.mid");
    ASSERT_TRUE(openThroughDialog(tune));
    ASSERT_TRUE(playUnderWay(*MediaPlayer1));
    const auto enabledWhilePlaying = enabledButtons(*MediaPlayer1);

    hidePage();
    const qint64 before = MediaPlayer1->position();
    EXPECT_TRUE(eventually([&] { return MediaPlayer1->position() >= before + 300; }));
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::Playing);

    showPage();
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::Playing);
    EXPECT_EQ(MediaPlayer1->fileName(), tune);
    EXPECT_EQ(enabledButtons(*MediaPlayer1), enabledWhilePlaying);
}

struct PressCase {
    PlayerButton button;
    const char *sample;
    bool playFirst;  // the button needs a playing device
};

class EveryPress : public PlayerPageTest, public ::testing::WithParamInterface<PressCase> {};

// The strip is pointed elsewhere before the press; the press must bring the
// video back to Panel1 before its action, so Play's frames land there.
TEST_P(EveryPress, PointsTheVideoAtPanel1First)
{
    const PressCase c = GetParam();
    showPage();
    ASSERT_TRUE(openThroughDialog(media.copy(c.sample)));
    if (c.playFirst)
        ASSERT_TRUE(playUnderWay(*MediaPlayer1));
    VideoPanel elsewhere(window.get());
    MediaPlayer1->setDisplay(&elsewhere);
    QSignalSpy framesOnPanel1(Panel1->videoOutput()->videoSink(), &QVideoSink::videoFrameChanged);

    press(*MediaPlayer1, c.button);

    EXPECT_EQ(MediaPlayer1->display(), Panel1);
    EXPECT_EQ(Panel1->isVideoShown(), MediaPlayer1->hasVideo());
    EXPECT_FALSE(elsewhere.isVideoShown());
    if (c.button == Play && MediaPlayer1->hasVideo())
        EXPECT_TRUE(eventually([&] { return !framesOnPanel1.isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(PlayerPage, EveryPress,
                         ::testing::Values(PressCase{Play, "bars.avi", false}, PressCase{Next, "bars.avi", false},
                                           PressCase{Prev, "bars.avi", false}, PressCase{Step, "bars.avi", false},
                                           PressCase{Back, "bars.avi", false}, PressCase{Pause, "bars.avi", true},
                                           PressCase{Stop, "bars.avi", true}, PressCase{Play, "tune.mid", false}),
                         [](const auto &info) {
                             return std::string(ButtonNames[static_cast<int>(info.param.button)]) + "_" +
                                    (info.param.sample[1] == 'a' ? "video" : "audio");
                         });

struct FailureCase {
    const char *name;
    std::function<QString(const MediaFolder &)> makeFile;
    const char *serviceText;
};

class ServiceFailure : public PlayerPageTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failed open is shown once with the service's own words, and leaves
// nothing open; the service's follow-up errors are not shown again.
TEST_P(ServiceFailure, IsShownOnceInTheStandardErrorDisplay)
{
    showPage();
    const QString path = GetParam().makeFile(media);
    const ShownMessage expected{GetParam().serviceText, QCoreApplication::applicationName(), MsgButtons::Ok,
                                MsgIcon::Error};

    for (size_t failures = 1; failures <= 2; ++failures) {
        prompts.files.push_back(path);
        page.Image10Click();
        ASSERT_TRUE(eventually([&] { return prompts.messages.size() >= failures; }));
        ASSERT_EQ(prompts.messages.size(), failures);
        EXPECT_EQ(MediaPlayer1->fileName(), path);
        EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::NotOpen);
        EXPECT_TRUE(enabledButtons(*MediaPlayer1).empty());
        EXPECT_FALSE(Panel1->isVideoShown());
    }
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const ShownMessage &shown : prompts.messages) {
        EXPECT_EQ(shown.text, expected.text);
        EXPECT_EQ(shown.caption, expected.caption);
        EXPECT_EQ(shown.buttons, expected.buttons);
        EXPECT_EQ(shown.icon, expected.icon);
    }
}

QString damagedAvi(const MediaFolder &media)
{
    // The stream headers overwritten: the file still says it is an AVI.
    QFile file(media.copy("bars.avi"));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(16);
    file.write(QByteArray(384, '\xff'));
    return file.fileName();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerPage, ServiceFailure,
    ::testing::Values(
        FailureCase{"TextNamedAvi",
                    [](const MediaFolder &m) { return m.write("notes.avi", "just some text\n"); },
                    "Could not determine type of stream."},
        FailureCase{"DamagedAvi", damagedAvi, "Could not demultiplex stream."},
        FailureCase{"TypedNameThatDoesNotExist", [](const MediaFolder &m) { return m.path("missing.mov"); },
                    "Resource not found."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlayerPageTest, AFileOpenedWhileAnErrorIsShownOpensAndPlays)
{
    showPage();
    const QString bars = media.copy("bars.avi");
    prompts.whileShown = [&] { ASSERT_TRUE(openThroughDialog(bars)); };
    prompts.files.push_back(media.write("notes.avi", "just some text\n"));
    page.Image10Click();
    ASSERT_TRUE(eventually([&] { return MediaPlayer1->fileName() == bars; }));

    ASSERT_TRUE(eventually([&] { return MediaPlayer1->mode() == PlayerMode::Stopped; }));
    EXPECT_TRUE(playUnderWay(*MediaPlayer1));
    EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(PlayerPageTest, ClosingTheWindowWhilePlayingReportsNothing)
{
    showPage();
    ASSERT_TRUE(openThroughDialog(media.copy("bars.avi")));
    ASSERT_TRUE(playUnderWay(*MediaPlayer1));
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
