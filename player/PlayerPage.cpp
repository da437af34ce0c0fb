/*
 * Joins the player strip, its video panel and the prompts. A chosen file goes to the strip, and
 * failures come back later by signal, to be shown at once or kept in held_ while busy_ says so.
 * Nothing here empties that list by itself, so showHeldFailures() must be called once the busy
 * time is over.
 */
#include "PlayerPage.h"

#include "ErrorDisplay.h"
#include "VideoPanel.h"

PlayerPage::PlayerPage(Prompts &prompts, PlayerStrip *MediaPlayer1, VideoPanel *Panel1, QObject *parent)
    : QObject(parent),
      OpenDialog4(QStringLiteral("OpenDialog4"), FileDialog::Kind::Open,
                  parseFilterList(QStringLiteral("AudioVideoFiles(*.avi *.mov)|*.avi; *.mov|"
                                                 "MPEG files(*.mpeg)|*.mpeg|mp3 files(*.mp3)|*.mp3|"
                                                 "Music files(*.wav)|*.wav|MIDI files(*.mid)|*.mid"))),
      prompts_(prompts),
      MediaPlayer1(MediaPlayer1),
      Panel1(Panel1)
{
    MediaPlayer1->setDisplay(Panel1);
    connect(MediaPlayer1, &PlayerStrip::pressed, this,
            guarded(prompts_, [this](PlayerButton button, bool &doDefault) { MediaPlayer1Click(button, doDefault); }));
    // The service reports failures after the handler that caused them has
    // returned, so they are shown here rather than thrown.
    connect(MediaPlayer1, &PlayerStrip::failed, this, &PlayerPage::serviceFailed);
}

void PlayerPage::serviceFailed(const QString &text)
{
    if (busy_ && busy_())
        held_ << text;
    else
        showStandardError(prompts_, text);
}

void PlayerPage::showHeldFailures()
{
    // held_ is emptied first, so a failure arriving while a box waits joins a new list instead of
    // changing the one being walked.
    for (const QString &text : std::exchange(held_, {}))
        showStandardError(prompts_, text);
}

void PlayerPage::Image10Click()
{
    const std::optional<QString> path = prompts_.chooseFile(OpenDialog4);
    if (!path)
        return;
    // The name must be set first, because open() reads it.
    MediaPlayer1->setFileName(*path);
    MediaPlayer1->open();
}

void PlayerPage::MediaPlayer1Click(PlayerButton, bool &)
{
    // Even for an unchanged panel this refreshes the buttons and whether the video shows.
    MediaPlayer1->setDisplay(Panel1);
}
