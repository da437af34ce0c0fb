#include "EditorDocument.h"

#include "DocumentFormat.h"
#include "ErrorDisplay.h"
#include "InPlaceFile.h"
#include "RichEditBox.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextCharFormat>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    throw PlatformError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason));
}

QByteArray readFile(const QString &path)
{
    const QFileInfo info(path);
    // A folder, a pipe or a device is no document; a pipe would hold the window forever.
    if (info.exists() && !info.isFile())
        fail("Cannot open file", path, info.isDir() ? systemReason(EISDIR) : QStringLiteral("Not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("Cannot read file", path, file.errorString());
    return bytes;
}

// Where the folder takes no new file the document goes over the old bytes
// (see InPlaceFile.h).
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail("Cannot create file", path, systemReason(errno));
    const int error = rewriteInPlace(fd, bytes.size(), [&bytes](char *block, std::size_t size, off_t offset) {
        const auto count = std::min<qsizetype>(static_cast<qsizetype>(size), bytes.size() - offset);
        std::memcpy(block, bytes.constData() + offset, static_cast<std::size_t>(count));
        return static_cast<ssize_t>(count);
    });
    if (::close(fd) != 0 && error == 0)
        fail("Cannot write file", path, systemReason(errno));
    if (error != 0)
        fail("Cannot write file", path, systemReason(error));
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
    statusText_->setAccessibleName(tr("Status text"));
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
    // Written beside the file and renamed over it, so a failure (a full disk,
    // the size limit, a vanished folder) leaves the old file whole. QSaveFile
    // writes through a symbolic link to its target and keeps the file's
    // permissions.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (QFileInfo(path).isFile())
            return writeInPlace(path, rtf);
        fail("Cannot create file", path, file.errorString());
    }
    // Qt's commit overlooks an error of its own final flush and would rename
    // a cut-short file over the old one: flush first and look. Its text for
    // that error is "Unknown error", so the reason is the system's.
    errno = 0;
    if (file.write(rtf) != rtf.size() || !file.flush()) {
        const QString reason = errno != 0 ? systemReason(errno) : file.errorString();
        file.cancelWriting();
        fail("Cannot write file", path, reason);
    }
    if (!file.commit())
        fail("Cannot write file", path, file.errorString());
}
