#pragma once
// The commands that work on RichEdit1 without touching files: Find and Find
// next through the modeless FindDialog1, Font through FontDialog1, and the
// edit actions Undo, Cut, Copy and Paste.

#include "FindDialog.h"
#include "Prompts.h"
#include "RichEditBox.h"

#include <QAction>
#include <QIcon>
#include <QList>
#include <QObject>

class EditCommands : public QObject {
    Q_OBJECT
public:
    // The actions take glyphs 12, 8, 9 and 7 of `ImageList1` and are added to
    // `mainWindow`, so their shortcuts work anywhere in it. FindDialog1 is
    // created here, owned by `mainWindow` and wired to FindDialog1Find.
    EditCommands(Prompts &prompts, RichEditBox *RichEdit1, const QList<QIcon> &ImageList1,
                 QWidget *mainWindow);

    // Category "Edit". Each is enabled only while it can act on the editor;
    // a disabled action's shortcut does nothing.
    QAction *EditUndo1;   // "&Undo", Ctrl+A
    QAction *EditCut1;    // "Cu&t", Ctrl+X
    QAction *EditCopy1;   // "&Copy", Ctrl+C
    QAction *EditPaste1;  // "&Paste", Ctrl+V

    FindDialog *FindDialog1;
    // What the font dialog opens with: the last confirmed choice, at first
    // the window font in the window-text colour.
    FontChoice FontDialog1;

    // Find: opens the find dialog at the screen point (737, 128), wherever the
    // main window stands; an open one comes to the front.
    void Find1Click();

    // Find next: searches forward from just after a non-empty selection, or
    // from the top, to the end of the text, case-sensitively and not by whole
    // words (the dialog's boxes are not consulted). A match is selected and
    // the editor's window gets the keyboard. No match, or an editor hidden on
    // another page, changes nothing and reports nothing.
    void FindDialog1Find();

    // Font: runs the font dialog; on confirm the chosen font and colour become
    // the whole editor's (never a selection's). Cancel changes nothing.
    void ToolButton8Click();

private:
    QAction *addEditAction(const QString &name, const QString &caption, const QString &hint,
                           const QIcon &glyph, const QKeySequence &shortcut,
                           void (QTextEdit::*command)());
    void updateActions();
    void focusMoved(QWidget *from, QWidget *to);

    Prompts &prompts_;
    RichEditBox *RichEdit1_;
    QWidget *mainWindow_;
    // Whether the editor has the keyboard, the menus' own turns with it aside.
    bool editorFocused_ = false;
};
