#pragma once
// RichEdit1: the editor's rich-text box. It behaves like the classic rich
// edit control: the selection is drawn only while the box has the keyboard
// focus, and the keys that belong to the window's commands (Ctrl+A is Undo
// there) are never taken by the box itself. Text copied and pasted within it
// keeps its formatting.

#include <QKeySequence>
#include <QList>
#include <QTextEdit>

class RichEditBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEditBox(QWidget *parent = nullptr);

    // Keys the box leaves to the window's shortcuts: it doesn't claim them
    // ahead of the shortcuts, and when no enabled shortcut takes one it does
    // nothing. The box's own Select All key is always among them.
    void leaveKeysToShortcuts(const QList<QKeySequence> &keys);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool isLeftToShortcuts(const QKeyEvent &event) const;
    void hideSelectionWhenUnfocused();

    QList<QKeySequence> shortcutKeys_;
};
