#include "CodingPage.h"

#include "CodecRun.h"
#include "RunFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int ProgressSteps = 1000;
constexpr qint64 RepaintInterval = 50;  // ms between repaints during a run
constexpr int ProgressHeight = 16;
constexpr int ProgressGap = 2;          // between the wait label and its bar

const QString ErrorCaption = QStringLiteral("ERROR");
const QString EndCaption = QStringLiteral("End Coding");

QString describe(const RunFailure &failure, const QString &sourceName, const QString &targetName)
{
    const QString reason = QString::fromLocal8Bit(FileErrorText(failure.error));
    switch (failure.step) {
    case RunFailure::Step::OpenSource:
        return QStringLiteral("Не удалось открыть файл «%1»: %2").arg(sourceName, reason);
    case RunFailure::Step::SameFile:
        return QStringLiteral("Файл «%1» совпадает с исходным файлом «%2»").arg(targetName, sourceName);
    case RunFailure::Step::CreateTarget:
        return QStringLiteral("Не удалось создать файл «%1»: %2").arg(targetName, reason);
    case RunFailure::Step::Read:
        return QStringLiteral("Ошибка чтения файла «%1»: %2").arg(sourceName, reason);
    case RunFailure::Step::Write:
        return QStringLiteral("Ошибка записи файла «%1»: %2").arg(targetName, reason);
    }
    Q_UNREACHABLE();
}

} // namespace

// One half of the page: its fields, wait label, codec run and messages.
struct CodingPage::Half {
    QLineEdit *source;
    QLineEdit *target;
    QWidget *waitLabel;
    CodecDirection direction;
    QString sourceMissing;
    QString targetMissing;
    QString finished;
};

CodingPage::CodingPage(Prompts &prompts, QLineEdit *Edit4, QLineEdit *Edit5, QLineEdit *Edit6, QLineEdit *Edit7,
                       QWidget *Label5, QWidget *Label6, QWidget *surface, QObject *parent)
    : QObject(parent),
      OpenDialog2(QStringLiteral("OpenDialog2"), FileDialog::Kind::Open,
                  parseFilterList(QStringLiteral("All iles(*.*)|*.*"))),
      SaveDialog2(QStringLiteral("SaveDialog2"), FileDialog::Kind::Save,
                  parseFilterList(QStringLiteral("qvcode files(*.qvk)|*.qvk")), {.overwritePrompt = true}),
      OpenDialog3(QStringLiteral("OpenDialog3"), FileDialog::Kind::Open,
                  parseFilterList(QStringLiteral("qvcode files(*.qvk)|*.qvk"))),
      SaveDialog3(QStringLiteral("SaveDialog3"), FileDialog::Kind::Save,
                  parseFilterList(QStringLiteral("All files(*.*)|*.*")), {.overwritePrompt = true}),
      prompts_(prompts), Edit4_(Edit4), Edit5_(Edit5), Edit6_(Edit6), Edit7_(Edit7), Label5_(Label5),
      Label6_(Label6), progress_(new QProgressBar(surface))
{
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->hide();
}

void CodingPage::Button2Click() { browse(OpenDialog2, Edit4_); }
void CodingPage::Button3Click() { browse(SaveDialog2, Edit5_); }
void CodingPage::Button5Click() { browse(OpenDialog3, Edit6_); }
void CodingPage::Button6Click() { browse(SaveDialog3, Edit7_); }

void CodingPage::Button4Click()
{
    run({Edit4_, Edit5_, Label5_, CodecDirection::Encode, QStringLiteral("Введите имя файла для кодирования"),
         QStringLiteral("Введите имя файла в который последует кодирование"),
         QStringLiteral("Кодирование завершено")});
}

void CodingPage::Button7Click()
{
    run({Edit6_, Edit7_, Label6_, CodecDirection::Decode, QStringLiteral("Введите имя файла для раскодирования"),
         QStringLiteral("Введите имя файла в который последует раскодирование"),
         QStringLiteral("Раскодирование завершено")});
}

void CodingPage::browse(FileDialog &dialog, QLineEdit *field)
{
    if (const std::optional<QString> name = prompts_.chooseFile(dialog))
        field->setText(*name);
}

void CodingPage::run(const Half &half)
{
    // The codec is not re-entrant; events handled during a run must not start another.
    if (running_)
        return;
    const QString sourceName = half.source->text();
    const QString targetName = half.target->text();
    if (sourceName.isEmpty()) {
        prompts_.messageBox(half.sourceMissing, ErrorCaption, MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (targetName.isEmpty()) {
        prompts_.messageBox(half.targetMissing, ErrorCaption, MsgButtons::Ok, MsgIcon::Error);
        return;
    }

    running_ = true;
    const std::optional<QString> failure = runFiles(half, sourceName, targetName);
    running_ = false;
    emit runFinished();

    if (failure)
        prompts_.messageBox(*failure, ErrorCaption, MsgButtons::Ok, MsgIcon::Error);
    else
        prompts_.messageBox(half.finished, EndCaption, MsgButtons::Ok, MsgIcon::Information);
}

// Both files are closed when this returns; the text says why the run failed.
std::optional<QString> CodingPage::runFiles(const Half &half, const QString &sourceName, const QString &targetName)
{
    try {
        // Ended from outside, a run ends as a failed one does: the old file
        // kept, nothing left behind; a size limit fails the run with EFBIG.
        const WindowReplaceSignals whileReplacing;
        SourceFile source(QFile::encodeName(sourceName).toStdString());
        TargetFile target(QFile::encodeName(targetName).toStdString(), source);
        showWait(half.waitLabel, source.size());
        // Kept up through the final sync, which can take a while for a big file.
        const auto hide = qScopeGuard([&] { hideWait(half.waitLabel); });
        const CodecRunStatus status = RunCodec(half.direction, source.fd(), target.fd(), [&](std::uint64_t bytesRead) {
            if (showProgress(bytesRead))
                target.startWriteBack();
        });
        if (status.readError != 0)
            throw RunFailure{RunFailure::Step::Read, status.readError};
        if (status.writeError != 0)
            throw RunFailure{RunFailure::Step::Write, status.writeError};
        target.commit();
    } catch (const RunFailure &failure) {
        return describe(failure, sourceName, targetName);
    }
    return std::nullopt;
}

void CodingPage::showWait(QWidget *waitLabel, std::optional<std::uint64_t> sourceSize)
{
    sourceSize_ = sourceSize;
    progress_->setRange(0, sourceSize ? ProgressSteps : 0);  // no size known: a busy bar
    progress_->setValue(0);
    progress_->setGeometry(waitLabel->x(), waitLabel->y() + waitLabel->height() + ProgressGap, waitLabel->width(),
                           ProgressHeight);
    waitLabel->show();
    progress_->show();
    progress_->raise();
    // Painted now: nothing else paints before the first block has been read.
    waitLabel->repaint();
    progress_->repaint();
    sinceRepaint_.invalidate();
}

void CodingPage::hideWait(QWidget *waitLabel)
{
    waitLabel->hide();
    progress_->hide();
}

// Called once per block read. Lets the window paint (and a close request be
// noted) but keeps user input queued until the run is over. True when it did,
// which is at most every RepaintInterval.
bool CodingPage::showProgress(std::uint64_t bytesRead)
{
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < RepaintInterval)
        return false;
    sinceRepaint_.start();
    if (sourceSize_)
        progress_->setValue(static_cast<int>(std::min(bytesRead, *sourceSize_) * ProgressSteps / *sourceSize_));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}
