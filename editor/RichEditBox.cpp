#include "RichEditBox.h"

#include "Fonts.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>

namespace {

// The selection as copied: the text and its HTML for other programs, made
// when asked for, and the fragment itself for a paste within the program.
// Qt's HTML of a part of a paragraph leaves out what equals its own default
// font, so plain text pasted back into a box with a bold font came in bold.
class CopiedText : public QMimeData {
public:
    explicit CopiedText(QTextDocumentFragment fragment) : fragment_(std::move(fragment)) {}

    const QTextDocumentFragment &fragment() const { return fragment_; }

    QStringList formats() const override { return {QStringLiteral("text/plain"), QStringLiteral("text/html")}; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type == QLatin1String("text/plain"))
            return fragment_.toPlainText();
        if (type == QLatin1String("text/html"))
            return fragment_.toHtml();
        return {};
    }

private:
    QTextDocumentFragment fragment_;
};

} // namespace

RichEditBox::RichEditBox(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RichEdit1"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt's menu would offer "Select All" beside Ctrl+A, which is Undo here;
    // the classic control has no menu of its own either.
    setContextMenuPolicy(Qt::NoContextMenu);
    setFont(windowFont());
    hideSelectionWhenUnfocused();
}

void RichEditBox::leaveKeysToShortcuts(const QList<QKeySequence> &keys)
{
    shortcutKeys_ = keys;
}

bool RichEditBox::isLeftToShortcuts(const QKeyEvent &event) const
{
    if (event.matches(QKeySequence::SelectAll))
        return true;
    const QKeySequence key(event.keyCombination());
    return shortcutKeys_.contains(key);
}

bool RichEditBox::event(QEvent *event)
{
    // QTextEdit claims its editing keys before the shortcuts see them, which
    // would starve the window's actions bound to the same keys.
    if (event->type() == QEvent::ShortcutOverride
        && isLeftToShortcuts(*static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

void RichEditBox::keyPressEvent(QKeyEvent *event)
{
    // Only reached when the key's action is disabled: then the key does nothing.
    if (isLeftToShortcuts(*event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QMimeData *RichEditBox::createMimeDataFromSelection() const
{
    return new CopiedText(textCursor().selection());
}

void RichEditBox::insertFromMimeData(const QMimeData *source)
{
    const auto *copied = dynamic_cast<const CopiedText *>(source);
    if (!copied)
        return QTextEdit::insertFromMimeData(source);
    QTextCursor cursor = textCursor();
    cursor.insertFragment(copied->fragment());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichEditBox::focusOutEvent(QFocusEvent *event)
{
    // An open menu, or the menu bar reached by Alt, borrows the keys but the
    // box keeps the focus, so the selection that Cut or Copy will act on
    // stays in sight.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return;
    QTextEdit::focusOutEvent(event);
}

void RichEditBox::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        hideSelectionWhenUnfocused();
}

// The text control draws the selection in the Inactive colours while it lacks
// the focus; making those the plain text colours hides it. Reapplied on every
// palette change (a new text colour, a new colour scheme); setting an equal
// palette again is a no-op, so this doesn't recurse.
void RichEditBox::hideSelectionWhenUnfocused()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}
