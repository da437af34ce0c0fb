#pragma once
// A small modeless window that shows the contents topic of a help file.

#include <QWidget>

class QTextBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *mainWindow);

    // Finds `helpFile` beside the program (or in its installed data folder)
    // and shows its contents topic. A missing file shows nothing and says nothing.
    void showContents(const QString &helpFile);

    // Where a help file of that name is found; empty when there is none.
    static QString locate(const QString &helpFile);

private:
    QTextBrowser *browser_;
};
