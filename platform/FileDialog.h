#pragma once
// The description of one open or save dialog of the program, and what it
// remembers between uses (the last chosen name and file type).

#include <QList>
#include <QString>
#include <QStringList>

// One row of a dialog's file-type list. The label is shown exactly as written
// (Qt would otherwise read patterns out of its parentheses); the patterns are
// what the row lets through.
struct FileFilter {
    QString label;
    QStringList patterns;
};

// Splits a filter written as "label|patterns|label|patterns", patterns
// separated by ';' and optional blanks, into rows.
QList<FileFilter> parseFilterList(const QString &filter);

struct FileDialogOptions {
    bool overwritePrompt = false;  // an existing file asks before it is replaced
    bool createPrompt = false;     // a new name asks before it is created; No keeps the dialog open
    bool pathMustExist = false;    // the folder part of the name must exist
    bool noReadOnlyReturn = false; // a read-only file, or one in a write-protected folder, is refused
};

class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(QString name, Kind kind, QList<FileFilter> filters, FileDialogOptions options = {})
        : name_(std::move(name)), kind_(kind), filters_(std::move(filters)), options_(options) {}

    const QString &name() const { return name_; }  // the component name, e.g. "OpenDialog1"
    Kind kind() const { return kind_; }
    const QList<FileFilter> &filters() const { return filters_; }
    const FileDialogOptions &options() const { return options_; }

    // Remembered from one use to the next; the program never sets them.
    QString fileName;     // full path last chosen, empty at first
    int filterIndex = 0;  // file type last chosen, the first at first

private:
    QString name_;
    Kind kind_;
    QList<FileFilter> filters_;
    FileDialogOptions options_;
};
