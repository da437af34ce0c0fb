#include "ErrorDisplay.h"
#include "PlayerPage.h"
#include "PlayerTestSupport.h"
#include "ScriptedPrompts.h"
#include "VideoPanel.h"

#include "QtFileDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QVideoSink>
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
        // What the service has already posted arrives while the box is up.
        QCoreApplication::processEvents();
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

// Runs the real dialog for `dialog`; `step` is called on it until it says
// it is done, and must end the dialog then.
std::optional<QString> runRealDialog(FileDialog &dialog, const std::function<bool(QFileDialog &)> &step)
{
    QTimer ticker;
    bool done = false;
    const QDeadlineTimer deadline(30000);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto *qt = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!qt || done)
            return;
        done = step(*qt);
        if (!done && deadline.hasExpired()) {
            ADD_FAILURE() << "the dialog never got there";
            qt->reject();
            done = true;
        }
    });
    ticker.start(10);
    return runFileDialog(dialog, nullptr);
}

// The real dialog shows the five rows as written, starts on the first, lets
// through what each row's patterns name (both of "*.avi; *.mov"), and takes a
// typed name that does not exist.
TEST_F(PlayerPageTest, TheRealOpenDialog4FiltersOnEachRowAndTakesATypedName)
{
    const QStringList files = {"a.avi", "b.mov", "c.mpeg", "d.mp3", "e.wav", "f.mid", "g.txt", "h.mpg"};
    for (const QString &name : files)
        media.write(name, "x");
    const QString folder = QFileInfo(media.path("a.avi")).absolutePath();
    const std::vector<std::set<QString>> listedPerRow = {
        {"a.avi", "b.mov"}, {"c.mpeg"}, {"d.mp3"}, {"e.wav"}, {"f.mid"}};

    QStringList labels;
    int firstRow = -1;
    std::vector<std::set<QString>> listed;
    const auto chosen = runRealDialog(page.OpenDialog4, [&](QFileDialog &qt) {
        auto *types = qt.findChild<QComboBox *>("fileTypeCombo");
        if (labels.isEmpty()) {
            for (int i = 0; i < types->count(); ++i)
                labels << types->itemText(i);
            firstRow = types->currentIndex();
            qt.setDirectory(folder);
        }
        auto *proxy = qt.proxyModel();
        auto *model = static_cast<QFileSystemModel *>(proxy->sourceModel());
        const QModelIndex root = model->index(folder);
        if (model->rowCount(root) < files.size())
            return false;  // still being read
        for (int row = 0; row < types->count(); ++row) {
            types->setCurrentIndex(row);
            std::set<QString> names;
            const QModelIndex shown = proxy->mapFromSource(root);
            for (int i = 0; i < proxy->rowCount(shown); ++i)
                names.insert(proxy->index(i, 0, shown).data().toString());
            listed.push_back(names);
        }
        types->setCurrentIndex(0);
        qt.findChild<QLineEdit *>("fileNameEdit")->setText("missing.mov");
        QMetaObject::invokeMethod(&qt, "accept", Qt::QueuedConnection);  // as the Open button does
        return true;
    });

    EXPECT_EQ(labels, QStringList({"AudioVideoFiles(*.avi *.mov)", "MPEG files(*.mpeg)", "mp3 files(*.mp3)",
                                   "Music files(*.wav)", "MIDI files(*.mid)"}));
    EXPECT_EQ(firstRow, 0);
    EXPECT_EQ(listed, listedPerRow);
    EXPECT_EQ(chosen, media.path("missing.mov"));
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
    prompts.files.push_back(bars);
    page.Image10Click();
    // Closed before the second opens, not some time later.
    EXPECT_EQ(MediaPlayer1->findChildren<QMediaPlayer *>().size(), 1);
    ASSERT_TRUE(eventually([&] { return MediaPlayer1->mode() == PlayerMode::Stopped; }));
    EXPECT_EQ(MediaPlayer1->fileName(), bars);
    EXPECT_TRUE(MediaPlayer1->hasVideo()) << "still the first file";
    EXPECT_EQ(MediaPlayer1->position(), 0);
    EXPECT_EQ(enabledButtons(*MediaPlayer1), (std::set{Play, Next, Prev, Step, Back}));
}

class LeavingThePage : public PlayerPageTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(LeavingThePage, KeepsPlayingAndShowsTheSameStateOnReturn)
{
    showPage();
    const QString file = media.copy(GetParam());
    ASSERT_TRUE(openThroughDialog(file));
    ASSERT_TRUE(playUnderWay(*MediaPlayer1));
    const auto enabledWhilePlaying = enabledButtons(*MediaPlayer1);
    const bool videoShown = Panel1->isVideoShown();

