#include "PlayerStrip.h"

#include "Accessibility.h"
#include "ErrorDisplay.h"
#include "FileReplace.h"
#include "MediaFramework.h"
#include "VideoPanel.h"

#include <QAbstractButton>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <qdrawutil.h>

#include <unistd.h>

#include <utility>

namespace {

const std::array<const char *, PlayerButtonCount> ButtonNames = {
    "Play", "Pause", "Stop", "Next", "Prev", "Step", "Back", "Record", "Eject"};

// Which buttons suit the device in each mode. A media file can neither record
// nor eject, so Record and Eject are never enabled.
bool suits(PlayerButton button, PlayerMode mode)
{
    switch (button) {
    case PlayerButton::Play:
        return mode == PlayerMode::Stopped || mode == PlayerMode::Paused;
    case PlayerButton::Pause:
    case PlayerButton::Stop:
        return mode == PlayerMode::Playing || mode == PlayerMode::Paused;
    case PlayerButton::Next:
    case PlayerButton::Prev:
    case PlayerButton::Step:
    case PlayerButton::Back:
        return mode != PlayerMode::NotOpen;
    case PlayerButton::Record:
    case PlayerButton::Eject:
        return false;
    }
    return false;
}

// The usual player symbol of `button`, about 9 pixels high, around `c`.
void drawGlyph(QPainter &painter, PlayerButton button, QPoint c, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A triangle with its upright side at `base` and its tip at `tip`. The
    // fill leaves out the right-hand edge, so a left-pointing one starts a
    // pixel further right to come out as wide.
    const auto triangle = [&](int base, int tip) {
        painter.drawPolygon(QPolygon({QPoint(c.x() + base, c.y() - 4), QPoint(c.x() + base, c.y() + 4),
                                      QPoint(c.x() + tip, c.y())}));
    };
    const auto bar = [&](int left, int width) { painter.fillRect(c.x() + left, c.y() - 4, width, 9, colour); };

    switch (button) {
    case PlayerButton::Play:
        triangle(-2, 4);
        break;
    case PlayerButton::Pause:
        bar(-3, 2);
        bar(2, 2);
        break;
    case PlayerButton::Stop:
        bar(-4, 9);
        break;
    case PlayerButton::Next:
        triangle(-4, 1);
        bar(2, 2);
        break;
    case PlayerButton::Prev:
        bar(-4, 2);
        triangle(6, 0);
        break;
    case PlayerButton::Step:
        triangle(-5, -1);
        triangle(0, 4);
        break;
    case PlayerButton::Back:
        triangle(6, 1);
        triangle(1, -4);
        break;
    case PlayerButton::Record:
        painter.drawEllipse(c, 4, 4);
        break;
    case PlayerButton::Eject:
        painter.drawPolygon(
            QPolygon({QPoint(c.x() - 4, c.y() + 1), QPoint(c.x() + 4, c.y() + 1), QPoint(c.x(), c.y() - 4)}));
        painter.fillRect(c.x() - 4, c.y() + 3, 9, 2, colour);
        break;
    }
}

// One button of the strip: a raised face with a monochrome symbol, embossed
// grey while disabled.
class StripButton : public QAbstractButton {
public:
    StripButton(PlayerButton kind, QWidget *parent) : QAbstractButton(parent), kind_(kind)
    {
        const QString name = QString::fromLatin1(ButtonNames[static_cast<int>(kind)]);
        setObjectName(name);
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {31, 25}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QBrush face = palette().brush(QPalette::Button);
        qDrawWinButton(&painter, rect(), palette(), isDown(), &face);
        const QPoint centre = rect().center() + (isDown() ? QPoint(1, 1) : QPoint());
        if (isEnabled()) {
            drawGlyph(painter, kind_, centre, palette().color(QPalette::ButtonText));
        } else {
            drawGlyph(painter, kind_, centre + QPoint(1, 1), palette().color(QPalette::Light));
            drawGlyph(painter, kind_, centre, palette().color(QPalette::Dark));
        }
        if (hasFocus()) {  // the classic dotted frame inside the button
            painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);  // the glyph left its fill behind
            painter.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }

private:
    PlayerButton kind_;
};

// The service opens its file on this thread, and opening a named pipe waits
// for a writer: a pipe (or a device, or a socket) named like a clip in a
// shared folder, or swapped in for the clip a moment later, would hold up the
// whole window. So the name is opened here without waiting, and the service
// gets the file that was opened (through /proc) when it is a regular one.
// What could not be opened, and folders, the service reports in its words.
struct OpenedClip {
    int fd = -1;           // the regular file, for the service to read
    bool refused = false;  // a pipe, device or socket, or swapped while looked at
};

OpenedClip openClip(const QString &path)
{
    OpenedClip clip;
    FolderEntry where;
    OpenedSource source;
    int error = where.open(QFile::encodeName(path).toStdString());
    if (error == 0)
        error = OpenSource(where, {}, source);
    clip.refused = error == NotARegularFile || error == ChangedDuringRun;
    if (error != 0)
        return clip;
    // Without /proc the service gets the name, as it always did.
    if (::access("/proc/self/fd", X_OK) == 0)
        clip.fd = source.fd;
    else
        ::close(source.fd);
    return clip;
}

}  // namespace

