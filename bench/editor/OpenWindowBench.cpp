// Opening documents through the real window, as a user does: the program's
// main window on an X server, its Open command answered with a file name,
// timed until the event loop has nothing left to do; against a bare Qt editor
// (QFile::readAll, QTextEdit::setPlainText, the path in a status-bar label)
// driven the same way. See README.md.
//
//   qvopen-window-bench [--runs N] [--dir DIR]    generates the files, starts Xvfb, runs and reports
//   qvopen-window-bench --generate DIR            only writes the files
//   qvopen-window-bench --child program|bare [--respond|--respond-after-layout] FILE...
//                                                 one run in this process, on $DISPLAY: opens each FILE
//                                                 in turn and reports the last one on one line; then
//                                                 types, scrolls and finds in it, right away or once Qt
//                                                 has laid the whole document out

#include "DocumentFormat.h"
#include "EditCommands.h"
#include "EditorDocument.h"
#include "FileNamePrompts.h"
#include "FindDialog.h"
#include "Fonts.h"
#include "PrivateXServer.h"
#include "RichEditBox.h"
#include "TForm1.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- The documents ----

constexpr qsizetype BigTextBytes = 20 * 1024 * 1024;
const char *const EndMark = "THE END";

// Lines of mixed Latin and Cyrillic prose, like a long log or letter, and a
// last line that Find Next looks for.
QByteArray bigText()
{
    const char *const lines[] = {
        "The quick brown fox jumps over the lazy dog, again and again.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit 12345.",
        "",
        "\tIndented line with a tab and {braces} and a \\backslash.",
    };
    QByteArray text;
    text.reserve(BigTextBytes + 128);
    for (std::size_t i = 0; text.size() < BigTextBytes; ++i)
        text.append(lines[i % std::size(lines)]).append("\r\n");
    return text.append(EndMark).append("\r\n");
}

// One paragraph of 233,000 runs, bold and not in turn: about 1 MB.
QByteArray alternatingBoldRuns()
{
    QByteArray rtf("{\\rtf1\\ansi ");
    for (int i = 0; i < 233000 / 2; ++i)
        rtf.append("\\b x\\b0 y");
    return rtf.append("\\par}");
}

// 25,000 fonts in the table, each used for one word: about 0.8 MB.
QByteArray distinctFontFamilies()
{
    constexpr int Fonts = 25000;
    QByteArray rtf("{\\rtf1\\ansi{\\fonttbl");
    for (int i = 0; i < Fonts; ++i)
        rtf.append("{\\f").append(QByteArray::number(i)).append(" Family").append(QByteArray::number(i)).append(";}");
    rtf.append("}");
    for (int i = 0; i < Fonts; ++i)
        rtf.append("\\f").append(QByteArray::number(i)).append(" w ");
    return rtf.append("\\par}");
}

struct Document {
    const char *name;
    std::function<QByteArray()> bytes;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void generate(const QString &dir)
{
    QDir().mkpath(dir);
    const QByteArray text = bigText();
    QTextDocument source;
    source.setPlainText(QString::fromUtf8(text));
    const Document documents[] = {
        {"one-line.txt", [] { return QByteArray("One line.\n"); }},
        {"big.txt", [&] { return text; }},
        // What the editor writes when that text is saved.
        {"big.rtf", [&] { return writeRtf(source, windowFont(), QColor(Qt::black)); }},
        {"bold-runs.rtf", alternatingBoldRuns},
        {"many-fonts.rtf", distinctFontFamilies},
    };
    for (const Document &document : documents)
        writeFile(dir + QLatin1Char('/') + QLatin1String(document.name), document.bytes());
}

// ---- One run, in a child process ----

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Until the event loop would wait: nothing posted, no window-system event and
// no timer due, twice in a row after a round trip to the X server. The
// layout's background steps, ten milliseconds apart, are left to run later.
void runUntilIdle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int quiet = 0; quiet < 2;) {
        QGuiApplication::sync();
        quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
    }
}

struct Timing {
    double wall;
    double cpu;
};