    hidePage();
    const qint64 before = MediaPlayer1->position();
    EXPECT_TRUE(eventually([&] { return MediaPlayer1->position() >= before + 300; }));
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::Playing);

    showPage();
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::Playing);
    EXPECT_EQ(MediaPlayer1->fileName(), file);
    EXPECT_EQ(enabledButtons(*MediaPlayer1), enabledWhilePlaying);
    EXPECT_EQ(Panel1->isVideoShown(), videoShown);
    EXPECT_TRUE(prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(PlayerPage, LeavingThePage, ::testing::Values("tune.mid", "bars.avi"),
                         [](const auto &info) { return info.param[1] == 'a' ? "video" : "audio"; });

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
    QSignalSpy framesOnPanel1(Panel1->videoOutput(), &QVideoSink::videoFrameChanged);
    // Connected after the page, so it sees what the page's handler left.
    std::vector<std::pair<bool, VideoPanel *>> afterHandler;
    QObject::connect(MediaPlayer1, &PlayerStrip::pressed, MediaPlayer1, [&](PlayerButton, bool &doDefault) {
        afterHandler.emplace_back(doDefault, MediaPlayer1->display());
    });

    press(*MediaPlayer1, c.button);

    using After = std::pair<bool, VideoPanel *>;
    EXPECT_EQ(afterHandler, (std::vector<After>{{true, Panel1}}));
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
    // The service's wording, or null where it words one failure in more
    // than one way from run to run.
    const char *serviceText;
};

class ServiceFailure : public PlayerPageTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failed open is shown once with the service's own words (its first
// error about the file), and leaves nothing open; the service's follow-up
// errors are not shown again.
TEST_P(ServiceFailure, IsShownOnceInTheStandardErrorDisplay)
{
    const FailureCase &c = GetParam();
    showPage();
    const QString path = c.makeFile(media);

    for (size_t failures = 1; failures <= 2; ++failures) {
        SCOPED_TRACE(failures == 1 ? "first open" : "second open");
        prompts.files.push_back(path);
        page.Image10Click();
        // The service answers later, so its errors can be heard from here.
        QSignalSpy serviceErrors(MediaPlayer1->findChild<QMediaPlayer *>(), &QMediaPlayer::errorOccurred);
        ASSERT_TRUE(eventually([&] { return prompts.messages.size() >= failures; }));
        ASSERT_EQ(prompts.messages.size(), failures);
        ASSERT_FALSE(serviceErrors.isEmpty());
        const ShownMessage &shown = prompts.messages.back();
        EXPECT_EQ(shown.text, serviceErrors.first().at(1).toString());
        if (c.serviceText)
            EXPECT_EQ(shown.text, c.serviceText);
        EXPECT_EQ(shown.caption, QCoreApplication::applicationName());
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        EXPECT_EQ(shown.icon, MsgIcon::Error);
        EXPECT_EQ(MediaPlayer1->fileName(), path);
        EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::NotOpen);
        EXPECT_TRUE(enabledButtons(*MediaPlayer1).empty());
        EXPECT_FALSE(Panel1->isVideoShown());
    }
    EXPECT_EQ(prompts.messages.size(), 2u);
}

QString damagedWav(const MediaFolder &media)
{
    // Its format chunk claims 4 bytes: the file still says it is a WAV.
    // (A damaged AVI or MOV is no good here: now and then GStreamer's
    // decodebin drops the demuxer's error and the file never finishes
    // loading.)
    QFile file(media.copy("tone.wav"));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(16);
    file.write(QByteArray("\x04\x00\x00\x00", 4));
    return file.fileName();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerPage, ServiceFailure,
    ::testing::Values(
        FailureCase{"TextNamedAvi",
                    [](const MediaFolder &m) { return m.write("notes.avi", "just some text\n"); },
                    "Could not determine type of stream."},
        FailureCase{"DamagedWav", damagedWav, nullptr},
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

// Through the handler guard, as the window calls it.
TEST_F(PlayerPageTest, AnUnusableFrameworkIsOneErrorAndThePageStaysAsItWas)
{
    showPage();
    MediaPlayer1->setFrameworkCheck([] { return std::optional<QString>("GStreamer lacks uridecodebin"); });
    prompts.files.push_back(media.copy("tone.wav"));
    guarded(prompts, [&] { page.Image10Click(); })();
    QTest::qWait(200);  // anything else would be shown now

    EXPECT_EQ(prompts.fileDialogs, std::vector<QString>{"OpenDialog4"});
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "GStreamer lacks uridecodebin");
    EXPECT_EQ(prompts.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(prompts.messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(MediaPlayer1->findChildren<QMediaPlayer *>().isEmpty());
    EXPECT_EQ(MediaPlayer1->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(enabledButtons(*MediaPlayer1).empty());
    EXPECT_EQ(MediaPlayer1->display(), Panel1);
    EXPECT_FALSE(Panel1->isVideoShown());
}

// Failures that come while the window is busy are shown when it says so,
// each once and in order.
TEST_F(PlayerPageTest, FailuresHeldWhileBusyAreShownLaterInOrder)
{
    showPage();
    bool busy = true;
    page.holdFailuresWhile([&] { return busy; });
    QSignalSpy failed(MediaPlayer1, &PlayerStrip::failed);
    for (const QString &file : {media.write("notes.avi", "just some text\n"), media.path("missing.mov")}) {
        prompts.files.push_back(file);
        const qsizetype before = failed.count();
        page.Image10Click();
        ASSERT_TRUE(eventually([&] { return failed.count() > before; }));
    }
    QTest::qWait(200);
    EXPECT_TRUE(prompts.messages.empty()) << "shown while busy";

    busy = false;
    page.showHeldFailures();
    page.showHeldFailures();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "Could not determine type of stream.");
    EXPECT_EQ(prompts.messages[1].text, "Resource not found.");
    EXPECT_EQ(prompts.messages[1].icon, MsgIcon::Error);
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
