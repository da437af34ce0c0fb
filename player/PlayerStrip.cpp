#include "PlayerStrip.h"

PlayerStrip::PlayerStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaPlayer1"));
}
