#include "Application.h"

#include "ErrorDisplay.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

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
