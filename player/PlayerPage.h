#pragma once
// The Player page: opens a media file into the player strip and points the
// strip's video at Panel1 before every button action. The window owns the
// controls; the page only drives them.

#include "FileDialog.h"
#include "PlayerStrip.h"
#include "Prompts.h"

#include <QObject>
#include <QStringList>

#include <functional>

class VideoPanel;

class PlayerPage : public QObject {
    Q_OBJECT
public:
    // Connects the strip's buttons and its asynchronous failures; the strip
    // draws its video on Panel1 from now on. Nothing is opened.
    PlayerPage(Prompts &prompts, PlayerStrip *MediaPlayer1, VideoPanel *Panel1, QObject *parent = nullptr);

    // The open-file command. Cancel changes nothing (a playing file goes on);
    // otherwise the strip's device is replaced by the chosen file, at its
    // start and not playing. A file the media service cannot open is
    // reported in the standard error display once the service says so.
    // Where the media framework cannot work at all, throws PlatformError
    // saying what is missing, and the strip stays as it was.
    void Image10Click();

    // Runs before every button's action; leaves doDefault as it is.
    void MediaPlayer1Click(PlayerButton button, bool &doDefault);

    // While `busy` holds, the service's failures are kept instead of shown;
    // showHeldFailures() shows them, in the order they came.
    void holdFailuresWhile(std::function<bool()> busy) { busy_ = std::move(busy); }
    void showHeldFailures();

    FileDialog OpenDialog4;

private:
    void serviceFailed(const QString &text);

    Prompts &prompts_;
    std::function<bool()> busy_;
    QStringList held_;
    PlayerStrip *MediaPlayer1;
    VideoPanel *Panel1;
};
