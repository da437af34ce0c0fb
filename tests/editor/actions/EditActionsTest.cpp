/*
 * Checks the Undo, Cut, Copy and Paste actions on a live editor: what they carry, when they are
 * enabled and what their shortcuts do. Each test brings the text, the selection, the clipboard and
 * the focus into a known state, then reads isEnabled() or sends a key and compares the outcome.
 * The clipboard belongs to the application and not to the fixture, so its content can outlast a
 * test; tests that depend on what it holds fill it themselves.
 */
#include "EditorWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <vector>

namespace {

void setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

// Data a rich-text box would paste, but no text.
void setClipboardWithoutText()
{
    // The clipboard takes ownership in setMimeData(), so nothing here deletes the object.
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    // With only text/html left, hasHtml() is true and hasText() is false, the difference the paste
    // tests turn on.
    data->removeFormat(QStringLiteral("text/plain"));
    QGuiApplication::clipboard()->setMimeData(data);
}

using EditActions = EditorWindow;

TEST_F(EditActions, CarryTheirCaptionsHintsShortcutsAndCategory)
{
    // The ampersand marks the letter to underline and is part of what text() returns, so "Cu&t" is
    // compared with it in place.
    struct Expected {
        QAction *action;
        const char *caption;
        const char *hint;
        QKeySequence shortcut;
    };
    const Expected expected[] = {
        {commands->EditUndo1, "&Undo", "", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {commands->EditCut1, "Cu&t", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {commands->EditCopy1, "&Copy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {commands->EditPaste1, "&Paste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const Expected &e : expected) {
        EXPECT_EQ(e.action->text(), e.caption);
        EXPECT_EQ(e.action->statusTip(), e.hint);
        EXPECT_EQ(e.action->shortcut(), e.shortcut);
        EXPECT_EQ(e.action->property("category").toString(), "Edit");
        // A shortcut fires only through a widget that holds the action, so the window must have
        // each one in its list.
        EXPECT_TRUE(window->actions().contains(e.action)) << e.caption;
    }
}

TEST_F(EditActions, TakeTheirGlyphsFromTheImageList)
{
    QList<QIcon> imageList;
    // Steps of 15 give hues from 0 to 345, all below 360, so no two pictures look alike: index 7
    // has hue 105, index 8 has 120.
    for (int i = 0; i < 24; ++i) {
        QPixmap glyph(16, 16);
        glyph.fill(QColor::fromHsv(i * 15, 255, 255));
        imageList.append(QIcon(glyph));
    }
    // The fixture's own commands were built with an empty image list, so a second set is made for
    // the same editor. It shares the window with the first, which would make their shortcuts
    // ambiguous; this test only reads icons and sends no keys.
    const EditCommands withGlyphs(prompts, editor, imageList, window.get());
    const std::pair<QAction *, int> glyphs[] = {
        {withGlyphs.EditUndo1, 12}, {withGlyphs.EditCut1, 8}, {withGlyphs.EditCopy1, 9}, {withGlyphs.EditPaste1, 7}};
    // QIcon has no comparison, so the pixels are compared, at the size the glyphs were drawn in to
    // avoid scaling.
    for (const auto &[action, index] : glyphs)
        EXPECT_EQ(action->icon().pixmap(16).toImage(), imageList[index].pixmap(16).toImage()) << index;
}

TEST_F(EditActions, CutAndCopyNeedTheFocusAndASelection)
{
    editor->setPlainText("some text");
    struct Case {
        const char *name;
        bool focused;
        // Also the caret position, as the selection starts at 0: a length of 4 selects "some".
        int selectionLength;
        bool enabled;
    };
    const Case cases[] = {
        {"focused, nothing selected", true, 0, false},
        {"focused, text selected", true, 4, true},
        {"unfocused, text selected", false, 4, false},
    };
    // The cases share one editor and build on each other. The last one keeps the selection of the
    // case before it, so only the lost focus can account for the disabled actions.
    for (const Case &c : cases) {
        if (c.focused)
            focusEditor();
        else
            editor->clearFocus();
        select(0, c.selectionLength);
        EXPECT_EQ(commands->EditCut1->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(commands->EditCopy1->isEnabled(), c.enabled) << c.name;
    }
}

// A menu opened from the keyboard (Alt, or Alt and its letter) takes the
// keyboard to the menu bar and then the menu; the commands still act on the
// editor then, as from a menu opened with the mouse.
TEST_F(EditActions, StayAvailableInAMenuOpenedFromTheKeyboard)
{
    editor->setPlainText("abc def");
    setClipboardText("clip");
    QMenuBar bar(window.get());
    QMenu *edit = bar.addMenu("&Edit");
    edit->addActions({commands->EditUndo1, commands->EditCut1, commands->EditCopy1, commands->EditPaste1});
    bar.show();
    focusEditor();
    // setPlainText() drops the undo history, so a typed letter gives Undo something to take back.
    // It lands at the start, making "xabc def", and the selection from 4 to 7 is then " de".
    QTest::keyClicks(editor, "x");
    select(4, 7);
    // Asks the actions afresh on each call, in the order Undo, Cut, Copy, Paste.
    const auto available = [&] {
        return std::vector<bool>{commands->EditUndo1->isEnabled(), commands->EditCut1->isEnabled(),
                                 commands->EditCopy1->isEnabled(), commands->EditPaste1->isEnabled()};
    };
    const std::vector<bool> all(4, true);
    ASSERT_EQ(available(), all);

    bar.setFocus(Qt::MenuBarFocusReason);
    // Without this the next check could pass simply because the editor had kept the focus.
    ASSERT_TRUE(bar.hasFocus());
    EXPECT_EQ(available(), all) << "the menu bar has the keyboard";
    // popup() returns at once, where exec() would block the test until the menu closed.
    edit->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    edit->setFocus(Qt::PopupFocusReason);
    EXPECT_EQ(available(), all) << "the menu has the keyboard";
    edit->hide();

    // Elsewhere, the commands wait for the editor again.
    QLineEdit other(window.get());
    other.show();
    // Without an argument the reason is Qt::OtherFocusReason, neither of the two menu reasons used
    // above. Text, selection and clipboard stay as they were, so the focus alone decides.
    other.setFocus();
    ASSERT_TRUE(other.hasFocus());
    EXPECT_EQ(available(), std::vector<bool>(4, false));
}

TEST_F(EditActions, PasteNeedsTheFocusAndTextOnTheClipboard)
{
    focusEditor();
    setClipboardText("clip");
    EXPECT_TRUE(commands->EditPaste1->isEnabled());
    setClipboardWithoutText();
    EXPECT_FALSE(commands->EditPaste1->isEnabled());
    // Text goes back first, so that only the missing focus can disable the action.
    setClipboardText("clip");
    editor->clearFocus();
    EXPECT_FALSE(commands->EditPaste1->isEnabled());
}

TEST_F(EditActions, UndoNeedsTheFocusAndSomethingToUndo)
{
    focusEditor();
    EXPECT_FALSE(commands->EditUndo1->isEnabled());
    QTest::keyClicks(editor, "abc");
    EXPECT_TRUE(commands->EditUndo1->isEnabled());
    editor->clearFocus();
    EXPECT_FALSE(commands->EditUndo1->isEnabled());
}

TEST_F(EditActions, CtrlAUndoesTheLastChangeAndNeverSelectsAll)
{
    editor->setPlainText("kept");
    focusEditor();
    // setPlainText() leaves the caret at the start; without this move the typing would give "
    // typedkept".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, " typed");
    ASSERT_EQ(editor->toPlainText(), "kept typed");

    // A plain QTextEdit selects everything on this key. Here the six typed characters go in one
    // undo step, as Qt joins consecutive typing.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "kept");
    EXPECT_FALSE(editor->textCursor().hasSelection());

    // Nothing left to undo: the key does nothing at all.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "kept");
    EXPECT_FALSE(editor->textCursor().hasSelection());
}

TEST_F(EditActions, CtrlXAndCtrlVMoveTextThroughTheClipboard)
{
    editor->setPlainText("move me");
    focusEditor();
    // Five characters, so the space after "move" goes along and "me" stays behind.
    select(0, 5);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "me");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "move ");

    // The cut leaves the caret at 0, where pasting would only restore "move me"; at the end it
    // gives "memove ".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "memove ");
}

TEST_F(EditActions, CtrlCCopiesTheSelection)
{
    // A different text beforehand shows that the later clipboard content came from this copy.
    setClipboardText("old");
    editor->setPlainText("copy this");
    focusEditor();
    select(5, 9);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "this");
    EXPECT_EQ(editor->toPlainText(), "copy this");
}

TEST_F(EditActions, CtrlVWithoutTextOnTheClipboardDoesNothing)
{
    editor->setPlainText("plain");
    focusEditor();
    // If the HTML were pasted after all, the text would become "boldplain".
    setClipboardWithoutText();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "plain");
}

} // namespace
