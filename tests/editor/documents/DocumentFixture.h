#pragma once
// The editor's document commands over a real editor control and status bar,
// with scripted dialogs, and a temporary folder for the files.

#include "EditorDocument.h"
#include "RichEditBox.h"
#include "ScriptedPrompts.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class DocumentFixture : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    QStatusBar StatusBar1;
    RichEditBox RichEdit1;
    EditorDocument document{prompts, &RichEdit1, &StatusBar1};

    QString path(const QString &name) const { return folder.filePath(name); }
};
