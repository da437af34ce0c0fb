#include "Application.h"

#include "ApplicationStyle.h"
#include "ErrorDisplay.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new ApplicationStyle);  // the default style, its extension arrows read without the image plugins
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
