#pragma once
// Pictures and labels: controls drawn on the window's surface. They are
// created in definition order, so a later one lies above an earlier one and
// takes the clicks where they overlap, whether it has a click handler or not.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>

// Base of both: emits clicked() on a press and release inside the control,
// and swallows the mouse so nothing beneath it sees the click. To assistive
// technology one with a click handler is a push button (Accessibility.h).
class GraphicControl : public QWidget {
    Q_OBJECT
public:
    explicit GraphicControl(QWidget *parent);
    // Whether anything is connected to clicked().
    bool hasClickHandler() const;
signals:
    void clicked();
protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
private:
    bool pressed_ = false;
};

// TImage: draws its picture at its own size from the top-left corner, clipped
// to the control; where the picture is smaller nothing is painted, so what
// lies beneath shows through.
class PictureControl : public GraphicControl {
    Q_OBJECT
public:
    PictureControl(QWidget *parent, QImage picture);
    const QImage &picture() const { return picture_; }
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    QImage picture_;
};

// TLabel: one line of text in "Arial Black", opaque. Without a colour of its
// own the background is the window's current colour.
class LabelControl : public GraphicControl {
    Q_OBJECT
public:
    LabelControl(QWidget *parent, const QString &caption, int pixelHeight, QColor textColour,
                 std::optional<QColor> background = std::nullopt);
    QString caption() const { return caption_; }
    QColor textColour() const { return textColour_; }
    // The colour the background is painted in now.
    QColor backgroundColour() const;
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    QString caption_;
    QColor textColour_;
    std::optional<QColor> background_;
};
