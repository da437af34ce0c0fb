#include "GraphicControls.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

GraphicControl::GraphicControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

bool GraphicControl::hasClickHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&GraphicControl::clicked));
}

void GraphicControl::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void GraphicControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

PictureControl::PictureControl(QWidget *parent, QImage picture)
    : GraphicControl(parent), picture_(std::move(picture))
{
}

void PictureControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

LabelControl::LabelControl(QWidget *parent, const QString &caption, int pixelHeight,
                           QColor textColour, std::optional<QColor> background)
    : GraphicControl(parent), caption_(caption), textColour_(textColour), background_(background)
{
    QFont font(QStringLiteral("Arial Black"));
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Black);
    setFont(font);
}

QColor LabelControl::backgroundColour() const
{
    return background_ ? *background_ : parentWidget()->palette().color(QPalette::Window);
}

void LabelControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour());
    painter.setPen(textColour_);
    // The look-alike font may run wider than the one the label was sized for:
    // narrow it rather than cut the caption off.
    QFont fitted = font();
    const int natural = QFontMetrics(fitted).horizontalAdvance(caption_);
    if (natural > width())
        fitted.setStretch(std::max(50, 100 * width() / natural));
    painter.setFont(fitted);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
}
