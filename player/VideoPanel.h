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
    // until setVideoShown(true). Made on the first call: a video widget
    // brings up the media service and a native window, which would cost
    // most of the program's start.
    QVideoWidget *videoOutput();

    // Shows the video over the caption, or hides it again.
    void setVideoShown(bool shown);
    bool isVideoShown() const;

    QString caption() const { return QStringLiteral("Panel1"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVideoWidget *video_ = nullptr;
};
