#pragma once
// What the player strip and the video panel use of the media service. Qt
// Multimedia and what it loads (the audio server's client, sound files'
// codecs, networking) live in a module of their own, loaded when the first
// device or video output is made: most runs never play anything, and
// starting without them is quicker. Nothing here needs Qt Multimedia.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QVideoSink;

enum class PlayerMode { NotOpen, Stopped, Playing, Paused };

// A video output: a sink the player sends frames to, holding the latest.
class VideoFrames {
public:
    // Detaches the sink from whichever player sends to it and deletes it;
    // nothing arrives afterwards.
    virtual ~VideoFrames() = default;

    // The sink, a child of the owner the output was made for.
    virtual QVideoSink *sink() const = 0;
    // The size of the picture the latest frame shows, turned as it is to be
    // shown; empty while no frame with a picture is held.
    virtual QSize pictureSize() const = 0;
    // The latest frame as an image of pictureSize(); null without one.
    virtual QImage picture() const = 0;
    // Lets the latest frame go.
    virtual void drop() = 0;
};

// What a device reports, always on its owner's thread.
struct DeviceEvents {
    // The file's status, the playback state or whether it has video changed.
    std::function<void()> changed;
    // The service refused a request, in its own words.
    std::function<void(const QString &serviceText)> failed;
};

// One player with its audio output.
class MediaDevice {
public:
    // Stops and deletes the player; no event is reported afterwards.
    virtual ~MediaDevice() = default;

    virtual void setSource(const QString &path) = 0;
    // Null sends the video nowhere.
    virtual void setVideoOutput(VideoFrames *output) = 0;

    // NotOpen until the file has loaded, and for a file that cannot be.
    virtual PlayerMode mode() const = 0;
    // The playback state alone, whatever the file's status.
    virtual bool isPaused() const = 0;
    virtual bool atEndOfMedia() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool hasVideo() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops where it stands: Play goes on from there.
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
};

class MediaService {
public:
    // A device whose player is a child of `owner`, its video going to
    // `output`.
    virtual std::unique_ptr<MediaDevice> makeDevice(QObject *owner, VideoFrames *output, DeviceEvents events) = 0;
    // A video output whose sink is a child of `owner`; `arrived` runs on the
    // owner's thread once each frame is held.
    virtual std::unique_ptr<VideoFrames> makeVideoOutput(QObject *owner, std::function<void()> arrived) = 0;

protected:
    ~MediaService() = default;
};

// The module's service, loaded on the first call and kept for the run.
// Throws PlatformError naming the module and the loader's reason when it
// cannot be loaded.
MediaService &mediaService();

// The module's one entry, a C function of this name: the service it offers.
using MediaServiceEntry = MediaService *();
inline constexpr const char *MediaServiceEntryName = "quillvaneMediaService";
