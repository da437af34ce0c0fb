#pragma once
// A Prompts that answers from a script and records what the program showed.
// Anything asked that the test did not script is a test failure.

#include "Prompts.h"

#include <deque>
#include <optional>
#include <vector>

struct ShownMessage {
    QString text;
    QString caption;
    MsgButtons buttons;
    MsgIcon icon;
};

class ScriptedPrompts : public Prompts {
public:
    // Answers for Yes/No boxes, in order. OK boxes need no answer.
    std::deque<MsgResult> answers;
    // Answers for file dialogs, in order: a full path, or nullopt to cancel.
    std::deque<std::optional<QString>> files;
    // Answers for the font dialog, in order: a choice, or nullopt to cancel.
    std::deque<std::optional<FontChoice>> fonts;

    // What was shown, in order.
    std::vector<ShownMessage> messages;
    std::vector<QString> fileDialogs;  // names of the dialogs run
    std::vector<FontChoice> fontDialogs;  // the font each font dialog opened with
    std::vector<QString> helpFiles;
    std::vector<QUrl> urls;

    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons,
                         MsgIcon icon) override;
    std::optional<QString> chooseFile(FileDialog &dialog) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    void showHelpContents(const QString &helpFile) override;
    void openUrl(const QUrl &url) override;
};
