// Codes and restores one big file through the window's Coding page, as a user
// would, and reports what the window did meanwhile: how often the progress bar
// was painted, the longest stretch without a paint, the shares it showed, and
// the box each run ended with. See README.md.

#include "CodingPage.h"
#include "Fonts.h"
#include "GraphicControls.h"
#include "Lzss.h"
#include "TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Answers every box with OK and keeps what it showed.
class RecordingPrompts : public Prompts {
public:
    QStringList shown;
    MsgResult messageBox(const QString &text, const QString &caption, MsgButtons, MsgIcon) override
    {
        shown << caption + QStringLiteral(": ") + text;
        return MsgResult::Ok;
    }
    std::optional<QString> chooseFile(FileDialog &) override { return std::nullopt; }
    std::optional<FontChoice> chooseFont(const FontChoice &) override { return std::nullopt; }
    void showHelpContents(const QString &) override {}
    void openUrl(const QUrl &) override {}
};

// Counts paints of the watched widgets, with the progress value and time of each.
class PaintLog : public QObject {
public:
    explicit PaintLog(QProgressBar *bar) : bar_(bar) {}
    struct Paint {
        qint64 ms;
        int value;
    };
    std::vector<Paint> barPaints;
    int labelPaints = 0;
    QElapsedTimer clock;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == bar_)
                barPaints.push_back({clock.elapsed(), bar_->value()});
            else
                ++labelPaints;
        }
        return false;
    }

private:
    QProgressBar *bar_;
};

// Text-like bytes with repeats near and far, so the coder has work to do.
void writeSource(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    std::mt19937 random(7);
    QByteArray block;
    const char *const words[] = {"coder ", "window ", "page ", "LZSS ", "ring ", "buffer ", "match ", "tree ",
                                 "\n", "0123 ", "Кодирование ", "quillvane "};
    while (block.size() < (1 << 20)) {
        block += words[random() % 12];
        if (random() % 8 == 0)
            block += static_cast<char>(random());
    }
    for (qint64 written = 0; written < bytes;) {
        // Each megabyte a little different from the last.
        block[static_cast<qsizetype>(random() % block.size())] = static_cast<char>(random());
        const qint64 n = std::min<qint64>(block.size(), bytes - written);
        file.write(block.constData(), n);
        written += n;
    }
}

struct Report {
    double seconds;
    PaintLog *log;
    qint64 longestWithoutEvents;  // ms between two visits of the event queue
    qint64 finalStretch;          // ms from the last visit to the end: sync, close, rename, box
};

Report runHalf(QPushButton *start, QProgressBar *bar, QWidget *label)
{
    auto *log = new PaintLog(bar);
    bar->installEventFilter(log);
    label->installEventFilter(log);
    // A fast timer ticks whenever the window handles its events.
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
    });
    ticker.start(5);
    log->clock.start();
    sinceTick.start();
    start->click();
    return {log->clock.elapsed() / 1000.0, log, longest, sinceTick.elapsed()};
}

void print(const char *name, qint64 bytes, const Report &r)
{
    const auto &paints = r.log->barPaints;
    qint64 longest = paints.empty() ? 0 : paints.front().ms;
    for (std::size_t i = 1; i < paints.size(); ++i)
        longest = std::max(longest, paints[i].ms - paints[i - 1].ms);
    std::printf("%s: %.1f s, %.1f MB/s of source; wait label painted %d times, progress bar %zu times "
                "(longest gap %lld ms); events handled at least every %lld ms\n",
                name, r.seconds, bytes / 1e6 / r.seconds, r.log->labelPaints, paints.size(),
                static_cast<long long>(longest), static_cast<long long>(r.longestWithoutEvents));
    std::printf("  after the last read: %lld ms without events (sync, close, rename)\n",
                static_cast<long long>(r.finalStretch));
    std::printf("  bar showed (per mille):");
    const std::size_t step = std::max<std::size_t>(1, paints.size() / 10);
    for (std::size_t i = 0; i < paints.size(); i += step)
        std::printf(" %d@%.1fs", paints[i].value, paints[i].ms / 1000.0);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutes();
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 bytes = megabytes << 20;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/qvbench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/qvbench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString coded = dir.filePath(QStringLiteral("source.qvk"));
    const QString restored = dir.filePath(QStringLiteral("restored"));
    writeSource(source, bytes);

    // The encoder's lines cost what they cost, but are not read here.
    std::FILE *quiet = std::fopen("/dev/null", "w");
    SetDiagnostics(quiet);

    auto *prompts = new RecordingPrompts;
    TForm1 form{std::unique_ptr<Prompts>(prompts)};
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.Image2Click(nullptr);
    form.CodeDecode1Click(nullptr);
    form.Edit4->setText(source);
    form.Edit5->setText(coded);
    form.Edit6->setText(coded);
    form.Edit7->setText(restored);
    QProgressBar *bar = form.clientSurface()->findChild<QProgressBar *>();

    std::printf("source: %lld MB\n", static_cast<long long>(megabytes));
    const Report coding = runHalf(form.Button4, bar, form.Label5);
    print("coding", bytes, coding);
    std::printf("  coded file: %.1f MB\n", QFileInfo(coded).size() / 1048576.0);
    const Report decoding = runHalf(form.Button7, bar, form.Label6);
    print("decoding", QFileInfo(coded).size(), decoding);

    QFile a(source), b(restored);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    bool same = a.size() == b.size();
    while (same && !a.atEnd())
        same = a.read(1 << 20) == b.read(1 << 20);
    std::printf("restored file %s the source\n", same ? "equals" : "DIFFERS FROM");
    for (const QString &box : prompts->shown)
        std::printf("box: %s\n", qPrintable(box));
    return same ? 0 : 1;
}
