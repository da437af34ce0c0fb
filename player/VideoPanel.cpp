/*
 * Draws either the caption or the latest video frame, scaled and centred. An arriving frame only
 * records its size and clears the converted image; the next paint that needs the image makes it.
 * Hiding the video clears all of these, so painting falls back to the caption.
 */
#include "VideoPanel.h"

#include "Fonts.h"

#include <QPainter>

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(caption());
    setAccessibleName(caption());
    setFont(windowFont());
    // Every pixel is painted here, opaque.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The frames go first: the sink must not reach a panel that is half taken
// apart.
VideoPanel::~VideoPanel() { frames_.reset(); }

VideoFrames *VideoPanel::videoFrames()
{
    if (!frames_)
        frames_ = mediaService().makeVideoOutput(this, [this] { takeFrame(); });
    return frames_.get();
}

void VideoPanel::setVideoShown(bool shown)
{
    if (shown == videoShown_)
        return;
    videoShown_ = shown;
    if (!shown) {
        if (frames_)
            frames_->drop();
        frameSize_ = {};
        picture_ = {};
    }
    update();
}

QRect VideoPanel::pictureRect() const
{
    if (frameSize_.isEmpty())
        return {};
    // A 1920x1080 frame in a 400x400 panel becomes 400x225 at (0, 87).
    const QSize size = frameSize_.scaled(this->size(), Qt::KeepAspectRatio);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void VideoPanel::takeFrame()
{
    // Both rectangles are repainted, since a frame of other proportions may leave part of the old
    // one uncovered.
    const QRect before = pictureRect();
    frameSize_ = frames_->pictureSize();
    picture_ = {};
    if (videoShown_)
        update(before | pictureRect());
}

void VideoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ButtonText));
    if (!videoShown_) {
        painter.setPen(palette().color(QPalette::Text));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, caption());
        return;
    }
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // A non-empty target means takeFrame() has run, so frames_ is set here.
    if (picture_.isNull())
        picture_ = frames_->picture();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}
