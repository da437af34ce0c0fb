#pragma once
// A small modeless window that shows the contents topic of a help file.

#include <QCoreApplication>
#include <QWidget>

class QTextBrowser;

class HelpViewer : public QWidget {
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
