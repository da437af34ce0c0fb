#include "QtFileDialog.h"

#include "Accessibility.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <unistd.h>

#include <algorithm>

namespace {

// Lets every folder through, and the files that match one of the chosen
// row's patterns. Matching ignores case, as the program's patterns were
// written for a file system that does.
class FileTypeFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setPatterns(const QStringList &patterns)
    {
        matchers_.clear();
        for (const QString &pattern : patterns) {
            // "*.*" means every file there, names without a dot too.
            const QString wildcard = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
            matchers_.emplace_back(QRegularExpression::wildcardToRegularExpression(wildcard),
                                   QRegularExpression::CaseInsensitiveOption);
        }
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = static_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index))
            return true;
        const QString name = files->fileName(index);
        return std::any_of(matchers_.begin(), matchers_.end(),
                           [&](const QRegularExpression &m) { return m.match(name).hasMatch(); });
    }

private:
    std::vector<QRegularExpression> matchers_;
};

bool folderTakesNewFiles(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Qt's icon provider tells a file's type by reading its first bytes, on the
// window's thread: a pipe that another user swaps in for a file in a shared
// folder would then hold the window until someone writes to it. Icons and
// types from what the listing already knows (folder or not, the suffix)
// open nothing.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }

    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileDialog::tr("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QFileDialog::tr("File") : QFileDialog::tr("%1 File").arg(suffix);
    }
};

// Qt's dialog with our file-type rows and our checks on the confirmed name.
class ProgramFileDialog : public QFileDialog {
public:
    ProgramFileDialog(const FileDialog &description, QWidget *parent)
        : QFileDialog(parent), rows_(description.filters()), options_(description.options())
    {
        setOption(DontUseNativeDialog);
        // Shared by every dialog, and outliving each one's own teardown.
        static NameOnlyIconProvider icons;
        setIconProvider(&icons);
        setOption(DontConfirmOverwrite);  // asked in accept(), with the other checks
        setFileMode(AnyFile);             // an open dialog takes a name that doesn't exist
        const bool saving = description.kind() == FileDialog::Kind::Save;
        setAcceptMode(saving ? AcceptSave : AcceptOpen);
        if (!saving)
            setLabelText(Accept, tr("Open"));
        setAccessibleName(windowTitle());

        auto *filter = new FileTypeFilter(this);
        setProxyModel(filter);
        setUpFileTypes(*filter);
        if (!description.fileName.isEmpty())
            selectFile(description.fileName);
        if (description.filterIndex >= 0 && description.filterIndex < fileTypes_->count())
            fileTypes_->setCurrentIndex(description.filterIndex);
        nameAccessibly();
    }

    int chosenFileType() const { return fileTypes_->currentIndex(); }
    const QString &chosenFile() const { return chosen_; }

    // The dialog's buttons take no press while one of its questions is open;
    // an assistive tool could still press them.
    void reject() override
    {
        if (!modalWindowAbove(this))
            QFileDialog::reject();
    }

    void accept() override
    {
        if (modalWindowAbove(this))
            return;
        QLineEdit *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = name->text();
        // Qt reads quotes in the typed name as a list of several names, and
        // would choose another file; one file is chosen here, named as typed.
        if (typed.contains(QLatin1Char('"'))) {
            const QString path = directory().absoluteFilePath(typed);
            if (QFileInfo(path).isDir()) {
                setDirectory(path);
                name->clear();
            } else if (confirms(path)) {
                chosen_ = path;
                QDialog::accept();
            }
            return;
        }
        const QStringList files = selectedFiles();
        // A folder is entered, not chosen; Qt does that.
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && !confirms(files.first()))
            return;
        chosen_ = files.isEmpty() ? QString() : files.first();
        QFileDialog::accept();
    }

