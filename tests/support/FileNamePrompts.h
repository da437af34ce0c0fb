#pragma once
// Prompts for the benchmarks that drive the window: every file dialog is
// answered with `next`, every box is printed on standard error and taken as
// OK, and nothing else is offered.

#include "Prompts.h"

#include <cstdio>

class FileNamePrompts : public Prompts {
public:
    explicit FileNamePrompts(QString name = {}) : next(std::move(name)) {}

    QString next;

    MsgResult messageBox(const QString &text, const QString &, MsgButtons, MsgIcon) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return MsgResult::Ok;
    }
    std::optional<QString> chooseFile(FileDialog &) override { return next; }
    std::optional<FontChoice> chooseFont(const FontChoice &) override { return std::nullopt; }
    void showHelpContents(const QString &) override {}
    void openUrl(const QUrl &) override {}
};
