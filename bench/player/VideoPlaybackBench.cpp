// Opens a video through the window's Player page, plays it for a while and
// reports the processor time the whole program took meanwhile, every thread
// of the media service included, with how many frames reached Panel1 and
// how many times it was painted. Run it on a real X server. See README.md.

#include "FileNamePrompts.h"
#include "Fonts.h"
#include "PlayerPage.h"
#include "PlayerStrip.h"
#include "TForm1.h"
#include "VideoPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QVideoSink>

#include <cstdio>
#include <sys/resource.h>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until `done` or `ms` have passed.
template <class Condition>
bool waitFor(Condition done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutes();
    if (argc < 2) {
        std::fprintf(stderr, "usage: qvvideo-playback-bench CLIP [SECONDS]\n");
        return 2;
    }
    const QString clip = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;

    TForm1 form(std::make_unique<FileNamePrompts>(clip));
    form.show();
    form.Image11Click(&form);
    form.Image10Click(&form);
    if (!waitFor([&] { return form.MediaPlayer1->mode() == PlayerMode::Stopped; }, 20000)) {
        std::fprintf(stderr, "the clip did not load\n");
        return 1;
    }

    int frames = 0;
    QObject::connect(form.Panel1->videoOutput(), &QVideoSink::videoFrameChanged, &form, [&] { ++frames; });
    PaintCounter counter;
    form.Panel1->installEventFilter(&counter);

    const double before = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    form.MediaPlayer1->button(PlayerButton::Play)->click();
    waitFor([] { return false; }, seconds * 1000);
    const double cpu = processorSeconds() - before;
    const double elapsed = wall.elapsed() / 1000.0;
    const QSize size = form.Panel1->videoOutput()->videoSize();

    std::printf("%s, %dx%d: %.2f s wall, %.2f s processor (%.0f%% of one core); %d frames reached Panel1, "
                "painted %d times; position %.2f s\n",
                qPrintable(QFileInfo(clip).fileName()), size.width(), size.height(), elapsed, cpu,
                100.0 * cpu / elapsed, frames, counter.paints, form.MediaPlayer1->position() / 1000.0);
    return 0;
}
