#include "EditCommands.h"

#include "ErrorDisplay.h"
#include "Fonts.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QClipboard>
#include <QMimeData>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// RichEdit1's place in the main window's client area (left 8 + width 729,
// top 128), taken as a screen point without conversion.
const QPoint FindDialogPlace(8 + 729, 128);

enum Glyph { UndoGlyph = 12, CutGlyph = 8, CopyGlyph = 9, PasteGlyph = 7 };

bool clipboardHoldsText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The first match of `text` at or after `start`, matching case and within
// one paragraph, as QTextDocument::find gives it (which also reads a
// no-break space as a blank). That one copies the text of every paragraph it
// passes; one copy of the whole text searches a long document many times
// faster.
QTextCursor findForward(QTextDocument &document, const QString &text, int start)
{
    if (text.contains(QChar::ParagraphSeparator))
        return document.find(text, start, QTextDocument::FindCaseSensitively);
    // The raw text has a paragraph separator at each paragraph's end, so its
    // positions are the document's and no match crosses a paragraph.
    QString all = document.toRawText();
    all.replace(QChar::Nbsp, QLatin1Char(' '));
    const qsizetype at = all.indexOf(text, start, Qt::CaseSensitive);
    if (at < 0)
        return {};
    QTextCursor match(&document);
    match.setPosition(static_cast<int>(at));
    match.setPosition(static_cast<int>(at + text.size()), QTextCursor::KeepAnchor);
    return match;
}

} // namespace

EditCommands::EditCommands(Prompts &prompts, RichEditBox *RichEdit1, const QList<QIcon> &ImageList1,
                           QWidget *mainWindow)
    : prompts_(prompts), RichEdit1_(RichEdit1), mainWindow_(mainWindow)
{
    EditUndo1 = addEditAction(QStringLiteral("EditUndo1"), QStringLiteral("&Undo"), QString(),
                              ImageList1.value(UndoGlyph), QKeySequence(Qt::CTRL | Qt::Key_A),
                              &QTextEdit::undo);
    EditCut1 = addEditAction(QStringLiteral("EditCut1"), QStringLiteral("Cu&t"), QStringLiteral("Cut"),
                             ImageList1.value(CutGlyph), QKeySequence(Qt::CTRL | Qt::Key_X),
                             &QTextEdit::cut);
    EditCopy1 = addEditAction(QStringLiteral("EditCopy1"), QStringLiteral("&Copy"), QStringLiteral("Copy"),
                              ImageList1.value(CopyGlyph), QKeySequence(Qt::CTRL | Qt::Key_C),
                              &QTextEdit::copy);
    EditPaste1 = addEditAction(QStringLiteral("EditPaste1"), QStringLiteral("&Paste"),
                               QStringLiteral("Paste"), ImageList1.value(PasteGlyph),
                               QKeySequence(Qt::CTRL | Qt::Key_V), &QTextEdit::paste);
    RichEdit1_->leaveKeysToShortcuts({EditUndo1->shortcut(), EditCut1->shortcut(), EditCopy1->shortcut(),
                                      EditPaste1->shortcut()});

    FindDialog1 = new FindDialog(mainWindow_);
    connect(FindDialog1, &FindDialog::findNextPressed, this, guarded(prompts_, [this] { FindDialog1Find(); }));

    FontDialog1 = {windowFont(), QGuiApplication::palette().color(QPalette::Text)};

    // Availability follows every change it depends on, which is what an
    // update on each idle moment would see.
    editorFocused_ = RichEdit1_->hasFocus();
    connect(qApp, &QApplication::focusChanged, this, &EditCommands::focusMoved);
    connect(RichEdit1_, &QTextEdit::selectionChanged, this, &EditCommands::updateActions);
    connect(RichEdit1_->document(), &QTextDocument::undoAvailable, this, &EditCommands::updateActions);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditCommands::updateActions);
    updateActions();
}

QAction *EditCommands::addEditAction(const QString &name, const QString &caption, const QString &hint,
                                     const QIcon &glyph, const QKeySequence &shortcut,
                                     void (QTextEdit::*command)())
{
    auto *action = new QAction(glyph, caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    action->setProperty("category", QStringLiteral("Edit"));
    connect(action, &QAction::triggered, RichEdit1_, command);
    mainWindow_->addAction(action);
    return action;
}

// A menu opened from the keyboard takes the keyboard for its turn, and gives
// it back when it closes: the editor is still what the commands act on, as
// when the menu is opened with the mouse.
void EditCommands::focusMoved(QWidget *, QWidget *to)
{
    if (!qobject_cast<QMenuBar *>(to) && !qobject_cast<QMenu *>(to))
        editorFocused_ = to == RichEdit1_;
    updateActions();
}

void EditCommands::updateActions()
{
    const bool focused = editorFocused_;
    const bool selected = RichEdit1_->textCursor().hasSelection();
    EditUndo1->setEnabled(focused && RichEdit1_->document()->isUndoAvailable());
    EditCut1->setEnabled(focused && selected);
    EditCopy1->setEnabled(focused && selected);
    EditPaste1->setEnabled(focused && clipboardHoldsText());
}

void EditCommands::Find1Click()
{
    FindDialog1->openAt(FindDialogPlace);
}

void EditCommands::FindDialog1Find()
{
    // Giving the keyboard to a box on a hidden page can't work; rather than
    // select text the user can't see, the press does nothing there.
    if (!RichEdit1_->isVisibleTo(RichEdit1_->window()))
        return;

    const QTextCursor selection = RichEdit1_->textCursor();
    const int start = selection.hasSelection() ? selection.selectionEnd() : 0;
    // Document positions count a paragraph break as one character, as the
    // selection does, and the search runs from there to the end of the text.
    const QTextCursor match = findForward(*RichEdit1_->document(), FindDialog1->findText(), start);
    if (match.isNull())
        return;

    // The keyboard must really move to the main window, away from the dialog.
    RichEdit1_->window()->activateWindow();
    RichEdit1_->setFocus(Qt::OtherFocusReason);
    RichEdit1_->setTextCursor(match);  // anchored at the match's start, caret after its end
    RichEdit1_->ensureCursorVisible();
}

void EditCommands::ToolButton8Click()
{
    const std::optional<FontChoice> chosen = prompts_.chooseFont(FontDialog1);
    if (!chosen)
        return;
    FontDialog1 = *chosen;
    RichEdit1_->setFont(chosen->font);
    QPalette colours = RichEdit1_->palette();
    colours.setColor(QPalette::Text, chosen->colour);
    RichEdit1_->setPalette(colours);
}
