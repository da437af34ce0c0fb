// Block-buffered byte streams over POSIX file descriptors, for the LZSS codec.
//
// The codec sees one byte at a time (get()/put()); underneath, the streams move
// whole blocks with read(2)/write(2). They never open, close or name a file:
// the caller owns the descriptor, and closes it after the run.
//
// Failures are kept, not thrown: a read error ends the input as the end of file
// would (the codec cannot tell them apart, by design), a write error
// drops every later byte; afterwards failed() and error() tell the caller what
// happened, so the driver (the Coding page, qvk) decides what to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// get()'s value at the end of the input (or after a read error).
inline constexpr int EndOfStream = -1;

class InputByteStream {
public:
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;

    // Reads `fd` (not owned) in blocks of `blockSize` bytes (at least 1).
    explicit InputByteStream(int fd, std::size_t blockSize = DefaultBlockSize);
    ~InputByteStream();
    InputByteStream(const InputByteStream &) = delete;
    InputByteStream &operator=(const InputByteStream &) = delete;

    // The next byte, 0..255, or EndOfStream once the input has ended or a read
    // failed; after that, every further call gives EndOfStream again without
    // touching the descriptor.
    int get()
    {
        if (next_ != end_)
            return *next_++;
        return refill();
    }

    // True once a read(2) failed (EINTR is retried); error() is its errno.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    // Bytes read from the descriptor so far (the progress bar's figure).
    std::uint64_t bytesRead() const { return total_; }
    // True once the input has ended (end of file or a failed read).
    bool ended() const { return ended_ && next_ == end_; }

    // Called with bytesRead() after each block refill that brought data, never
    // once per byte. An empty function (the default) is not called.
    void setProgress(std::function<void(std::uint64_t bytesRead)> progress);

    // Bulk access for the codec's fast paths: the bytes already buffered and
    // not yet consumed, without reading the descriptor.
    const std::uint8_t *buffered() const { return next_; }
    std::size_t bufferedSize() const { return static_cast<std::size_t>(end_ - next_); }
    void consume(std::size_t n) { next_ += n; }
    // Reads the next block if nothing is buffered; false at the end of input.
    bool fill();

private:
    int refill();

    int fd_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint8_t *next_;
    const std::uint8_t *end_;
    std::uint64_t total_ = 0;
    bool ended_ = false;
    int error_ = 0;
    std::function<void(std::uint64_t)> progress_;
};

class OutputByteStream {
public:
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;

    // Writes `fd` (not owned) in blocks of `blockSize` bytes (at least 1).
    explicit OutputByteStream(int fd, std::size_t blockSize = DefaultBlockSize);
    // Writes out what is still buffered (as flush(), result ignored).
    ~OutputByteStream();
    OutputByteStream(const OutputByteStream &) = delete;
    OutputByteStream &operator=(const OutputByteStream &) = delete;

    // Hands one byte to the stream. Never reports anything: after a failed
    // write the bytes are dropped, and failed() says so.
    void put(std::uint8_t byte)
    {
        if (next_ == end_)
            drain();
        *next_++ = byte;
    }
    // Hands `size` bytes to the stream (as `size` put() calls would).
    void write(const std::uint8_t *data, std::size_t size);

    // Writes out everything buffered (retrying short writes and EINTR, waiting
    // on EAGAIN); false if any write so far has failed.
    bool flush();

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    // Bytes handed to the stream so far, and bytes the descriptor accepted.
    std::uint64_t bytesHanded() const { return handed_ + static_cast<std::uint64_t>(next_ - buffer_.get()); }
    std::uint64_t bytesWritten() const { return written_; }

private:
    void drain();
    void writeOut(const std::uint8_t *data, std::size_t size);

    int fd_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t *next_;
    std::uint8_t *end_;
    std::uint64_t handed_ = 0;  // bytes moved out of the buffer so far
    std::uint64_t written_ = 0;
    int error_ = 0;
};
