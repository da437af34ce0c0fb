/*
 * Drives the find dialog as a user would and checks what becomes selected in the editor. The
 * table-driven test puts a selection into a fixed text, opens the dialog with Find1Click(), fills
 * it in, presses Find Next and compares the cursor and the active window with the expected row.
 * The remaining tests look at the dialog itself: its place, its starting state, what it keeps
 * between openings and how its controls are named. Window activation arrives through events, so it
 * has to be waited for before anything relies on it.
 */
#include "EditorWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Positions:  0 "alpha", 6 "Beta", 11 "ALPHA", 16 paragraph break,
//            17 "alphabet", 26 "beta", 31 "alpha"; 36 characters in all.
const QString Text = QStringLiteral("alpha Beta ALPHA\nalphabet beta alpha");

// The anchor is the fixed end and the position is the caret, so {5, 0} covers the same characters
// as {0, 5} but does not compare equal to it. The defaulted comparison also supplies the != used
// in the test.
struct Selection {
    int anchor;
    int position;
    bool operator==(const Selection &) const = default;
};

// GoogleTest picks this up to print both ends on a failure, instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Selection &s)
{
    return out << "[" << s.anchor << ", " << s.position << "]";
}

// The flags come last and default to false, so a row names them only up to the last one it sets: a
// row ending in "false, true" ticks match case alone.
struct FindCase {
    const char *name;
    const char *findText;
    Selection before;
    Selection after;  // equal to `before` when nothing may change
    bool wholeWord = false;
    bool matchCase = false;
    bool up = false;
};

void PrintTo(const FindCase &c, std::ostream *out) { *out << c.name; }

// With nothing selected the search starts at 0, otherwise at the later end of the selection. From
// {0, 5} it passes "ALPHA" at 11, which differs in case, and stops at 17, inside "alphabet". From
// {1, 18} the match at 17 begins before the end, so 31 is next. From {31, 36} nothing is left and
// it does not wrap round.
const FindCase FindCases[] = {
    {"caret in the middle starts at the top", "alpha", {20, 20}, {0, 5}},
    {"next occurrence follows the selected one", "alpha", {0, 5}, {17, 22}},
    {"selection that is no match is skipped with its inside", "alpha", {1, 18}, {31, 36}},
    {"backward selection also continues after its end", "alpha", {5, 0}, {17, 22}},
    {"lower case skips capitals", "beta", {0, 0}, {26, 30}},
    {"lower case skips capitals with match case ticked", "beta", {0, 0}, {26, 30}, false, true},
    {"match case unticked still matches case", "Alpha", {3, 3}, {3, 3}},
    {"whole word ticked still finds inside words", "lpha", {0, 0}, {1, 5}, true},
    {"direction up still searches forward", "alpha", {17, 22}, {31, 36}, false, false, true},
    {"after the last occurrence nothing changes", "alpha", {31, 36}, {31, 36}},
    {"text found nowhere changes nothing", "gamma", {2, 7}, {2, 7}},
    {"a match never spans the paragraph break", "ALPHA alphabet", {0, 0}, {0, 0}},
};

// Activation arrives as a window-system event. A tool window counts as active
// while its owner is, so qWaitForWindowActive can't tell the two apart.
bool becomesActive(QWidget *window)
{
    // qWaitFor() runs the event loop while it polls, which lets the activation arrive, and gives
    // false once its default time is up.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

class FindNext : public EditorWindow, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindNext, SelectsTheNextCaseSensitiveMatchFromAfterTheSelection)
{
    const FindCase &c = GetParam();
    editor->setPlainText(Text);
    focusEditor();
    // Comes after setPlainText(), which would put the caret back to the start.
    select(c.before.anchor, c.before.position);

    commands->Find1Click();
    FindDialog &dialog = *commands->FindDialog1;
    // The outcome is judged by which window is active, so the dialog must hold the activation
    // before the press.
    ASSERT_TRUE(becomesActive(&dialog));
    dialog.findTextBox()->setText(QString::fromUtf8(c.findText));
    dialog.wholeWordBox()->setChecked(c.wholeWord);
    dialog.matchCaseBox()->setChecked(c.matchCase);
    (c.up ? dialog.upButton() : dialog.downButton())->setChecked(true);
    // The text has to be in the box by now, as the button is disabled while the box is empty.
    QTest::mouseClick(dialog.findNextButton(), Qt::LeftButton);

    const QTextCursor cursor = editor->textCursor();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Selection{cursor.anchor(), cursor.position()}), c.after);
    // Taken from the table, not from the editor: {0, 0} to {1, 5} expects a match, {3, 3} to {3,
    // 3} expects none.
    const bool found = c.after != c.before;
    if (found) {
        EXPECT_TRUE(becomesActive(window.get()));
        EXPECT_TRUE(editor->hasFocus());
    } else {
        EXPECT_EQ(QApplication::activeWindow(), &dialog) << "a failed search keeps the keyboard";
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(prompts.messages.empty()) << "a search never reports";
}

