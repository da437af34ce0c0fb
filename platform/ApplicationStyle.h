#pragma once
// The application's style: the desktop's default, whose arrows for the menu
// bar's and tool bar's extension buttons are read with readPng(). Qt's own
// style reads them as the menu bar is made, before the window is shown.

#include <QProxyStyle>

class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    // Read at the first call that asks for them: every menu bar and tool bar asks.
    mutable QIcon horizontal_, horizontalRightToLeft_, vertical_;
};
