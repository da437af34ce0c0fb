/*
 * Checks the font command with scripted answers in place of a real dialog. Each test queues an
 * answer in prompts.fonts, with nullopt for Cancel, calls ToolButton8Click() and then compares the
 * editor and the starting values recorded in prompts.fontDialogs. The answer has to be queued
 * before the call, which uses it up before returning.
 */
#include "EditorWindow.h"

#include "Fonts.h"

#include <QGuiApplication>
#include <QTextCharFormat>

namespace {

FontChoice serifInRed()
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(14);
    font.setBold(true);
    font.setUnderline(true);
    return {font, QColor(Qt::red)};
}

using FontCommand = EditorWindow;

TEST_F(FontCommand, FirstOpensWithTheWindowFontInTheWindowTextColour)
{
    prompts.fonts.push_back(std::nullopt);
    commands->ToolButton8Click();
    // Guards the indexing below when no dialog was asked for.
    ASSERT_EQ(prompts.fontDialogs.size(), 1u);
    EXPECT_EQ(prompts.fontDialogs[0].font, windowFont());
    EXPECT_EQ(prompts.fontDialogs[0].colour, QGuiApplication::palette().color(QPalette::Text));
    EXPECT_EQ(editor->font(), windowFont());
}

TEST_F(FontCommand, CancelChangesNothing)
{
    const QPalette coloursBefore = editor->palette();
    prompts.fonts.push_back(std::nullopt);
    commands->ToolButton8Click();
    EXPECT_EQ(editor->font(), windowFont());
    EXPECT_EQ(editor->palette(), coloursBefore);

    // A second opening shows that cancelling also left the next starting values alone.
    prompts.fonts.push_back(std::nullopt);
    commands->ToolButton8Click();
    EXPECT_EQ(prompts.fontDialogs[1].font, windowFont());
}

TEST_F(FontCommand, ConfirmSetsTheWholeEditorsFontAndColourAndIsTheNextStart)
{
    editor->setPlainText("some text");
    // With part of the text selected, a font applied to the selection only would show up in its
    // character format.
    select(0, 4);
    prompts.fonts.push_back(serifInRed());
    commands->ToolButton8Click();

    EXPECT_EQ(editor->font(), serifInRed().font);
    EXPECT_EQ(editor->document()->defaultFont(), serifInRed().font);
    EXPECT_EQ(editor->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    // The palette keeps a colour per group; without this one the text would change colour when the
    // window loses activation.
    EXPECT_EQ(editor->palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::red));
    // The selection got no format of its own.
    EXPECT_FALSE(editor->textCursor().charFormat().hasProperty(QTextFormat::FontFamilies));
    EXPECT_FALSE(editor->textCursor().charFormat().hasProperty(QTextFormat::ForegroundBrush));

    // Cancelled, so FontDialog1 must still hold the earlier choice afterwards.
    prompts.fonts.push_back(std::nullopt);
    commands->ToolButton8Click();
    EXPECT_EQ(prompts.fontDialogs[1], serifInRed());
    EXPECT_EQ(commands->FontDialog1, serifInRed());
}

} // namespace
