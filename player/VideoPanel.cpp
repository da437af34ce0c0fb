#include "VideoPanel.h"

#include "Fonts.h"

#include <QPainter>
#include <QVideoWidget>

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent), video_(new QVideoWidget(this))
{
    setObjectName(caption());
    setAccessibleName(caption());
    setFont(windowFont());
    video_->setAccessibleName(QStringLiteral("Video"));
    video_->hide();
}

void VideoPanel::setVideoShown(bool shown) { video_->setVisible(shown); }

bool VideoPanel::isVideoShown() const { return !video_->isHidden(); }

void VideoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ButtonText));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, caption());
}

void VideoPanel::resizeEvent(QResizeEvent *) { video_->setGeometry(rect()); }
