/*
 * Shows the program's prompts with Qt widgets and hands the answers back in the program's own
 * types. Message boxes have no parent and wait in a local event loop. File and font choices are
 * passed on to dialog functions together with the held parent, which turns null by itself if that
 * widget is destroyed.
 */
#include "QtPrompts.h"

#include "QtFileDialog.h"
#include "QtFontDialog.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>

QtPrompts::QtPrompts(QWidget *dialogParent, HelpViewer helpViewer)
    : dialogParent_(dialogParent), helpViewer_(std::move(helpViewer))
{
}

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgResult QtPrompts::messageBox(const QString &text, const QString &caption, MsgButtons buttons,
                                MsgIcon icon)
{
    // No owner and no modality: the main window stays usable while the box waits.
    QMessageBox box(qtIcon(icon), caption, text,
                    buttons == MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setDefaultButton(buttons == MsgButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok);
    box.setWindowModality(Qt::NonModal);
    // Events are still handled while this loop runs, so the caller can be entered again before it
    // has its answer.
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    // Only a click on Yes counts as Yes; a box closed any other way answers No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgResult::Yes : MsgResult::No;
}

std::optional<QString> QtPrompts::chooseFile(FileDialog &dialog)
{
    return runFileDialog(dialog, dialogParent_);
}

std::optional<FontChoice> QtPrompts::chooseFont(const FontChoice &initial)
{
    return runFontDialog(initial, dialogParent_);
}

void QtPrompts::showHelpContents(const QString &helpFile)
{
    // Calling an empty std::function would throw, so without a viewer the request does nothing.
    if (helpViewer_)
        helpViewer_(helpFile);
}

void QtPrompts::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
