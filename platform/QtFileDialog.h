#pragma once
// The real open and save dialogs (Qt's own, not the desktop's), with the
// file-type rows kept exactly as written and the save options emulated.

#include "FileDialog.h"

#include <QString>
#include <optional>

class QWidget;

// Runs `dialog` modally over `parent`, opening on the name and file type it
// remembers. On confirm records the chosen name and file type in `dialog` and
// gives the full path, exactly as typed (no extension is added); on cancel
// gives nothing and changes nothing. The save options are checked when the
// user confirms: a refused or unconfirmed name keeps the dialog open. The
// process's current folder is never changed.
std::optional<QString> runFileDialog(FileDialog &dialog, QWidget *parent);

// Why `options` refuse `path` (a full file path), or an empty text when the
// path may be chosen. Only the checks that need no answer from the user:
// a missing folder, a read-only file, a folder that takes no new file.
QString refusalOf(const FileDialogOptions &options, const QString &path);
