/*
 * Records each call, then answers questions from the front of the matching queue, using up that
 * entry. An empty queue fails the test but still yields No or nullopt, so the program under test
 * can carry on.
 */
#include "ScriptedPrompts.h"

#include <QFileInfo>
#include <gtest/gtest.h>

MsgResult ScriptedPrompts::messageBox(const QString &text, const QString &caption,
                                      MsgButtons buttons, MsgIcon icon)
{
    messages.push_back({text, caption, buttons, icon});
    // Returns before the queue is touched, so a plain OK box never uses up an answer meant for a
    // later question.
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        return MsgResult::No;
    }
    const MsgResult answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompts::chooseFile(FileDialog &dialog)
{
    fileDialogs.push_back(dialog.name());
    if (files.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << dialog.name().toStdString();
        return std::nullopt;
    }
    std::optional<QString> answer = files.front();
    files.pop_front();
    // A relative name is resolved against the current directory; a scripted nullopt leaves
    // dialog.fileName as it was.
    if (answer) {
        *answer = QFileInfo(*answer).absoluteFilePath();
        dialog.fileName = *answer;
    }
    return answer;
}

std::optional<FontChoice> ScriptedPrompts::chooseFont(const FontChoice &initial)
{
    fontDialogs.push_back(initial);
    if (fonts.empty()) {
        ADD_FAILURE() << "unscripted font dialog";
        return std::nullopt;
    }
    // A nullopt taken from the queue is a scripted cancel and, unlike an empty queue, no failure.
    std::optional<FontChoice> answer = fonts.front();
    fonts.pop_front();
    return answer;
}

void ScriptedPrompts::showHelpContents(const QString &helpFile) { helpFiles.push_back(helpFile); }

void ScriptedPrompts::openUrl(const QUrl &url) { urls.push_back(url); }
