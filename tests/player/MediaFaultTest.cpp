// Media names that lead nowhere a file is: a folder named like a clip, a clip
// in a folder that has gone, a pipe. The service's one error, nothing open,
// nothing touched.
#include "PlayerStrip.h"
#include "PipeWriterGuard.h"
#include "PlayerTestSupport.h"

#include <QDir>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

struct Case {
    const char *name;
    std::function<QString(const MediaFolder &)> path;
    std::function<QString(const QString &path)> serviceText;
};

const Case Cases[] = {
    {"FolderNamedLikeAClip",
     [](const MediaFolder &m) {
         EXPECT_TRUE(QDir().mkdir(m.path("clip.avi")));
         return m.path("clip.avi");
     },
     [](const QString &path) { return QStringLiteral("\"%1\" is a directory.").arg(path); }},
    {"ClipInAVanishedFolder",
     [](const MediaFolder &m) {
         const QString clip = m.copy("bars.avi", "clip.avi");
         EXPECT_TRUE(QDir().mkdir(m.path("gone")));
         EXPECT_TRUE(QFile::rename(clip, m.path("gone/clip.avi")));
         EXPECT_TRUE(QDir(m.path("gone")).removeRecursively());
         return m.path("gone/clip.avi");
     },
     [](const QString &) { return QStringLiteral("Resource not found."); }},
};

class MediaFault : public ::testing::TestWithParam<Case> {};

TEST_P(MediaFault, IsOneServiceErrorWithNothingOpen)
{
    MediaFolder media;
    const QString path = GetParam().path(media);
    const QStringList before = QDir(media.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QWidget window;
    auto *strip = new PlayerStrip(&window);
    QSignalSpy failed(strip, &PlayerStrip::failed);

    strip->setFileName(path);
    strip->open();

    ASSERT_TRUE(eventually([&] { return failed.count() > 0; }));
    QTest::qWait(200);  // a second report would come now
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString().toStdString(), GetParam().serviceText(path).toStdString());
    EXPECT_EQ(strip->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(enabledButtons(*strip).empty());
    EXPECT_EQ(QDir(media.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaFault, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Another user can leave a named pipe called like a clip in a shared folder.
// Opening it must not wait for a writer.
TEST(MediaFaultPipe, APipeNamedLikeAClipIsAnErrorWithoutWaiting)
{
    MediaFolder media;
    const QString path = media.path("song.wav");
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    PipeWriterGuard guard(name.toStdString());
    QWidget window;
    auto *strip = new PlayerStrip(&window);
    QSignalSpy failed(strip, &PlayerStrip::failed);

    strip->setFileName(path);
    strip->open();
    const bool reported = eventually([&] { return failed.count() > 0; });
    guard.stop();

    EXPECT_FALSE(guard.neededWriter()) << "opening the pipe waited for a writer";
    ASSERT_TRUE(reported);
    EXPECT_EQ(failed[0][0].toString().toStdString(),
              QStringLiteral("Could not open file \"%1\" for reading.").arg(path).toStdString());
    EXPECT_EQ(strip->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(enabledButtons(*strip).empty());
}

// The name is judged once, by opening it; the service then reads that open
// file, whatever the name stands for a moment later (another user may swap a
// pipe in for the clip in a shared folder).
TEST(MediaFaultPipe, TheServiceReadsTheFileThatWasCheckedNotTheName)
{
    MediaFolder media;
    const QString clip = media.copy("tone.wav", "song.wav");
    QWidget window;
    auto *strip = new PlayerStrip(&window);
    strip->setFileName(clip);
    strip->open();
    auto *player = strip->findChild<QMediaPlayer *>();
    ASSERT_NE(player, nullptr);
    const QByteArray read = QFile::encodeName(player->source().toLocalFile());
    const QByteArray named = QFile::encodeName(clip);
    ASSERT_NE(read, named);
    struct stat before {}, reading {}, afterSwap {};
    ASSERT_EQ(::stat(named.constData(), &before), 0);
    ASSERT_EQ(::stat(read.constData(), &reading), 0);
    EXPECT_EQ(reading.st_ino, before.st_ino);

    const QByteArray pipe = QFile::encodeName(media.path("pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_EQ(::rename(pipe.constData(), named.constData()), 0);
    ASSERT_EQ(::stat(read.constData(), &afterSwap), 0);
    EXPECT_TRUE(S_ISREG(afterSwap.st_mode));
    EXPECT_EQ(afterSwap.st_ino, before.st_ino);
    EXPECT_TRUE(eventually([&] { return strip->mode() == PlayerMode::Stopped; })) << "the clip loads";
}

} // namespace
