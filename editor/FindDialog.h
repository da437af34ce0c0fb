#pragma once
// FindDialog1: the modeless find dialog. It keeps the text to find from one
// opening to the next and only reports presses of Find Next; what a search
// does with its boxes is up to the handler.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // A window of its own that stays above `owner`.
    explicit FindDialog(QWidget *owner);

    // Puts the frame's top-left corner at `screenPoint` and shows the dialog,
    // or brings an open one to the front.
    void openAt(const QPoint &screenPoint);

    QString findText() const;

    QLineEdit *findTextBox() const { return findText_; }
    QCheckBox *wholeWordBox() const { return wholeWord_; }
    QCheckBox *matchCaseBox() const { return matchCase_; }
    QRadioButton *upButton() const { return up_; }
    QRadioButton *downButton() const { return down_; }
    QPushButton *findNextButton() const { return findNext_; }
    QPushButton *cancelButton() const { return cancel_; }

signals:
    void findNextPressed();

private:
    QLineEdit *findText_;
    QCheckBox *wholeWord_;
    QCheckBox *matchCase_;
    QRadioButton *up_;
    QRadioButton *down_;
    QPushButton *findNext_;
    QPushButton *cancel_;
};
