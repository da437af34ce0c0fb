#pragma once
// Panel1: the surface the player draws video on. Without video it shows its
// caption on the button-text colour, so on the standard scheme it is black.

#include <QWidget>

class QVideoWidget;

class VideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoPanel(QWidget *parent = nullptr);

    // Where a player sends its frames; it fills the panel and is hidden
    // until setVideoShown(true).
    QVideoWidget *videoOutput() const { return video_; }

    // Shows the video over the caption, or hides it again.
    void setVideoShown(bool shown);
    bool isVideoShown() const;

    QString caption() const { return QStringLiteral("Panel1"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVideoWidget *video_;
};
