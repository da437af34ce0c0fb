#pragma once
// The real open and save dialogs (Qt's own, not the desktop's), with the
// file-type rows kept exactly as written and the save options emulated.

#include "FileDialog.h"

#include <QString>
#include <optional>

class QWidget;

// Runs `dialog` modally over `parent`; on confirm records the name and file
// type in `dialog` and gives the full path.
std::optional<QString> runFileDialog(FileDialog &dialog, QWidget *parent);
