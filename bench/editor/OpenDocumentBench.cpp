// Opening a 20 MB document into a QTextEdit: plain text and the same text as
// our RTF, against QTextEdit::setPlainText of the decoded text, plus the
// speed of the reader and the plain-text decoder on their own.
#include "DocumentFormat.h"
#include "PlainText.h"
#include "RtfReader.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Builds one large text, converts it to RTF, and times loading both into an editor against
// setPlainText. The bestSeconds overloads keep the fastest round, one giving each round a new
// editor and the other timing bare work. The parser and decoder are then timed without an editor,
// so their share of an open can be judged.
constexpr qsizetype TargetBytes = 20 * 1024 * 1024;
constexpr int Rounds = 3;

// Lines of mixed Latin and Cyrillic prose, like a long log or letter.
QByteArray sampleText()
{
    const char *const lines[] = {
        "The quick brown fox jumps over the lazy dog, again and again.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit 12345.",
        "",
        "\tIndented line with a tab and {braces} and a \\backslash.",
    };
    QByteArray text;
    // The loop may pass the target by part of one line, and the spare 128 bytes hold that without
    // a reallocation.
    text.reserve(TargetBytes + 128);
    for (std::size_t i = 0; text.size() < TargetBytes; ++i)
        text.append(lines[i % std::size(lines)]).append("\r\n");
    return text;
}

// Best of a few rounds, in seconds; `load` runs on a fresh editor each time.
double bestSeconds(const std::function<void(QTextEdit &)> &load)
{
    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        QTextEdit edit;
        edit.resize(729, 321);
        edit.show();
        // Handles the events from showing the empty window before the timer starts, so they are
        // not charged to the load.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        load(edit);
        // Work that the load left in the event queue counts as part of the opening time.
        QApplication::processEvents();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Chosen for callables without a parameter; a lambda taking a QTextEdit cannot convert to this
// function type.
double bestSeconds(const std::function<void()> &work)
{
    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QByteArray plain = sampleText();
    QTextDocument source;
    source.setPlainText(QString::fromUtf8(plain));
    const QByteArray rtf = writeRtf(source, QFont(QStringLiteral("MS Sans Serif"), 8), QColor(Qt::black));
    // Decoded ahead of the timing, so the baseline measures setPlainText alone, while readDocument
    // starts from raw bytes.
    const QString decoded = QString::fromUtf8(plain);
    // Decimal megabytes: the 20 * 1024 * 1024 target prints as about 21.0 MB.
    const double megabytes = plain.size() / 1e6;
    const double rtfMegabytes = rtf.size() / 1e6;

    const double baseline = bestSeconds([&](QTextEdit &edit) { edit.setPlainText(decoded); });
    const double plainOpen = bestSeconds([&](QTextEdit &edit) { readDocument(plain, *edit.document()); });
    const double rtfOpen = bestSeconds([&](QTextEdit &edit) { readDocument(rtf, *edit.document()); });
    const double reader = bestSeconds([&] { rtf::readRtf({rtf.constData(), static_cast<std::size_t>(rtf.size())}); });
    const double decoder = bestSeconds(
        [&] { rtf::decodePlainText({plain.constData(), static_cast<std::size_t>(plain.size())}, 1252); });

    std::printf("text %.1f MB, as RTF %.1f MB; best of %d rounds\n", megabytes, rtfMegabytes, Rounds);
    std::printf("QTextEdit::setPlainText       %7.3f s\n", baseline);
    std::printf("readDocument, plain text      %7.3f s  %.2fx setPlainText (target <= 1.3x)\n", plainOpen,
                plainOpen / baseline);
    std::printf("readDocument, RTF             %7.3f s  %.2fx setPlainText (target <= 2x)\n", rtfOpen,
                rtfOpen / baseline);
    std::printf("rtf::readRtf alone            %7.3f s  %.0f MB/s of RTF\n", reader, rtfMegabytes / reader);
    std::printf("rtf::decodePlainText alone    %7.3f s  %.0f MB/s of text\n", decoder, megabytes / decoder);
    return 0;
}