private:
    // Qt reads patterns out of a label's parentheses and trims it, so the
    // combo gets one match-all placeholder per row (keeping Qt's own filter
    // handling harmless) and then the labels as written; the rows' patterns
    // go to our proxy.
    void setUpFileTypes(FileTypeFilter &filter)
    {
        QStringList placeholders;
        for (qsizetype i = 0; i < rows_.size(); ++i)
            placeholders << QStringLiteral("%1 (*)").arg(i + 1);
        setNameFilters(placeholders);

        fileTypes_ = findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        Q_ASSERT(fileTypes_);
        for (qsizetype i = 0; i < rows_.size(); ++i)
            fileTypes_->setItemText(int(i), rows_[i].label);
        connect(fileTypes_, &QComboBox::currentIndexChanged, &filter, [this, &filter](int index) {
            filter.setPatterns(index >= 0 && index < rows_.size() ? rows_[index].patterns : QStringList());
        });
        filter.setPatterns(rows_.isEmpty() ? QStringList() : rows_.first().patterns);
    }

    // Qt's form leaves most of its controls without a name for assistive tools.
    void nameAccessibly()
    {
        const std::pair<const char *, QString> names[] = {
            {"fileNameEdit", tr("File name")},   {"fileTypeCombo", tr("Files of type")},
            {"lookInCombo", tr("Look in")},      {"backButton", tr("Back")},
            {"forwardButton", tr("Forward")},    {"toParentButton", tr("Parent folder")},
            {"newFolderButton", tr("Create new folder")}, {"listModeButton", tr("List view")},
            {"detailModeButton", tr("Detail view")},      {"sidebar", tr("Places")},
            {"listView", tr("Files")},           {"treeView", tr("Files")},
        };
        for (const auto &[objectName, accessibleName] : names) {
            if (auto *widget = findChild<QWidget *>(QLatin1String(objectName)); widget
                && widget->accessibleName().isEmpty())
                widget->setAccessibleName(accessibleName);
        }
        if (auto *details = findChild<QTreeView *>(QStringLiteral("treeView")))
            details->header()->setAccessibleName(tr("Columns"));
    }

    void refuse(const QString &text)
    {
        QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
    }

    bool asks(const QString &text)
    {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
            == QMessageBox::Yes;
    }

    bool confirms(const QString &path)
    {
        if (const QString refusal = refusalOf(options_, path); !refusal.isEmpty()) {
            refuse(refusal);
            return false;
        }
        const QFileInfo chosen(path);
        if (options_.overwritePrompt && chosen.exists())
            return asks(tr("%1 already exists.\nDo you want to replace it?").arg(chosen.fileName()));
        if (options_.createPrompt && !chosen.exists())
            return asks(tr("%1\nThis file does not exist.\nDo you want to create it?").arg(chosen.fileName()));
        return true;
    }

    const QList<FileFilter> rows_;
    const FileDialogOptions options_;
    QComboBox *fileTypes_ = nullptr;
    QString chosen_;
};

} // namespace

QString refusalOf(const FileDialogOptions &options, const QString &path)
{
    const QFileInfo chosen(path);
    const QString folder = chosen.absolutePath();
    const bool folderExists = QFileInfo(folder).isDir();
    if (options.pathMustExist && !folderExists)
        return QObject::tr("%1\nPath does not exist.\nCheck the path and try again.").arg(path);
    if (options.noReadOnlyReturn) {
        // Asked of the system, not read off the permission bits: root, ACLs
        // and read-only mounts all decide differently from the bits.
        if (chosen.exists() && !chosen.isWritable())
            return QObject::tr("%1\nThis file is set to read-only.\nTry again with a different file name.")
                .arg(path);
        // Even a writable file: the dialog gives no name in a write-protected folder.
        if (folderExists && !folderTakesNewFiles(folder))
            return QObject::tr("%1\nThe folder is write-protected.\nTry again with a different file name.")
                .arg(path);
    }
    return {};
}

std::optional<QString> runFileDialog(FileDialog &dialog, QWidget *parent)
{
    ProgramFileDialog qt(dialog, parent);
    if (qt.exec() != QDialog::Accepted || qt.chosenFile().isEmpty())
        return std::nullopt;
    dialog.fileName = qt.chosenFile();
    dialog.filterIndex = qt.chosenFileType();
    return dialog.fileName;
}
