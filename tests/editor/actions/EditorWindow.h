#pragma once
// A shown main window holding RichEdit1 at its place and the edit commands,
// with scripted prompts: what the real window wires, and nothing else.

#include "EditCommands.h"
#include "ScriptedPrompts.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

class EditorWindow : public ::testing::Test {
protected:
    EditorWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(748, 480);
        editor = new RichEditBox(window.get());
        editor->setGeometry(8, 128, 729, 321);
        commands = std::make_unique<EditCommands>(prompts, editor, QList<QIcon>(), window.get());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    ~EditorWindow() override
    {
        commands.reset();
        window.reset();
    }

    // Gives the editor the keyboard inside an active main window.
    void focusEditor()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
    }

    void select(int anchor, int position)
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }

    ScriptedPrompts prompts;
    std::unique_ptr<QWidget> window;
    RichEditBox *editor = nullptr;
    std::unique_ptr<EditCommands> commands;
};
