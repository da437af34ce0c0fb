#include "ErrorDisplay.h"

#include <QCoreApplication>

void showStandardError(Prompts &prompts, const QString &text)
{
    // The caption is the application's title, which defaults to the program file's name.
    prompts.messageBox(text, QCoreApplication::applicationName(), MsgButtons::Ok, MsgIcon::Error);
}

void showCurrentException(Prompts &prompts)
{
    try {
        throw;
    } catch (const std::exception &e) {
        showStandardError(prompts, QString::fromUtf8(e.what()));
    } catch (...) {
        showStandardError(prompts, QStringLiteral("Unknown error."));
    }
}
