// The Player page's first open of a file in the shown window (Open File, the
// dialog answered with the file), which makes the media device (the
// GStreamer check, the media module, the player, its audio and video
// output), against a later open of the same file. Each first open needs a
// fresh process, so the benchmark runs itself once per round and prints the
// medians.
#include "FileNamePrompts.h"
#include "Fonts.h"
#include "PlayerStrip.h"
#include "TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Presses Open File, whose dialog is answered with the file, and waits until
// the file is loaded; wall and processor ms.
std::pair<double, double> timeOpen(TForm1 &form)
{
    QElapsedTimer wall;
    const double cpu = processorMs();
    wall.start();
    form.Image10Click(&form);
    while (form.MediaPlayer1->mode() != PlayerMode::Stopped) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (wall.elapsed() > 30000)
            return {-1, -1};
    }
    return {wall.nsecsElapsed() / 1e6, processorMs() - cpu};
}

int once(const QString &path)
{
    installFontSubstitutes();
    TForm1 form(std::make_unique<FileNamePrompts>(path));
    form.show();
    form.Image11Click(&form);  // to the Player page
    QCoreApplication::processEvents();
    const auto first = timeOpen(form);
    const auto later = timeOpen(form);
    std::printf("%.2f %.2f %.2f %.2f\n", first.first, first.second, later.first, later.second);
    return first.first < 0 || later.first < 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--once"))
        return once(args[2]);

    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;
    std::vector<double> columns[4];
    for (const char *sample : {"tone.wav", "bars.avi"}) {
        for (auto &column : columns)
            column.clear();
        const QString path = QStringLiteral(QV_PLAYER_MEDIA "/") + QLatin1String(sample);
        for (int i = 0; i < rounds; ++i) {
            QProcess child;
            child.setStandardErrorFile(QProcess::nullDevice());  // the sound system's complaints
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once"), path});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "qvplayer-open-bench: %s did not open\n", sample);
                return 1;
            }
            const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
            for (int c = 0; c < 4; ++c)
                columns[c].push_back(figures.value(c).toDouble());
        }
        std::printf("%s, median of %d processes\n", sample, rounds);
        std::printf("  first open (makes the device) %7.1f ms wall %7.1f ms processor\n", median(columns[0]),
                    median(columns[1]));
        std::printf("  later open                    %7.1f ms wall %7.1f ms processor\n", median(columns[2]),
                    median(columns[3]));
    }
    return 0;
}
