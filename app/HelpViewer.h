#pragma once
// A small modeless window that shows the contents topic of a help file. A
// dialog to assistive tools, and Escape closes it.

#include <QCoreApplication>
#include <QDialog>

class QTextBrowser;

class HelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *mainWindow);

    // Finds `helpFile` beside the program (or in its installed data folder)
    // and shows its contents topic. A missing file shows nothing and says nothing.
    void showContents(const QString &helpFile);

    // Where a help file of that name is found, beside the program or in the
    // data folder of an installed one; empty when there is none.
    static QString locate(const QString &helpFile,
                          const QString &programDir = QCoreApplication::applicationDirPath());

private:
    QTextBrowser *browser_;
};
