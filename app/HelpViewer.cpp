#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Quillvane Help"));
    browser_ = new QTextBrowser(this);
    browser_->setAccessibleName(QStringLiteral("Help contents"));
    browser_->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

QString HelpViewer::locate(const QString &helpFile, const QString &programDir)
{
    for (const QString &dir : {programDir, programDir + QStringLiteral("/../share/quillvane")}) {
        const QString path = QDir(dir).filePath(helpFile);
        if (QFile::exists(path))
            return QDir::cleanPath(path);
    }
    return {};
}

void HelpViewer::showContents(const QString &helpFile)
{
    QFile file(locate(helpFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    browser_->setMarkdown(QString::fromUtf8(file.readAll()));
    browser_->scrollToAnchor(QStringLiteral("contents"));
    show();
    raise();
    activateWindow();
}
