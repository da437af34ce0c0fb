#include "EditorWindow.h"

#include "Fonts.h"

#include <QLineEdit>

namespace {

using RichEditBoxTest = EditorWindow;

// A second control to take the focus away within the same window.
QLineEdit *otherControl(QWidget *window)
{
    auto *other = new QLineEdit(window);
    other->setGeometry(8, 10, 100, 20);
    other->show();
    return other;
}

TEST_F(RichEditBoxTest, StartsWithTheWindowFontAndAnIBeam)
{
    EXPECT_EQ(editor->font(), windowFont());
    EXPECT_EQ(editor->viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(editor->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(RichEditBoxTest, ShowsTheSelectionOnlyWhileFocused)
{
    QLineEdit *other = otherControl(window.get());
    editor->setPlainText("selected words here");
    other->setFocus();
    ASSERT_FALSE(editor->hasFocus());
    const QImage unselected = editor->viewport()->grab().toImage();
    select(0, 14);
    EXPECT_EQ(editor->viewport()->grab().toImage(), unselected) << "selection drawn without the focus";

    focusEditor();
    EXPECT_NE(editor->viewport()->grab().toImage(), unselected) << "selection not drawn with the focus";
}

TEST_F(RichEditBoxTest, KeepsTheSelectionHiddenAfterANewTextColour)
{
    QLineEdit *other = otherControl(window.get());
    editor->setPlainText("selected words here");
    QPalette colours = editor->palette();
    colours.setColor(QPalette::Text, Qt::blue);
    editor->setPalette(colours);
    other->setFocus();
    const QImage unselected = editor->viewport()->grab().toImage();
    select(0, 14);
    EXPECT_EQ(editor->viewport()->grab().toImage(), unselected);
}

TEST_F(RichEditBoxTest, CtrlASelectsNothingEvenWithoutAnUndoAction)
{
    RichEditBox alone(window.get());
    alone.setPlainText("text");
    alone.show();
    alone.setFocus();
    QTest::keyClick(&alone, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(alone.textCursor().hasSelection());
}

TEST_F(RichEditBoxTest, KeysNoCommandTakesStillEdit)
{
    focusEditor();
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "");
}

} // namespace
