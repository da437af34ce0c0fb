#pragma once
// The application's style: the desktop's default, whose arrows for the menu
// bar's and tool bar's extension buttons are read with readPng(). Qt's own
// style reads them as the menu bar is made, before the window is shown.

#include <QProxyStyle>

class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
