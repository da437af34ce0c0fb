#include "Application.h"

#include "ApplicationStyle.h"
#include "ErrorDisplay.h"

#include <QDialog>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new ApplicationStyle);  // the default style, its extension arrows read without the image plugins
    installEventFilter(this);
}

// A window manager gives a new box or dialog the keyboard; without one (a
// bare X server, a kiosk) nothing does, and it could not be answered from
// the keyboard. So each takes it as it shows.
bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            dialog->activateWindow();
    return QApplication::eventFilter(watched, event);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (prompts_)
            showCurrentException(*prompts_);
        return false;
    }
}
