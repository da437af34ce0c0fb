#include "VideoPanel.h"

#include "Fonts.h"

#include <QPainter>
#include <QVideoWidget>

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(caption());
    setAccessibleName(caption());
    setFont(windowFont());
}

QVideoWidget *VideoPanel::videoOutput()
{
    if (!video_) {
        video_ = new QVideoWidget(this);
        video_->setAccessibleName(QStringLiteral("Video"));
        video_->hide();
        video_->setGeometry(rect());
    }
    return video_;
}

void VideoPanel::setVideoShown(bool shown)
{
    if (shown || video_)
        videoOutput()->setVisible(shown);
}

bool VideoPanel::isVideoShown() const { return video_ && !video_->isHidden(); }

void VideoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ButtonText));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, caption());
}

void VideoPanel::resizeEvent(QResizeEvent *)
{
    if (video_)
        video_->setGeometry(rect());
}
