#include "VideoPanel.h"

#include "Fonts.h"
#include "FramePicture.h"

#include <QPainter>

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(caption());
    setAccessibleName(caption());
    setFont(windowFont());
    // Every pixel is painted here, opaque.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Going, the sink detaches itself from its player, which sends one last,
// empty frame: it must not reach a panel that is half taken apart.
VideoPanel::~VideoPanel()
{
    if (sink_) {
        sink_->disconnect(this);
        delete sink_;
    }
}

QVideoSink *VideoPanel::videoOutput()
{
    if (!sink_) {
        sink_ = new QVideoSink(this);
        // The service may deliver frames from its own threads; the automatic
        // connection brings them to this one.
        connect(sink_, &QVideoSink::videoFrameChanged, this, &VideoPanel::takeFrame);
    }
    return sink_;
}

void VideoPanel::setVideoShown(bool shown)
{
    if (shown == videoShown_)
        return;
    videoShown_ = shown;
    if (!shown) {
        frame_ = {};
        picture_ = {};
    }
    update();
}

QRect VideoPanel::pictureRect() const
{
    if (!frame_.isValid() || frame_.size().isEmpty())
        return {};
    const QSize size = pictureSize(frame_).scaled(this->size(), Qt::KeepAspectRatio);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void VideoPanel::takeFrame(const QVideoFrame &frame)
{
    const QRect before = pictureRect();
    frame_ = frame;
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
    if (picture_.isNull())
        picture_ = framePicture(frame_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}
