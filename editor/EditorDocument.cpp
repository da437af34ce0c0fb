#include "EditorDocument.h"

#include "DocumentFormat.h"
#include "ErrorDisplay.h"
#include "FileReplace.h"
#include "RichEditBox.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTextCharFormat>

#include <malloc.h>
#include <unistd.h>

#include <utility>

namespace {

// String resource 1, which the program's string table does not define: it
// loads as the empty text.
const QString UntitledValue;

const QString OpenFilter = QStringLiteral(
    "TextFiles (*.txt)|*.txt|WordPad files(*.wri)|*.wri|HTM files (htm)|*.htm|HTML files(html)|*.html|"
    "Batch files(*.bat) |*.bat|Register files(*.reg)|*.reg|Register key(*.key)|*.key|INI files(*.ini)|*.ini|"
    "INF files(*.inf)|*.inf|Help log files(*.log)|*.log");

const QString SaveFilter = QStringLiteral(
    "Text Files(*.txt)|*.txt|WordPad files(*.wri)|*.wri|HTM files(*.htm)|*.htm|HTML files(*.html)|*.html|"
    "Batch files(*.bat)|*.bat|Register files(*.reg)|*.reg|Register key(*.key)|*.key|INI files(*.ini)|*.ini|"
    "INF files(*.inf)|*.inf|Help log files(*.log)|*.log");

constexpr FileDialogOptions SaveOptions{.overwritePrompt = true, .createPrompt = true,
                                        .pathMustExist = true, .noReadOnlyReturn = true};

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    throw PlatformError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason));
}

QByteArray readFile(const QString &path)
{
    // A folder, a pipe or a device is no document, and waiting at a pipe would
    // hold the window forever: the name is opened without waiting and judged
    // by what was opened, so a pipe put in its place meanwhile changes nothing.
    FolderEntry where;
    OpenedSource source;
    int error = where.open(QFile::encodeName(path).toStdString());
    if (error == 0)
        error = OpenSource(where, {}, source);
    if (error != 0)
        fail("Cannot open file", path, QString::fromLocal8Bit(FileErrorText(error)));
    QFile file;
    if (!file.open(source.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(source.fd);
        fail("Cannot open file", path, file.errorString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("Cannot read file", path, file.errorString());
    return bytes;
}

// The system's reason, in Qt's words where the tests and users know those.
QString saveReason(int error)
{
    return error == EISDIR ? QStringLiteral("Filename refers to a directory")
                           : QString::fromLocal8Bit(FileErrorText(error));
}

} // namespace

EditorDocument::EditorDocument(Prompts &prompts, RichEditBox *RichEdit1, QStatusBar *StatusBar1,
                               QObject *parent)
    : QObject(parent),
      OpenDialog1(QStringLiteral("OpenDialog1"), FileDialog::Kind::Open, parseFilterList(OpenFilter)),
      SaveDialog1(QStringLiteral("SaveDialog1"), FileDialog::Kind::Save, parseFilterList(SaveFilter), SaveOptions),
      prompts_(prompts), RichEdit1(RichEdit1), statusText_(new QLabel(StatusBar1)),
      currentFileName_(UntitledValue)
{
    // A permanent widget: Qt's temporary messages (status tips on hover)
    // would otherwise hide the status text.
    statusText_->setObjectName(QStringLiteral("StatusText"));
    // A long path must not widen the window.
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addPermanentWidget(statusText_, 1);
}

bool EditorDocument::isUntitled() const { return currentFileName_ == UntitledValue; }

QString EditorDocument::statusText() const { return statusText_->text(); }

void EditorDocument::setStatusText(const QString &text) { statusText_->setText(text); }

void EditorDocument::newDocument()
{
    currentFileName_ = UntitledValue;
    RichEdit1->clear();
    // clear() keeps the format at the caret: what is typed next would take
    // the old text's font instead of the editor's.
    RichEdit1->setCurrentCharFormat(QTextCharFormat());
    // A document with an overlong word made the lines wrap anywhere; a new
    // one breaks between words again.
    RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    RichEdit1->document()->setModified(false);
    setStatusText(QString());
}

void EditorDocument::open()
{
    const std::optional<QString> chosen = prompts_.chooseFile(OpenDialog1);
    if (!chosen)
        return;
    {
        // Read in full before the document is touched, so a failure leaves it as it was.
        const QByteArray bytes = readFile(*chosen);
        readDocument(bytes, *RichEdit1->document());
    }
    // The file's bytes and the copies made while reading them are freed now,
    // but the allocator would keep their pages beside the document.
    malloc_trim(0);
    currentFileName_ = *chosen;
    RichEdit1->setFocus();
    RichEdit1->document()->setModified(false);
    // The open dialog has no read-only choice, so this is always off.
    RichEdit1->setReadOnly(false);
    setStatusText(*chosen);
}

void EditorDocument::saveAs()
{
    const std::optional<QString> chosen = prompts_.chooseFile(SaveDialog1);
    if (!chosen)
        return;
    writeDocument(*chosen);
    currentFileName_ = *chosen;
    RichEdit1->document()->setModified(false);
    setStatusText(*chosen);
}

void EditorDocument::saveToCurrentFile()
{
    writeDocument(currentFileName_);
    RichEdit1->document()->setModified(false);
    setStatusText(currentFileName_);
}

void EditorDocument::writeDocument(const QString &path) const
{
    const QByteArray rtf =
        writeRtf(*RichEdit1->document(), RichEdit1->font(), RichEdit1->palette().color(QPalette::Text));
    // A new file takes the old one's place only once it is whole and synced,
    // so a failure (a full disk, the size limit, a vanished folder) or a kill
    // leaves the old file; see FileReplace.h for links, owners and in place.
    const WindowReplaceSignals whileReplacing;
    FolderEntry where;
    FileReplacement file;
    int error = where.open(QFile::encodeName(path).toStdString());
    if (error == 0)
        error = file.begin(std::move(where),
                           {.followLinks = true, .overwrite = true, .writableOnly = true, .inPlaceWhenNeeded = true});
    if (error != 0)
        fail("Cannot create file", path, saveReason(error));
    if (const int failed = WriteAll(file.fd(), rtf.constData(), static_cast<std::size_t>(rtf.size()), 0); failed != 0)
        fail("Cannot write file", path, saveReason(failed));
    if (const int failed = file.commit(); failed != 0)
        fail("Cannot write file", path, saveReason(failed));
}
