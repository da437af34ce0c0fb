// The media device on the real window: not made at start-up, made by the
// first open; a window that works where the media framework cannot (each such
// system in a child process of its own, as GStreamer reads its plugins once
// per process); a media failure during a coding run shown after the run.

#include "CodingPage.h"
#include "PlayerStrip.h"
#include "RichEditBox.h"
#include "VideoPanel.h"
#include "MenuItems.h"
#include "WindowFixture.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The folder that holds tone.wav. The macro has to expand to a string literal, as QStringLiteral
// takes nothing else.
const QString Media = QStringLiteral(QV_PLAYER_MEDIA);

// Runs the event loop until `done` holds and returns true at once then, or false after 30 seconds;
// callers assert on the result.
bool eventually(const std::function<bool()> &done) { return QTest::qWaitFor(done, 30000); }

TEST(MediaDevice, IsNotMadeAtStartUpAndIsMadeByTheFirstOpen)
{
    Scripted s;
    showWindow(s.form);
    // Searches afresh at each call and at any depth below the form, so a device made by any child
    // of the window is seen.
    const auto devices = [&] { return s.form.findChildren<QMediaPlayer *>(); };
    EXPECT_TRUE(devices().isEmpty());
    EXPECT_TRUE(s.form.findChildren<QAudioOutput *>().isEmpty());
    EXPECT_TRUE(s.form.findChildren<QVideoSink *>().isEmpty());

    clickOn(s.form, s.form.Image11);
    ASSERT_TRUE(s.form.MediaPlayer1->isVisible());
    EXPECT_TRUE(devices().isEmpty()) << "made by showing the page";
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(QFile::copy(Media + QStringLiteral("/tone.wav"), tone));
    // One answer for each of the next two clicks on Image10: nullopt stands for a cancelled
    // dialog, then comes the copied file. The device must still be absent between the two.
    s.prompts->files = {std::nullopt, tone};
    clickOn(s.form, s.form.Image10);
    EXPECT_TRUE(devices().isEmpty()) << "made by a cancelled dialog";

    clickOn(s.form, s.form.Image10);
    // Polled instead of read once after the click, because the media framework loads a file
    // asynchronously and reports through the event loop.
    ASSERT_TRUE(eventually([&] { return s.form.MediaPlayer1->mode() == PlayerMode::Stopped; }));
    ASSERT_EQ(devices().size(), 1);
    EXPECT_EQ(devices()[0]->parent(), s.form.MediaPlayer1);
    EXPECT_EQ(s.form.findChildren<QAudioOutput *>().size(), 1);
    EXPECT_EQ(s.form.findChildren<QVideoSink *>().size(), 1);
    // With exactly one sink in the window, this ties the player to the panel's own sink, so the
    // picture has somewhere to appear.
    EXPECT_EQ(devices()[0]->videoOutput(), s.form.Panel1->videoOutput());
    EXPECT_TRUE(s.prompts->messages.empty());
}

// Records, with each box, whether a coding run was going on.
class RunWatchingPrompts : public ScriptedPrompts {
public:
    // Must be set before the first box: calling an empty std::function throws. It cannot be a
    // constructor argument here, as it asks the form, and the form takes the prompts when it is
    // made.
    std::function<bool()> running;
    std::vector<bool> shownDuringRun;

    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        // Recorded before the base class is called, so entry i here belongs to messages[i] there.
        shownDuringRun.push_back(running());
        return ScriptedPrompts::messageBox(text, caption, buttons, icon);
    }
};

// Runs `act` from the event loop ahead of everything already posted.
class AheadOfTheQueue : public QObject {
public:
    explicit AheadOfTheQueue(std::function<void()> act) : act_(std::move(act)) {}
    // Qt keeps posted events sorted by priority, so this one overtakes those of normal priority
    // already waiting. The queue owns the event; this object must outlive its delivery.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        act_();
        return true;
    }

private:
    std::function<void()> act_;
};

