// Saves that meet a broken file system: a folder where the file should be, a
// file where a folder should be, a full disk. Each ends with one clear error,
// the document and its state as they were, and no file written or left half.
#include "DocumentFixture.h"

#include "ErrorDisplay.h"
#include "FileSizeLimit.h"
#include "OrdinaryUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

// A folder's files show by name and size when a comparison fails.
void PrintTo(const std::map<QString, QByteArray> &tree, std::ostream *out)
{
    for (const auto &[name, bytes] : tree)
        *out << "\n  " << name.toStdString() << ": " << bytes.size() << " bytes";
}

namespace {

const QByteArray Old = "old contents\n";

class SaveFaultTest : public DocumentFixture {
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }

    // A titled document, opened from `name`, with a long unsaved addition.
    void editedDocumentOf(const QString &name)
    {
        write(name, Old);
        prompts.files = {path(name)};
        document.open();
        QTextCursor cursor(RichEdit1.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString(5000, QChar('x')));
    }

    // Every file and folder under the temporary folder, with its contents.
    std::map<QString, QByteArray> tree() const
    {
        std::map<QString, QByteArray> entries;
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QFile file(name);
            entries[QDir(folder.path()).relativeFilePath(name)] =
                it.fileInfo().isDir() ? QByteArray("<folder>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        return entries;
    }

    struct State {
        QString text;
        QString currentFileName;
        bool modified;
        QString statusText;
        bool operator==(const State &) const = default;
    };
    State state() const
    {
        return {RichEdit1.toPlainText(), document.CurrentFileName(), RichEdit1.document()->isModified(),
                document.statusText()};
    }
};

class SaveFault;

struct Case {
    const char *name;
    bool saveAs;
    // Breaks the file system once the document is open; gives the name saved to.
    std::function<QString(SaveFault &)> breakIt;
    QString error;  // %1 is the name saved to
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

class SaveFault : public SaveFaultTest, public ::testing::WithParamInterface<Case> {
public:
    using SaveFaultTest::path;
    using SaveFaultTest::write;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

const Case Cases[] = {
    {"SaveAsOntoAFolder", true,
     [](SaveFault &t) {
         EXPECT_TRUE(QDir(t.path("")).mkdir("folder.txt"));
         return t.path("folder.txt");
     },
     "Cannot create file \"%1\". Filename refers to a directory"},
    {"FileReplacedByAFolder", false,
     [](SaveFault &t) {
         EXPECT_TRUE(QFile::remove(t.path("doc.txt")));
         EXPECT_TRUE(QDir(t.path("")).mkdir("doc.txt"));
         return t.path("doc.txt");
     },
     "Cannot create file \"%1\". Filename refers to a directory"},
    {"SaveAsUnderAPlainFile", true,
     [](SaveFault &t) {
         t.write("plain", Old);
         return t.path("plain/doc.txt");
     },
     "Cannot create file \"%1\". Not a directory"},
    {"SaveAsANewFileOnAFullDisk", true, [](SaveFault &t) { return t.path("new.txt"); },
     "Cannot write file \"%1\". File too large", 1000},
};

TEST_P(SaveFault, SaysWhyAndLeavesEverythingAsItWas)
{
    const Case &c = GetParam();
    editedDocumentOf("doc.txt");
    const QString target = c.breakIt(*this);
    if (c.saveAs)
        prompts.files = {target};
    const State before = state();
    const auto files = tree();

    try {
        const FileSizeLimit limit(c.fileSizeLimit);
        c.saveAs ? document.saveAs() : document.saveToCurrentFile();
        ADD_FAILURE() << "no error";
    } catch (const PlatformError &error) {
        EXPECT_EQ(error.message().toStdString(), c.error.arg(target).toStdString());
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(tree(), files);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFault, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the folder takes no new file the document is written in place, over
// the old file; a full disk then must not leave the old file cut short.
TEST_F(SaveFaultTest, AFullDiskInAFolderThatTakesNoNewFileKeepsTheOldFile)
{
    QFile::setPermissions(folder.path(), QFile::Permissions(0x7777));
    ASSERT_TRUE(QDir(folder.path()).mkdir("shut"));
    editedDocumentOf("shut/doc.txt");
    QFile::setPermissions(path("shut/doc.txt"), QFile::Permissions(0x6666));
    QFile::setPermissions(path("shut"), QFile::Permissions(0x5555));
    const State before = state();
    {
        const OrdinaryUser user;
        const FileSizeLimit limit(1000);
        EXPECT_THROW(document.saveToCurrentFile(), PlatformError);
    }
    QFile::setPermissions(path("shut"), QFile::Permissions(0x7777));
    EXPECT_EQ(state(), before);
    QFile file(path("shut/doc.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Old);
}

} // namespace
