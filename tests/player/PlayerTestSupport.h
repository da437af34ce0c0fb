#pragma once
// Real media files in a fresh folder per test, and waiting for the media
// service, which answers asynchronously.

#include "PlayerStrip.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <set>

class MediaFolder {
public:
    // Copies the sample `sample` (e.g. "bars.avi", made by media/make-media.sh)
    // into the folder, named `as` when given; gives its full path.
    QString copy(const QString &sample, const QString &as = {}) const;
    // Writes `bytes` to a new file in the folder; gives its full path.
    QString write(const QString &name, const QByteArray &bytes) const;
    // The full path of `name` in the folder, whether or not it exists.
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Pumps events until `done` holds; false when it still fails after 30 s.
template <class Condition>
bool eventually(Condition done)
{
    return QTest::qWaitFor(done, 30000);
}

std::set<PlayerButton> enabledButtons(const PlayerStrip &strip);

// Opens `path` in the strip and waits until the service has loaded it.
[[nodiscard]] bool openLoaded(PlayerStrip &strip, const QString &path);

// Presses Play and waits until the file is audibly under way.
[[nodiscard]] bool playUnderWay(PlayerStrip &strip);

void press(PlayerStrip &strip, PlayerButton button);

// The names the buttons carry, left to right.
inline const char *const ButtonNames[PlayerButtonCount] = {"Play", "Pause", "Stop", "Next", "Prev",
                                                          "Step", "Back", "Record", "Eject"};

// Lets gtest print buttons by name.
void PrintTo(PlayerButton button, std::ostream *out);
