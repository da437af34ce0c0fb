#pragma once
// Panel1: the surface the player draws video on. Without video it shows its
// caption on the button-text colour, so on the standard scheme it is black.
// The frames come through a video sink and are painted by the panel itself:
// a video widget of the toolkit would turn the panel and every sibling
// control into native windows, and native windows stack in the order they
// were made, not in the window's drawing order.

#include "MediaService.h"

#include <QImage>
#include <QWidget>

#include <memory>

class VideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoPanel(QWidget *parent = nullptr);
    // Detaches the sink from whichever player sends to it; that player goes
    // on without video.
    ~VideoPanel() override;

    // Where a player sends its frames. The panel keeps the latest one and
    // paints it while the video is shown. Made on the first call: a sink
    // brings up the media service, which most runs never need.
    VideoFrames *videoFrames();
    // Its sink.
    QVideoSink *videoOutput() { return videoFrames()->sink(); }

    // Shows the video over the caption, or the caption again; hiding drops
    // the frame held, so the next video never starts on a stale picture.
    void setVideoShown(bool shown);
    bool isVideoShown() const { return videoShown_; }

    // Where the latest frame is drawn: scaled to fill the panel with its
    // proportions kept, centred; the rest of the panel shows the surface.
    // Empty while no frame is held.
    QRect pictureRect() const;

    QString caption() const { return QStringLiteral("Panel1"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeFrame();

    std::unique_ptr<VideoFrames> frames_;
    bool videoShown_ = false;
    // The size of the latest frame's picture; empty while none is held.
    QSize frameSize_;
    // The latest frame converted for drawing, made on its first paint, so
    // frames that arrive while the panel is hidden or covered cost no
    // conversion.
    QImage picture_;
};