TEST(MediaFailure, ArrivingDuringACodingRunIsShownOnceTheRunHasEnded)
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.avi"));
    const QString source = dir.filePath(QStringLiteral("source"));
    // The .avi holds plain text, so the name promises video but the content has no stream type to
    // find. The 300'000 bytes are the input of the coding run.
    for (const auto &[name, bytes] : {std::pair{notes, QByteArray("just some text\n")},
                                      std::pair{source, QByteArray(300'000, 'q')}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The form owns the prompts through the unique_ptr; this raw pointer is for reading the
    // records and is valid as long as the form lives.
    auto *prompts = new RunWatchingPrompts;
    TForm1 form{std::unique_ptr<Prompts>(prompts)};
    prompts->running = [&] { return form.coding->isRunning(); };
    std::vector<bool> failedDuringRun;
    QObject::connect(form.MediaPlayer1, &PlayerStrip::failed, &form,
                     [&] { failedDuringRun.push_back(form.coding->isRunning()); });
    showWindow(form);
    // The handlers are called directly because the later open needs Image10 while the Coding page
    // is up, where that control is hidden and no click could reach it.
    form.Image2Click(nullptr);
    form.CodeDecode1Click(nullptr);
    form.Edit4->setText(source);
    form.Edit5->setText(dir.filePath(QStringLiteral("target.qvk")));

    // The run starts once the service has found the fault and before the
    // strip passes it on, so the failure reaches the page inside the run.
    prompts->files = {notes};
    // This call makes the media player, so the findChild() below would find none if the connection
    // were set up any earlier.
    form.Image10Click(nullptr);
    bool ran = false, posted = false;
    AheadOfTheQueue startRun([&] {
        form.Button4->click();
        // Set when click() has returned and not when the run starts, so the wait below ends with
        // Button4's handler finished.
        ran = true;
    });
    // The service may report one fault more than once; one run is enough.
    QObject::connect(form.MediaPlayer1->findChild<QMediaPlayer *>(), &QMediaPlayer::errorOccurred, &startRun,
                     [&] {
                         // std::exchange returns the old value: false on the first report, which
                         // posts the run, and true on later ones, which do nothing.
                         if (!std::exchange(posted, true))
                             startRun.post();
                     });
    ASSERT_TRUE(eventually([&] { return ran; }));
    QTest::qWait(200);  // a second report would come now

    // One failure, and it came while the run was going. Read together with shownDuringRun below,
    // where both boxes came with no run going, this proves that the failure was held back and not
    // merely late.
    ASSERT_EQ(failedDuringRun, std::vector<bool>{true});
    ASSERT_EQ(prompts->messages.size(), 2u);
    EXPECT_EQ(prompts->messages[0].text, "Could not determine type of stream.");
    EXPECT_EQ(prompts->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(prompts->messages[1].caption, "End Coding");
    EXPECT_EQ(prompts->shownDuringRun, (std::vector<bool>{false, false}));
}

// A system whose GStreamer plugins are the ones `fill` puts in a folder.
struct Unusable {
    // Becomes the last part of the test's name, so it must be unique among the systems and made of
    // letters, digits or underscores.
    const char *name;
    // Called with the folder already made and still empty.
    std::function<void(const QDir &plugins)> fill;
    std::vector<const char *> named;     // what the error must name
    std::vector<const char *> notNamed;  // and what it must not
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// described by the raw bytes of the struct.
void PrintTo(const Unusable &system, std::ostream *out) { *out << system.name; }

// Every plugin of this system but those of gstreamer1.0-plugins-base.
void allButBasePlugins(const QDir &plugins)
{
    QProcess dpkg;
    // Lists the files of the installed package, one path to a line, so this case needs a system
    // with dpkg.
    dpkg.start(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), QStringLiteral("gstreamer1.0-plugins-base")});
    ASSERT_TRUE(dpkg.waitForFinished());
    QStringList base;
    // Just the file name is kept: a path ending in /libgstplayback.so gives "libgstplayback.so",
    // which can be compared with the names in the plugin folder. The empty piece after the last
    // newline matches no plugin.
    for (const QByteArray &line : dpkg.readAllStandardOutput().split('\n'))
        base << QFileInfo(QString::fromLocal8Bit(line)).fileName();
    // Without this check a query that found nothing would leave `base` without plugins, all the
    // plugins would be linked, and the case would run on a complete system.
    ASSERT_TRUE(base.contains(QStringLiteral("libgstplayback.so")));
    const QDir system(QStringLiteral(QV_GST_PLUGINS));
    for (const QString &plugin : system.entryList({QStringLiteral("*.so")}, QDir::Files))
        if (!base.contains(plugin))
            ASSERT_TRUE(QFile::link(system.filePath(plugin), plugins.filePath(plugin))) << plugin.toStdString();
}

// The rows differ in libgstreamer1.0-0: with an empty folder the message has to name it, but with
// just the base plugins absent it must not, so a fixed list of packages in the message would fail
// one of them.
const Unusable Systems[] = {
    {"NoPluginsAtAll", [](const QDir &) {}, {"libgstreamer1.0-0", "gstreamer1.0-plugins-base", "uridecodebin"}, {}},
    {"NoBasePlugins", allButBasePlugins, {"gstreamer1.0-plugins-base", "uridecodebin", "videoconvert"},
     {"libgstreamer1.0-0", "gstreamer1.0-plugins-good"}},
};

class UnusableMediaFramework : public ::testing::TestWithParam<Unusable> {};

const char ChildMark[] = "QV_UNUSABLE_MEDIA_CHILD";

// In the child: the window as a user meets it on that system.
void useTheWindow(const Unusable &system)
{
    Scripted s;
    showWindow(s.form);
    clickOn(s.form, s.form.Image2);
    ASSERT_TRUE(s.form.RichEdit1->isVisible()) << "no Editor page";
    s.form.RichEdit1->setPlainText(QStringLiteral("draft"));
    choose(s.form.New1);
    EXPECT_TRUE(s.form.RichEdit1->toPlainText().isEmpty()) << "New did nothing";
    choose(s.form.Processorfamili1);
    // The processor box is messages[0], which is why the media error is looked for at index 1
    // further down.
    ASSERT_EQ(s.prompts->messages.size(), 1u);
    EXPECT_EQ(s.prompts->messages[0].caption, "Processor type");
    // Back to the Start page first, as Image11 is hidden while the editor is shown.
    clickOn(s.form, s.form.Label1);
    clickOn(s.form, s.form.Image11);
    ASSERT_TRUE(s.form.Panel1->isVisible()) << "no Player page";

    s.prompts->files = {Media + QStringLiteral("/tone.wav")};
    clickOn(s.form, s.form.Image10);
    QTest::qWait(300);  // anything more would be shown now

    ASSERT_EQ(s.prompts->messages.size(), 2u);
    const ShownMessage &shown = s.prompts->messages[1];
    for (const char *word : system.named)
        EXPECT_TRUE(shown.text.contains(QLatin1String(word))) << shown.text.toStdString() << "\nlacks " << word;
    for (const char *word : system.notNamed)
        EXPECT_FALSE(shown.text.contains(QLatin1String(word))) << shown.text.toStdString() << "\nnames " << word;
    EXPECT_EQ(shown.icon, MsgIcon::Error);
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
    // The failed open leaves no half-made player behind, and the strip stays in NotOpen.
    EXPECT_TRUE(s.form.findChildren<QMediaPlayer *>().isEmpty());
    EXPECT_EQ(s.form.MediaPlayer1->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(s.form.Image9->isVisible());
    clickOn(s.form, s.form.Label7);
    EXPECT_FALSE(s.form.Panel1->isVisible()) << "the Player page stayed";
}

TEST_P(UnusableMediaFramework, TheWindowWorksAndOpeningAFileSaysWhatIsMissing)
{
    // The child runs this same test body. The mark has to be looked at before anything else, or
    // the child would start a child of its own, and so on.
    if (qEnvironmentVariableIsSet(ChildMark)) {
        useTheWindow(GetParam());
        return;
    }
    QTemporaryDir dir;
    const QDir plugins(dir.filePath(QStringLiteral("plugins")));
    // Makes the folder itself; "." is relative to the QDir's own path.
    ASSERT_TRUE(plugins.mkpath(QStringLiteral(".")));
    GetParam().fill(plugins);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ChildMark), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both search paths point at the filled folder, so the system's usual plugins are not found.
    // The registry gets a file of its own because GStreamer caches its plugin list there, and the
    // user's cache should be neither read nor rewritten.
    environment.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), plugins.path());
    environment.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), plugins.path());
    environment.insert(QStringLiteral("GST_REGISTRY_1_0"), dir.filePath(QStringLiteral("registry.bin")));
    const ::testing::TestInfo *me = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Narrows the child to the current case, for example
    // Systems/UnusableMediaFramework.TheWindowWorksAndOpeningAFileSaysWhatIsMissing/NoBasePlugins.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(me->test_suite_name()),
                                                            QLatin1String(me->name()))});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "crashed:\n" << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // An exit code of 0 would also come from a filter that matched nothing, so the output has to
    // report one passed test.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Systems, UnusableMediaFramework, ::testing::ValuesIn(Systems),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
