#pragma once
// The Prompts of the running program: real Qt boxes and dialogs.

#include "Prompts.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QtPrompts : public Prompts {
public:
    using HelpViewer = std::function<void(const QString &helpFile)>;

    // Dialogs are shown over `dialogParent`; message boxes have no owner.
    QtPrompts(QWidget *dialogParent, HelpViewer helpViewer);

    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons,
                         MsgIcon icon) override;
    std::optional<QString> chooseFile(FileDialog &dialog) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    void showHelpContents(const QString &helpFile) override;
    void openUrl(const QUrl &url) override;

private:
    QPointer<QWidget> dialogParent_;
    HelpViewer helpViewer_;
};