Timing timeUntilIdle(const std::function<void()> &action)
{
    const double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    action();
    runUntilIdle();
    return {seconds(CLOCK_MONOTONIC) - wall, seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// The slowest of a few typed letters, in milliseconds, each until idle.
double slowestKeyMs(QTextEdit *edit)
{
    double slowest = 0;
    for (int i = 0; i < 10; ++i)
        slowest = std::max(slowest, timeUntilIdle([&] { pressKey(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); }).wall);
    return slowest * 1e3;
}

// A window that opens files the way the program is driven here.
struct Window {
    QTextEdit *edit;
    QLabel *status;           // where the path shows
    std::function<void(const QString &)> open;
    std::function<void()> findNext;  // null where there is none
};

// The bare editor: what any Qt program would do.
Window bareWindow(QMainWindow &window)
{
    auto *edit = new QTextEdit(&window);
    auto *status = new QLabel(window.statusBar());
    window.statusBar()->addPermanentWidget(status, 1);
    window.setCentralWidget(edit);
    window.resize(748, 566);
    return {edit, status, [edit, status](const QString &path) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    std::exit(1);
                edit->setPlainText(QString::fromUtf8(file.readAll()));
                status->setText(path);
            },
            nullptr};
}

Window programWindow(TForm1 &form, FileNamePrompts &prompts)
{
    form.Image2Click(&form);  // the Editor page
    FindDialog *find = form.editCommands->FindDialog1;
    return {form.RichEdit1, form.StatusBar1->findChild<QLabel *>(QStringLiteral("StatusText")),
            [&form, &prompts](const QString &path) {
                prompts.next = path;
                form.Open1->trigger();
            },
            [find] {
                find->findTextBox()->setText(QLatin1String(EndMark));
                find->findNextButton()->click();
            }};
}

// Until Qt's background layout of the document is done: its height has
// stayed the same for a while. Gives the seconds it took.
double waitForLayout(QTextEdit *edit)
{
    QElapsedTimer since, steady;
    since.start();
    steady.start();
    qreal height = -1;
    while (steady.elapsed() < 500 && since.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (const qreal now = edit->document()->size().height(); now != height) {
            height = now;
            steady.restart();
        }
    }
    return (since.elapsed() - steady.elapsed()) / 1e3;
}

int child(const QString &kind, const QString &respond, const QStringList &files)
{
    int argc = 1;
    char name[] = "qvopen-window-bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    installFontSubstitutes();

    auto prompts = std::make_unique<FileNamePrompts>();
    FileNamePrompts &answers = *prompts;
    std::unique_ptr<QMainWindow> window;
    Window w;
    if (kind == QLatin1String("program")) {
        auto form = std::make_unique<TForm1>(std::move(prompts));
        w = programWindow(*form, answers);
        window = std::move(form);
    } else {
        window = std::make_unique<QMainWindow>();
        w = bareWindow(*window);
    }
    window->show();
    // The bridge connects to the accessibility bus on its own time.
    QElapsedTimer waited;
    waited.start();
    const bool bridgeWanted = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    while (waited.elapsed() < 5000 && (!window->windowHandle()->isExposed() || (bridgeWanted && !QAccessible::isActive())))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    runUntilIdle();

    double before = 0;
    Timing opened{};
    for (const QString &file : files) {
        before = residentMegabytes();
        opened = timeUntilIdle([&] { w.open(file); });
    }
    const double after = residentMegabytes();
    if (w.status->text() != files.last()) {
        std::fprintf(stderr, "status text is \"%s\", not the path\n", qPrintable(w.status->text()));
        return 1;
    }
    std::printf("wall=%.4f cpu=%.4f rss_before=%.1f rss_after=%.1f bridge=%d formats=%lld",
                opened.wall, opened.cpu, before, after, QAccessible::isActive() ? 1 : 0,
                static_cast<long long>(w.edit->document()->allFormats().size()));
    if (!respond.isEmpty()) {
        w.edit->setFocus();
        if (respond == QLatin1String("--respond-after-layout"))
            std::printf(" layout_s=%.2f", waitForLayout(w.edit));
        const double typeTop = slowestKeyMs(w.edit);
        const Timing toEnd = timeUntilIdle([&] { pressKey(w.edit, Qt::Key_End, Qt::ControlModifier); });
        const double typeEnd = slowestKeyMs(w.edit);
        const double scrollTop = timeUntilIdle([&] { pressKey(w.edit, Qt::Key_Home, Qt::ControlModifier); }).wall;
        std::printf(" key_top_ms=%.1f ctrl_end_s=%.4f key_end_ms=%.1f ctrl_home_s=%.4f", typeTop, toEnd.wall, typeEnd,
                    scrollTop);
        if (w.findNext) {
            const Timing found = timeUntilIdle(w.findNext);
            const bool selected = w.edit->textCursor().selectedText() == QLatin1String(EndMark);
            std::printf(" find_s=%.4f find_ok=%d", found.wall, selected ? 1 : 0);
        }
    }
    std::printf("\n");
    std::fflush(stdout);
    std::_Exit(0);  // the teardown is not what is measured
}

// ---- The driver ----

using Results = std::map<std::string, double>;

Results runChild(const QString &self, const QString &display, bool bridge, const QString &kind, const QString &respond,
                 const QStringList &files)
{
    // A session bus of its own, with the accessibility bus started on it as a
    // desktop session does: without that bus the bridge stays off whatever
    // the variable says.
    QString command = QStringLiteral("env %2 DISPLAY=%1 QT_QPA_PLATFORM=xcb dbus-run-session -- sh -c "
                                     "'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                     "org.a11y.Bus.GetAddress >/dev/null 2>&1; exec \"$0\" \"$@\"' %3 --child %4 %5")
                          .arg(display)
                          .arg(bridge ? QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")
                                      : QStringLiteral("-u QT_LINUX_ACCESSIBILITY_ALWAYS_ON"),
                               self, kind, respond);
    for (const QString &file : files)
        command += QLatin1Char(' ') + file;
    Results results;
    FILE *out = popen(qPrintable(command + QStringLiteral(" 2>/dev/null")), "r");
    char line[1024] = {};
    // The accessibility services started on the bus print a line of their own.
    while (out && std::fgets(line, sizeof line, out))
        if (std::strncmp(line, "wall=", 5) == 0)
            for (const QString &pair : QString::fromLatin1(line).simplified().split(QLatin1Char(' ')))
                results[pair.section(QLatin1Char('='), 0, 0).toStdString()] =
                    pair.section(QLatin1Char('='), 1).toDouble();
    if (out)
        pclose(out);
    return results;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of `runs` runs of one case.
Results medians(int runs, const std::function<Results()> &run)
{
    std::map<std::string, std::vector<double>> all;
    for (int i = 0; i < runs; ++i)
        for (const auto &[key, value] : run())
            all[key].push_back(value);
    Results result;
    for (const auto &[key, values] : all)
        result[key] = median(values);
    return result;
}

int driver(const QString &self, int runs, const QString &dir)
{
    generate(dir);
    PrivateXServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    const QString display = QString::fromStdString(xvfb.display());
    const QString oneLine = dir + QStringLiteral("/one-line.txt");
    const auto path = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    std::printf("median of %d runs each, wall and processor seconds until the event loop is idle, resident MB\n", runs);
    for (const bool bridge : {false, true}) {
        const auto open = [&](const char *kind, const char *file, const char *respond = "") {
            return medians(runs, [&] {
                return runChild(self, display, bridge, QLatin1String(kind), QLatin1String(respond),
                                {oneLine, path(file)});
            });
        };
        Results bare = open("bare", "big.txt", "--respond");
        Results plain = open("program", "big.txt", "--respond");
        Results rtf = open("program", "big.rtf");
        std::printf("\naccessibility bridge %s (active in the runs: %s)\n", bridge ? "forced on" : "off",
                    bare["bridge"] > 0 && plain["bridge"] > 0 ? "yes" : "no");
        const auto row = [](const char *what, Results &r) {
            std::printf("  %-34s wall %6.3f  cpu %6.3f  memory %5.0f -> %5.0f MB\n", what, r["wall"], r["cpu"],
                        r["rss_before"], r["rss_after"]);
        };
        row("bare editor, big.txt", bare);
        row("Quillvane, big.txt", plain);
        row("Quillvane, big.rtf", rtf);
        std::printf("  plain text %.2fx the bare editor (target <= 1.2x), memory after %.2fx (target <= 1.2x)\n",
                    plain["wall"] / bare["wall"], plain["rss_after"] / bare["rss_after"]);
        std::printf("  RTF %.2fx the plain-text open (target <= 1.5x)\n", rtf["wall"] / plain["wall"]);
        const auto respond = [](const char *what, Results &r) {
            std::printf("    %-12s slowest key at the top %4.0f ms, Ctrl+End %.3f s, slowest key at the end %4.0f ms, "
                        "Ctrl+Home %.3f s",
                        what, r["key_top_ms"], r["ctrl_end_s"], r["key_end_ms"], r["ctrl_home_s"]);
            if (r.count("find_s"))
                std::printf(", Find Next to the last line %.3f s (found: %s)", r["find_s"],
                            r["find_ok"] > 0 ? "yes" : "no");
            std::printf("\n");
        };
        std::printf("  in big.txt right after the open:\n");
        respond("bare editor", bare);
        respond("Quillvane", plain);
        Results bareLaidOut = open("bare", "big.txt", "--respond-after-layout");
        Results plainLaidOut = open("program", "big.txt", "--respond-after-layout");
        std::printf("  in big.txt once laid out in the background (bare editor %.1f s, Quillvane %.1f s after the open):\n",
                    bareLaidOut["layout_s"], plainLaidOut["layout_s"]);
        respond("bare editor", bareLaidOut);
        respond("Quillvane", plainLaidOut);
        for (const char *crafted : {"bold-runs.rtf", "many-fonts.rtf"}) {
            Results r = open("program", crafted);
            std::printf("  %-34s wall %6.3f  cpu %6.3f  %.0f formats in the document\n", crafted, r["wall"],
                        r["cpu"], r["formats"]);
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString self = QString::fromLocal8Bit(argv[0]);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.value(0) == QLatin1String("--child")) {
        const bool respond = args.value(2).startsWith(QLatin1String("--respond"));
        return child(args.value(1), respond ? args.value(2) : QString(), args.mid(respond ? 3 : 2));
    }
    if (args.value(0) == QLatin1String("--generate")) {
        QCoreApplication app(argc, argv);
        generate(args.value(1));
        return 0;
    }
    int runs = 5;
    QString dir = QDir::tempPath() + QStringLiteral("/qvopen-window-bench");
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    QCoreApplication app(argc, argv);
    return driver(self, runs, dir);
}