INSTANTIATE_TEST_SUITE_P(Cases, FindNext, ::testing::ValuesIn(FindCases),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "whole word ticked..." becomes "whole_word_ticked...". Names must
                             // still differ after that, so two rows may not differ in punctuation
                             // alone.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

using FindDialogTest = EditorWindow;

TEST_F(FindDialogTest, OpensAtTheSameScreenPointWhereverTheWindowStands)
{
    // The dialog is still open from the first round when the window moves, so the second round
    // also covers a repeated call.
    for (const QPoint windowPlace : {QPoint(0, 0), QPoint(300, 250)}) {
        window->move(windowPlace);
        commands->Find1Click();
        EXPECT_TRUE(commands->FindDialog1->isVisible());
        EXPECT_EQ(commands->FindDialog1->pos(), QPoint(737, 128));
        // The frame's corner, title bar included, as opposed to geometry(), which leaves the frame
        // out.
        EXPECT_EQ(commands->FindDialog1->frameGeometry().topLeft(), QPoint(737, 128));
    }
}

TEST_F(FindDialogTest, AnOpenOneComesToTheFrontWithTheKeyboard)
{
    commands->Find1Click();
    ASSERT_TRUE(becomesActive(commands->FindDialog1));
    // Puts the dialog in the background without closing it, so the second Find1Click() has to
    // bring it forward again.
    window->activateWindow();
    ASSERT_TRUE(becomesActive(window.get()));

    commands->Find1Click();
    EXPECT_TRUE(becomesActive(commands->FindDialog1));
    EXPECT_EQ(commands->FindDialog1->pos(), QPoint(737, 128));
}

TEST_F(FindDialogTest, OpensEmptyWithDownChosenAndFindNextDisabledUntilThereIsText)
{
    commands->Find1Click();
    FindDialog &dialog = *commands->FindDialog1;
    EXPECT_EQ(dialog.windowTitle(), "Find");
    EXPECT_TRUE(dialog.findText().isEmpty());
    EXPECT_TRUE(dialog.downButton()->isChecked());
    EXPECT_FALSE(dialog.findNextButton()->isEnabled());
    QTest::keyClicks(dialog.findTextBox(), "x");
    EXPECT_TRUE(dialog.findNextButton()->isEnabled());
    // Emptying the box shows that the button follows the text both ways and is not merely enabled
    // once.
    QTest::keyClick(dialog.findTextBox(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.findNextButton()->isEnabled());
}

TEST_F(FindDialogTest, KeepsTheTextToFindWhenClosedAndOpenedAgain)
{
    commands->Find1Click();
    FindDialog &dialog = *commands->FindDialog1;
    dialog.findTextBox()->setText("beta");
    // The reference is used again after this press, so Cancel must hide the dialog and not destroy
    // it.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());

    commands->Find1Click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.findText(), "beta");
}

TEST_F(FindDialogTest, StaysAboveTheMainWindow)
{
    // A parent together with a window of its own keeps the dialog above its owner, and being
    // non-modal leaves the editor usable meanwhile. The dialog exists before the first
    // Find1Click().
    EXPECT_EQ(commands->FindDialog1->parentWidget(), window.get());
    EXPECT_TRUE(commands->FindDialog1->isWindow());
    EXPECT_FALSE(commands->FindDialog1->isModal());
}

TEST_F(FindDialogTest, EveryControlIsNamedByItsCaption)
{
    const FindDialog &dialog = *commands->FindDialog1;
    const std::pair<QWidget *, const char *> named[] = {
        {dialog.findTextBox(), "Find what:"},   {dialog.wholeWordBox(), "Match whole word only"},
        {dialog.matchCaseBox(), "Match case"},  {dialog.upButton(), "Up"},
        {dialog.downButton(), "Down"},          {dialog.findNextButton(), "Find Next"},
        {dialog.cancelButton(), "Cancel"},
    };
    for (const auto &[control, name] : named) {
        // This is the name a screen reader gets: for a button its text without the ampersand, for
        // a text box the label it is buddy to.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), name);
        EXPECT_TRUE(control->accessibleName().isEmpty()) << name << ": a name of its own would hide its caption";
    }
}

TEST_F(FindDialogTest, SearchingWhileTheEditorIsHiddenChangesNothingAndReportsNothing)
{
    editor->setPlainText(Text);
    select(2, 2);
    editor->hide();
    commands->Find1Click();
    commands->FindDialog1->findTextBox()->setText("alpha");
    QTest::mouseClick(commands->FindDialog1->findNextButton(), Qt::LeftButton);

    // With the editor visible, this search would start at the top and select 0 to 5.
    EXPECT_EQ(editor->textCursor().anchor(), 2);
    EXPECT_EQ(editor->textCursor().position(), 2);
    EXPECT_TRUE(prompts.messages.empty());

    editor->show();  // back on the Editor page the same press works
    QTest::mouseClick(commands->FindDialog1->findNextButton(), Qt::LeftButton);
    EXPECT_EQ(editor->textCursor().selectedText(), "alpha");
}

} // namespace
