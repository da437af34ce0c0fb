#pragma once
// MediaPlayer1: the strip of nine player buttons and the one media device it
// drives. The strip enables its buttons to suit the open device and its mode.
// Opening and every operation are asynchronous: a failure arrives later
// through failed(). The device (player, audio and video output) is made by
// the first open(), not before: most runs never play anything.

#include "MediaService.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class VideoPanel;

// The buttons from left to right.
enum class PlayerButton { Play, Pause, Stop, Next, Prev, Step, Back, Record, Eject };
inline constexpr int PlayerButtonCount = 9;

class PlayerStrip : public QWidget {
    Q_OBJECT
public:
    explicit PlayerStrip(QWidget *parent = nullptr);
    // Stops and releases the device.
    ~PlayerStrip() override;

    // The full path that open() hands to the media service.
    const QString &fileName() const { return fileName_; }
    void setFileName(const QString &path) { fileName_ = path; }

    // Where video is drawn. With no device open the panel is only noted for
    // the next open(). Null draws the video nowhere.
    VideoPanel *display() const;
    void setDisplay(VideoPanel *panel);

    // Closes the open device, playing or not, then opens fileName() at its
    // start, not playing. The device counts as open once the service has
    // loaded the file; a file it cannot load reports failed() and leaves
    // nothing open. Where the media framework cannot work at all, throws
    // PlatformError saying what is missing, and nothing changes.
    void open();
    // Stops and releases the device; nothing is open afterwards.
    void close();

    PlayerMode mode() const;
    qint64 position() const { return device_ ? device_->position() : 0; }
    qint64 duration() const { return device_ ? device_->duration() : 0; }
    bool hasVideo() const { return device_ && device_->hasVideo(); }

    // The check open() makes before it creates a device: nothing when the
    // media framework can work, else the text for the user. Tests replace it.
    using FrameworkCheck = std::function<std::optional<QString>()>;
    void setFrameworkCheck(FrameworkCheck check) { frameworkCheck_ = std::move(check); }

    QAbstractButton *button(PlayerButton which) const;

    // How far Step and Back move.
    static constexpr qint64 StepMs = 200;

signals:
    // A button was pressed, before its action; the action runs only when
    // doDefault is still true afterwards. Connect directly: doDefault is
    // passed by reference.
    void pressed(PlayerButton button, bool &doDefault);
    // The media service refused the last open or operation; `serviceText` is
    // its own wording. Sent once per failed request.
    void failed(const QString &serviceText);

private:
    void press(PlayerButton which);
    void perform(PlayerButton which);
    void reportError(const QString &text);
    void deviceChanged();
    void startDevice(MediaService &service);
    void retireDevice();
    void attachDisplay();

    // Each device has a player of its own, so that errors the service still
    // sends about a closed device never reach the next one.
    // Null until the first open() and after close().
    std::unique_ptr<MediaDevice> device_;
    FrameworkCheck frameworkCheck_;
    QString fileName_;
    int sourceFd_ = -1;  // the open file the service plays, see open()
    QPointer<VideoPanel> display_;
    std::array<QAbstractButton *, PlayerButtonCount> buttons_{};
    // The service often sends several errors for one failure, some after
    // other events; only the first after each request is passed on.
    bool errorReported_ = false;
};
