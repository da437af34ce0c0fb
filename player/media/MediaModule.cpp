// The media module: the devices and video outputs over Qt Multimedia.

#include "FramePicture.h"
#include "MediaService.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class VideoOutput final : public VideoFrames {
public:
    VideoOutput(QObject *owner, std::function<void()> arrived) : owner_(owner), sink_(new QVideoSink(owner))
    {
        // The service may deliver frames from its own threads; the automatic
        // connection brings them to the owner's.
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, owner,
                         [this, arrived = std::move(arrived)](const QVideoFrame &frame) {
                             frame_ = frame;
                             arrived();
                         });
    }

    // Going, the sink detaches itself from its player, which sends one last,
    // empty frame: it must not reach an owner that is half taken apart.
    ~VideoOutput() override
    {
        sink_->disconnect(owner_);
        delete sink_;
    }

    QVideoSink *sink() const override { return sink_; }

    QSize pictureSize() const override
    {
        if (!frame_.isValid() || frame_.size().isEmpty())
            return {};
        return ::pictureSize(frame_);
    }

    QImage picture() const override { return framePicture(frame_); }
    void drop() override { frame_ = {}; }

private:
    QObject *owner_;
    QVideoSink *sink_;
    QVideoFrame frame_;
};

class Device final : public MediaDevice {
public:
    Device(QObject *owner, VideoFrames *output, DeviceEvents events)
        : owner_(owner), player_(new QMediaPlayer(owner)), changed_(events.changed)
    {
        player_->setAudioOutput(new QAudioOutput(player_));
        setVideoOutput(output);
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, owner, events.changed);
        // Loaded, a video shows its first frame, as a stopped device shows
        // the frame it stands at (see stop()).
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia && player_->hasVideo() &&
                player_->playbackState() == QMediaPlayer::StoppedState)
                holdStill();
        });
        QObject::connect(player_, &QMediaPlayer::playbackStateChanged, owner, events.changed);
        QObject::connect(player_, &QMediaPlayer::hasVideoChanged, owner, events.changed);
        QObject::connect(player_, &QMediaPlayer::errorOccurred, owner,
                         [failed = std::move(events.failed)](QMediaPlayer::Error error, const QString &text) {
                             if (error != QMediaPlayer::NoError)
                                 failed(text);
                         });
    }

    ~Device() override
    {
        player_->disconnect(owner_);
        player_->stop();
        delete player_;
    }

    void setSource(const QString &path) override
    {
        stopped_ = atEnd_ = false;
        player_->setSource(QUrl::fromLocalFile(path));
    }

    void setVideoOutput(VideoFrames *output) override
    {
        player_->setVideoOutput(output ? static_cast<VideoOutput *>(output)->sink() : nullptr);
    }

    PlayerMode mode() const override
    {
        switch (player_->mediaStatus()) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::InvalidMedia:
            return PlayerMode::NotOpen;
        default:
            break;
        }
        switch (player_->playbackState()) {
        case QMediaPlayer::PlayingState:
            return PlayerMode::Playing;
        case QMediaPlayer::PausedState:
            return stopped_ ? PlayerMode::Stopped : PlayerMode::Paused;
        case QMediaPlayer::StoppedState:
            break;
        }
        return PlayerMode::Stopped;
    }

    bool isPaused() const override { return player_->playbackState() == QMediaPlayer::PausedState && !stopped_; }
    bool atEndOfMedia() const override { return atEnd_ || player_->mediaStatus() == QMediaPlayer::EndOfMedia; }
    qint64 position() const override { return atEnd_ ? player_->duration() : player_->position(); }
    qint64 duration() const override { return player_->duration(); }
    bool hasVideo() const override { return player_->hasVideo(); }

    void play() override
    {
        stopped_ = atEnd_ = false;
        player_->play();
    }
    void pause() override
    {
        stopped_ = false;
        player_->pause();
    }
    // A stopped device keeps its place, as a paused one does, and shows the
    // frame it stopped at: Play goes on from there, Prev goes back to the
    // start. (QMediaPlayer::stop() would also go back to the start.)
    void stop() override
    {
        if (player_->playbackState() == QMediaPlayer::StoppedState)
            return;
        holdStill();
        if (changed_)
            changed_();  // from paused, the playback state itself stays
    }
    // Played to its end, the service has stopped, and a move would show no
    // frame: paused first, it shows the frame at the new place. The mode
    // stays Stopped. A move to the very end finds no frame to show either, so
    // it goes to the last one, and the device stands at the end meanwhile.
    void setPosition(qint64 ms) override
    {
        if (player_->playbackState() == QMediaPlayer::StoppedState)
            holdStill();
        const qint64 end = player_->duration();
        atEnd_ = end > 0 && ms >= end;
        player_->setPosition(atEnd_ ? end - 1 : ms);
    }

private:
    // Stopped, but paused in the service, which then shows the frame at the
    // place; its own stopped state shows none.
    void holdStill()
    {
        stopped_ = true;
        player_->pause();
    }

    QObject *owner_;
    QMediaPlayer *player_;
    std::function<void()> changed_;
    bool stopped_ = false;
    bool atEnd_ = false;  // moved to the end, showing the last frame
};

class Service final : public MediaService {
public:
    std::unique_ptr<MediaDevice> makeDevice(QObject *owner, VideoFrames *output, DeviceEvents events) override
    {
        return std::make_unique<Device>(owner, output, std::move(events));
    }

    std::unique_ptr<VideoFrames> makeVideoOutput(QObject *owner, std::function<void()> arrived) override
    {
        return std::make_unique<VideoOutput>(owner, std::move(arrived));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) MediaService *quillvaneMediaService()
{
    static Service service;
    return &service;
}