PlayerStrip::PlayerStrip(QWidget *parent) : QWidget(parent), frameworkCheck_(mediaFrameworkFault)
{
    setObjectName(QStringLiteral("MediaPlayer1"));
    setAccessibleName(QStringLiteral("Media player"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < PlayerButtonCount; ++i) {
        const auto which = static_cast<PlayerButton>(i);
        buttons_[i] = new StripButton(which, this);
        row->addWidget(buttons_[i]);
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, which] { press(which); });
    }
    resize(280, 25);
    deviceChanged();
}

PlayerStrip::~PlayerStrip() { retireDevice(); }  // nothing is reported from a strip going away

void PlayerStrip::startDevice(MediaService &service)
{
    device_ = service.makeDevice(this, display_ ? display_->videoFrames() : nullptr,
                                 {[this] { deviceChanged(); }, [this](const QString &text) { reportError(text); }});
    errorReported_ = false;
    deviceChanged();
}

// At once, before the next file loads: a device torn down while the next
// one loads can keep the service from ever reporting that the next file is
// damaged. Never called from the device's own events (errors reach the
// page queued), so deleting it here is safe.
void PlayerStrip::retireDevice()
{
    device_.reset();
    if (sourceFd_ >= 0)
        ::close(std::exchange(sourceFd_, -1));
}

VideoPanel *PlayerStrip::display() const { return display_; }

void PlayerStrip::setDisplay(VideoPanel *panel)
{
    if (display_ != panel) {
        if (display_)
            display_->setVideoShown(false);
        display_ = panel;
        attachDisplay();
    }
    deviceChanged();
}

// Where the device's video goes: the display's output, or nowhere.
void PlayerStrip::attachDisplay()
{
    if (device_)
        device_->setVideoOutput(display_ ? display_->videoFrames() : nullptr);
}

void PlayerStrip::open()
{
    if (const std::optional<QString> fault = frameworkCheck_())
        throw PlatformError(*fault);
    MediaService &service = mediaService();
    retireDevice();
    startDevice(service);
    const OpenedClip clip = openClip(fileName_);
    if (clip.refused) {
        reportError(QStringLiteral("Could not open file \"%1\" for reading.").arg(fileName_));
        return;
    }
    sourceFd_ = clip.fd;
    device_->setSource(clip.fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(clip.fd) : fileName_);
}

void PlayerStrip::close()
{
    retireDevice();
    deviceChanged();
}

PlayerMode PlayerStrip::mode() const { return device_ ? device_->mode() : PlayerMode::NotOpen; }

QAbstractButton *PlayerStrip::button(PlayerButton which) const { return buttons_[static_cast<int>(which)]; }

void PlayerStrip::press(PlayerButton which)
{
    if (modalWindowAbove(this))
        return;
    bool doDefault = true;
    emit pressed(which, doDefault);
    if (doDefault)
        perform(which);
}

void PlayerStrip::perform(PlayerButton which)
{
    if (!device_)
        return;  // nothing open, nothing to act on
    errorReported_ = false;
    switch (which) {
    case PlayerButton::Play: {
        const bool atEnd = device_->atEndOfMedia() || (duration() > 0 && position() >= duration());
        if (atEnd)
            device_->setPosition(0);
        device_->play();
        break;
    }
    case PlayerButton::Pause:
        if (device_->isPaused())
            device_->play();
        else
            device_->pause();
        break;
    case PlayerButton::Stop:
        device_->stop();
        break;
    // A media file has no tracks: Next goes to its end, Prev to its start.
    // QMediaPlayer keeps the position within the file.
    case PlayerButton::Next:
        device_->setPosition(duration());
        break;
    case PlayerButton::Prev:
        device_->setPosition(0);
        break;
    case PlayerButton::Step:
        device_->setPosition(position() + StepMs);
        break;
    case PlayerButton::Back:
        device_->setPosition(position() - StepMs);
        break;
    case PlayerButton::Record:
    case PlayerButton::Eject:
        break;  // never enabled, see suits()
    }
}

void PlayerStrip::reportError(const QString &text)
{
    if (errorReported_)
        return;
    errorReported_ = true;
    // Whoever shows the error may wait in an event loop of its own; that wait
    // must not happen inside the service's code, which uses the player after
    // the signal returns, and the user may close the player meanwhile.
    QMetaObject::invokeMethod(this, [this, text] { emit failed(text); }, Qt::QueuedConnection);
}

void PlayerStrip::deviceChanged()
{
    const PlayerMode now = mode();
    for (int i = 0; i < PlayerButtonCount; ++i)
        buttons_[i]->setEnabled(suits(static_cast<PlayerButton>(i), now));
    if (display_)
        display_->setVideoShown(now != PlayerMode::NotOpen && hasVideo());
}
