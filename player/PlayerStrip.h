#pragma once
// MediaPlayer1: the strip of nine player buttons.

#include <QWidget>

class PlayerStrip : public QWidget {
    Q_OBJECT
public:
    explicit PlayerStrip(QWidget *parent = nullptr);
};
