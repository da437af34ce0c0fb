// The real font dialog, driven from inside its own modal loop.
#include "QtFontDialog.h"

#include "Fonts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `user` on the dialog once it is up; a dialog that `user` leaves open
// (a failed assertion) is cancelled, so the test never hangs.
std::optional<FontChoice> runWith(const FontChoice &initial, std::function<void(QFontDialog &)> user)
{
    // Has to be scheduled before runFontDialog() blocks: a zero timer fires only once an event
    // loop runs, here the dialog's own.
    QTimer::singleShot(0, [user] {
        // runFontDialog() hands out no pointer to its dialog, so it is looked up as the active
        // modal widget. The cast gives null for none or for one of another kind.
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no font dialog is up";
            return;
        }
        user(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return runFontDialog(initial, nullptr);
}

QCheckBox *checkBox(QFontDialog &dialog, const QString &caption)
{
    // Captions may carry a mnemonic mark, so "&Underline" matches "Underline". text() returns a
    // copy, which leaves the box's own caption as it is. Without a match the result is null and
    // callers must check it.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        if (box->text().remove(QLatin1Char('&')) == caption)
            return box;
    return nullptr;
}

const FontChoice WindowText = {windowFont(), QColor(Qt::black)};

TEST(QtFontDialog, CancelGivesNothing)
{
    EXPECT_FALSE(runWith(WindowText, [](QFontDialog &dialog) { dialog.reject(); }));
}

TEST(QtFontDialog, ConfirmedUntouchedGivesBackTheSameChoice)
{
    // Black alone would hardly show that the initial colour is passed through, so a mixed one goes
    // the same way.
    const FontChoice custom = {windowFont(), QColor(0x12, 0x34, 0x56)};
    for (const FontChoice &initial : {WindowText, custom}) {
        const auto chosen = runWith(initial, [](QFontDialog &dialog) { dialog.accept(); });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, initial) << chosen->font.toString().toStdString();
    }
}

TEST(QtFontDialog, GivesTheChosenFaceSizeEffectsAndColour)
{
    const auto chosen = runWith(WindowText, [](QFontDialog &dialog) {
        QFont serif(QStringLiteral("DejaVu Serif"));
        serif.setPointSize(20);
        // Comes before the clicks, because setting a font also sets the effect boxes from it and
        // would untick them again.
        dialog.setCurrentFont(serif);
        QCheckBox *underline = checkBox(dialog, QStringLiteral("Underline"));
        QCheckBox *strikeout = checkBox(dialog, QStringLiteral("Strikeout"));
        auto *colour = dialog.findChild<QComboBox *>(QStringLiteral("colour"));
        // On failure this leaves only the lambda; runWith() then cancels the dialog and the check
        // for a result below fails too.
        ASSERT_TRUE(underline && strikeout && colour);
        underline->click();
        strikeout->click();
        // findText() gives -1 when there is no such entry, which would leave the box with nothing
        // chosen.
        colour->setCurrentIndex(colour->findText(QStringLiteral("Red")));
        EXPECT_EQ(colour->accessibleName(), "Color");
        dialog.accept();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.family(), "DejaVu Serif");
    EXPECT_EQ(chosen->font.pointSize(), 20);
    EXPECT_TRUE(chosen->font.underline());
    EXPECT_TRUE(chosen->font.strikeOut());
    EXPECT_EQ(chosen->colour, QColor(Qt::red));
}

TEST(QtFontDialog, OffersSizesBeyondTheUsualList)
{
    const auto chosen = runWith(WindowText, [](QFontDialog &dialog) {
        QFont huge = dialog.currentFont();
        // The size has to come back as exactly 300, not cut down to the largest one listed.
        huge.setPointSize(300);
        dialog.setCurrentFont(huge);
        dialog.accept();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.pointSize(), 300);
}

// Tab goes from the effects to the colour below them, as they stand.
TEST(QtFontDialog, TabReachesTheColourRightAfterTheEffects)
{
    QStringList after;
    // Capturing by reference is fine here, as runWith() returns only after the dialog has closed.
    runWith(WindowText, [&after](QFontDialog &dialog) {
        QWidget *from = checkBox(dialog, QStringLiteral("Underline"));
        ASSERT_NE(from, nullptr);
        // The focus chain is a ring that also holds hidden widgets and ones Tab skips, so those
        // are filtered out. The walk ends after two stops or on coming back to its start.
        for (QWidget *next = from->nextInFocusChain(); next != from && after.size() < 2;
             next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&dialog))
                after << next->objectName();
        dialog.reject();
    });
    // first() may not be called on an empty list.
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), QStringLiteral("colour"));
}

TEST(QtFontDialog, NamesEveryControlForAssistiveTools)
{
    QStringList unnamed;
    runWith(WindowText, [&unnamed](QFontDialog &dialog) {
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            // Only controls a user can operate count; labels, frames and other helper widgets may
            // stay nameless.
            const bool operable = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractItemView *>(widget);
            if (!operable || !widget->isVisibleTo(&dialog))
                continue;
            // Nameless controls are collected instead of failing at the first, so a single run
            // lists them all with their class.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).isEmpty())
                unnamed << widget->objectName() + " " + widget->metaObject()->className();
        }
        dialog.reject();
    });
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

} // namespace
