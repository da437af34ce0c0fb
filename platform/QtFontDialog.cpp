#include "QtFontDialog.h"

#include <QFontDialog>

std::optional<FontChoice> runFontDialog(const FontChoice &initial, QWidget *parent)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial.font, parent);
    if (!ok)
        return std::nullopt;
    return FontChoice{font, initial.colour};
}
