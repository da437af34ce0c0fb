#include "QtFileDialog.h"

#include <QFileDialog>

std::optional<QString> runFileDialog(FileDialog &dialog, QWidget *parent)
{
    QFileDialog qt(parent);
    qt.setOption(QFileDialog::DontUseNativeDialog);
    qt.setFileMode(QFileDialog::AnyFile);
    qt.setAcceptMode(dialog.kind() == FileDialog::Kind::Save ? QFileDialog::AcceptSave
                                                             : QFileDialog::AcceptOpen);
    if (!dialog.fileName.isEmpty())
        qt.selectFile(dialog.fileName);
    if (qt.exec() != QDialog::Accepted || qt.selectedFiles().isEmpty())
        return std::nullopt;
    dialog.fileName = qt.selectedFiles().first();
    return dialog.fileName;
}
