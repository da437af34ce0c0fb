#include "EditorWindow.h"

#include "Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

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
    EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
}

TEST_F(RichEditBoxTest, WrapsLongLinesInsteadOfScrollingSideways)
{
    editor->setPlainText(QString(2000, QLatin1Char('w')) + " end");
    EXPECT_GT(editor->document()->documentLayout()->documentSize().height(),
              5 * editor->fontMetrics().height());
    EXPECT_LE(editor->document()->documentLayout()->documentSize().width(), editor->viewport()->width());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
}

TEST_F(RichEditBoxTest, TakesTextOfAnyLength)
{
    // Far beyond the 64 KB that classic edit boxes stop at.
    const QString text(1 << 20, QLatin1Char('x'));
    QGuiApplication::clipboard()->setText(text);
    focusEditor();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText().size(), text.size());
}

// Copied and pasted within the box, text keeps its own formatting, also
// where that differs from the box's font: plain text stays plain in a bold
// box. Other programs still get the text and its HTML.
TEST_F(RichEditBoxTest, CopyAndPasteKeepTheTextsOwnFormatting)
{
    // As the font dialog gives it: the style by name too.
    QFont boxFont(QStringLiteral("Liberation Sans"));
    boxFont.setStyleName(QStringLiteral("Bold Italic"));
    boxFont.setBold(true);
    boxFont.setItalic(true);
    boxFont.setUnderline(true);
    editor->setFont(boxFont);
    QTextCursor cursor(editor->document());
    const auto add = [&cursor](const char *text, bool bold, bool italic, bool underline) {
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Arial")});
        format.setFontPointSize(10);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(italic);
        format.setFontUnderline(underline);
        cursor.insertText(QString::fromLatin1(text), format);
    };
    add("plain ", false, false, false);
    add("bold ", true, false, false);
    add("italic ", false, true, false);
    add("under", false, false, true);
    const int length = editor->document()->characterCount() - 1;

    // The line, as a user selects it, copied into a line of its own.
    focusEditor();
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    editor->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "plain bold italic under");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->html().contains("under"));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    editor->paste();

    ASSERT_EQ(editor->toPlainText(), "plain bold italic under\nplain bold italic under");
    for (int at = 0; at < length; ++at) {
        QTextCursor original(editor->document()), copy(editor->document());
        original.setPosition(at + 1);
        copy.setPosition(length + 1 + at + 1);
        SCOPED_TRACE(at);
        // As shown and written: what the text does not say comes from the box's font.
        const QFont shown = copy.charFormat().font().resolve(editor->document()->defaultFont());
        const QFont meant = original.charFormat().font().resolve(editor->document()->defaultFont());
        EXPECT_EQ(shown.bold(), meant.bold());
        EXPECT_EQ(shown.italic(), meant.italic());
        EXPECT_EQ(shown.underline(), meant.underline());
        EXPECT_EQ(shown.families(), meant.families());
    }
}

// What the box shows of its text, without the blinking caret.
class SelectionDrawing : public RichEditBoxTest {
protected:
    SelectionDrawing()
    {
        editor->setPlainText("selected words here");
        editor->setCursorWidth(0);
    }

    bool selectionIsDrawn()
    {
        select(14, 14);
        const QImage unselected = editor->viewport()->grab().toImage();
        select(0, 14);
        return editor->viewport()->grab().toImage() != unselected;
    }
};

TEST_F(SelectionDrawing, OnlyWhileTheBoxIsFocused)
{
    focusEditor();
    EXPECT_TRUE(selectionIsDrawn());
    otherControl(window.get())->setFocus();
    EXPECT_FALSE(selectionIsDrawn());
}

TEST_F(SelectionDrawing, HiddenWithoutTheFocusInANewTextColour)
{
    QPalette colours = editor->palette();
    colours.setColor(QPalette::Text, Qt::blue);
    editor->setPalette(colours);
    otherControl(window.get())->setFocus();
    EXPECT_FALSE(selectionIsDrawn());
}

TEST_F(SelectionDrawing, KeptWhileAMenuIsOpen)
{
    focusEditor();
    QMenu menu(window.get());
    menu.addAction("Copy");
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(selectionIsDrawn());
}

// Alt takes the keyboard to the menu bar, to open a menu from there.
TEST_F(SelectionDrawing, KeptWhileTheMenuBarHasTheKeyboard)
{
    focusEditor();
    QMenuBar bar(window.get());
    bar.addMenu("&Edit")->addAction("Copy");
    bar.show();
    bar.setFocus(Qt::MenuBarFocusReason);
    ASSERT_TRUE(bar.hasFocus());
    EXPECT_TRUE(selectionIsDrawn());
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
