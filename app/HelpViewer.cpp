/*
 * Shows a Markdown help file in a text browser that fills a dialog. The constructor builds the
 * window empty; each call to show help finds the file, replaces the browser's text, turns heading
 * suffixes into anchors and only then scrolls, since the jump needs its anchor to exist.
 */
#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Qt's Markdown reader keeps a heading's "{#id}" as text and makes no anchor of
// it, so the contents' "#id" links would lead nowhere: the suffix becomes the
// heading's anchor here.
void markHeadingAnchors(QTextDocument &document)
{
    static const QRegularExpression suffix(QStringLiteral("\\s*\\{#([A-Za-z0-9_-]+)\\}\\s*$"));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        const QRegularExpressionMatch found = suffix.match(block.text());
        if (!found.hasMatch())
            continue;
        QTextCursor cursor(block);
        // A block's length counts its closing separator, so the selection stops one short or the
        // next paragraph would be joined on. "Contents {#contents}" has length 21: positions 8 to
        // 20 go, leaving "Contents".
        cursor.setPosition(block.position() + found.capturedStart());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Measured afresh, as the removal shortened the block. Merging adds the anchor and keeps
        // the heading's own character format.
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({found.captured(1)});
        cursor.mergeCharFormat(anchor);
    }
}

} // namespace

HelpViewer::HelpViewer(QWidget *mainWindow) : QDialog(mainWindow, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Quillvane Help"));
    browser_ = new QTextBrowser(this);
    browser_->setAccessibleName(QStringLiteral("Help contents"));
    browser_->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the help"));
    browser_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Scroll the help sideways"));
    browser_->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

QString HelpViewer::locate(const QString &helpFile, const QString &programDir)
{
    // The program's own folder is tried first, so a copy there wins over the installed one.
    for (const QString &dir : {programDir, programDir + QStringLiteral("/../share/quillvane")}) {
        const QString path = QDir(dir).filePath(helpFile);
        if (QFile::exists(path))
            return QDir::cleanPath(path);
    }
    return {};
}

void HelpViewer::showContents(const QString &helpFile)
{
    // An empty path fails to open too, which leaves a window already showing as it was.
    QFile file(locate(helpFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    browser_->setMarkdown(QString::fromUtf8(file.readAll()));
    markHeadingAnchors(*browser_->document());
    browser_->scrollToAnchor(QStringLiteral("contents"));
    show();
    // A window already open may lie behind others, and showing it again would not bring it
    // forward.
    raise();
    activateWindow();
}
