// Without the media module on the search path, opening a file is one clear
// error naming the module, and the strip and its panel stay as they were.
#include "ErrorDisplay.h"
#include "PlayerStrip.h"
#include "PlayerTestSupport.h"
#include "VideoPanel.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(MissingMediaModule, OpenIsOneErrorAndNothingChanges)
{
    std::setlocale(LC_MESSAGES, "C");  // the loader's reason in its own words, whatever the locale
    QWidget window;
    auto *strip = new PlayerStrip(&window);
    auto *panel = new VideoPanel(&window);
    strip->setDisplay(panel);
    strip->setFrameworkCheck([] { return std::optional<QString>(); });
    QSignalSpy failed(strip, &PlayerStrip::failed);
    strip->setFileName(QStringLiteral(QV_PLAYER_MEDIA "/tone.wav"));
    const qsizetype objects = window.findChildren<QObject *>().size();

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            strip->open();
            ADD_FAILURE() << "opened without the module";
        } catch (const PlatformError &error) {
            EXPECT_EQ(error.message().toStdString(),
                      "Cannot load the media module libqvmedia.so: cannot open shared object file: "
                      "No such file or directory");
        }
        EXPECT_EQ(strip->mode(), PlayerMode::NotOpen);
        EXPECT_TRUE(enabledButtons(*strip).empty());
        EXPECT_FALSE(panel->isVideoShown());
        EXPECT_EQ(window.findChildren<QObject *>().size(), objects) << "something was made";
    }
    QTest::qWait(100);
    EXPECT_EQ(failed.count(), 0);
}

}  // namespace
