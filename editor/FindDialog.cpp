/*
 * Builds the find window once, in the constructor, and reports a press of Find Next through
 * findNextPressed, doing no search itself. The receiver of that signal reads the text back with
 * findText. Typing drives the only state kept up to date here, whether Find Next is enabled, while
 * the check boxes and the direction pair merely hold what the user picked. Cancel hides the dialog
 * through reject, so openAt later shows the same object with its text intact.
 */
#include "FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget *owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    auto *findWhat = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findText_ = new QLineEdit(this);
    findWhat->setBuddy(findText_);  // which names the box for assistive technology

    wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    up_ = new QRadioButton(QStringLiteral("&Up"), direction);
    down_ = new QRadioButton(QStringLiteral("&Down"), direction);
    down_->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext_->setDefault(true);
    // The box starts empty and textChanged comes only with a change, so the first state has to be
    // set by hand.
    findNext_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);

    auto *layout = new QGridLayout(this);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findWhat);
    findRow->addWidget(findText_);
    layout->addLayout(findRow, 0, 0, 1, 2);
    auto *options = new QVBoxLayout;
    options->addWidget(wholeWord_);
    options->addWidget(matchCase_);
    layout->addLayout(options, 1, 0);
    layout->addWidget(direction, 1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 2, 1);

    // An empty text is never searched.
    connect(findText_, &QLineEdit::textChanged, this,
            [this](const QString &text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::findNextPressed);
    connect(cancel_, &QPushButton::clicked, this, &FindDialog::reject);
}

void FindDialog::openAt(const QPoint &screenPoint)
{
    // Moving before showing keeps the window from first appearing elsewhere. For a dialog that is
    // already open, show changes nothing, and raise and activateWindow are what bring it forward.
    move(screenPoint);
    show();
    raise();
    activateWindow();
}

QString FindDialog::findText() const { return findText_->text(); }
