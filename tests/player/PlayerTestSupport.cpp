/*
 * Holds the steps the player tests share: putting files into the temporary folder, pressing
 * buttons and waiting for the strip to follow. playUnderWay() needs a file already loaded, which
 * openLoaded() sees to.
 */
#include "PlayerTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <gtest/gtest.h>

QString MediaFolder::copy(const QString &sample, const QString &as) const
{
    const QString target = path(as.isEmpty() ? sample : as);
    EXPECT_TRUE(QFile::copy(QStringLiteral(QV_PLAYER_MEDIA "/") + sample, target)) << sample.toStdString();
    return target;
}

QString MediaFolder::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

std::set<PlayerButton> enabledButtons(const PlayerStrip &strip)
{
    std::set<PlayerButton> enabled;
    for (int i = 0; i < PlayerButtonCount; ++i) {
        const auto which = static_cast<PlayerButton>(i);
        if (strip.button(which)->isEnabled())
            enabled.insert(which);
    }
    return enabled;
}

bool openLoaded(PlayerStrip &strip, const QString &path)
{
    strip.setFileName(path);
    strip.open();
    return eventually([&] { return strip.mode() == PlayerMode::Stopped; });
}

bool playUnderWay(PlayerStrip &strip)
{
    press(strip, PlayerButton::Play);
    // The mode alone could change before anything plays; a position beyond 100 ms shows that
    // playback really advances.
    return eventually([&] { return strip.mode() == PlayerMode::Playing && strip.position() > 100; });
}

// click() acts at once, without mouse events, and does nothing when the button is disabled.
void press(PlayerStrip &strip, PlayerButton button) { strip.button(button)->click(); }

void PrintTo(PlayerButton button, std::ostream *out) { *out << ButtonNames[static_cast<int>(button)]; }
