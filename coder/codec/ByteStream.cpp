// Block-buffered byte streams over POSIX descriptors (see ByteStream.h).
#include "ByteStream.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

InputByteStream::InputByteStream(int fd, std::size_t blockSize)
    : fd_(fd), capacity_(std::max<std::size_t>(blockSize, 1)), buffer_(new std::uint8_t[capacity_]),
      next_(buffer_.get()), end_(buffer_.get())
{
}

InputByteStream::~InputByteStream() = default;

void InputByteStream::setProgress(std::function<void(std::uint64_t)> progress) { progress_ = std::move(progress); }

bool InputByteStream::fill()
{
    if (next_ != end_)
        return true;
    if (ended_)
        return false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.get(), capacity_);
        if (n > 0) {
            next_ = buffer_.get();
            end_ = next_ + n;
            total_ += static_cast<std::uint64_t>(n);
            if (progress_)
                progress_(total_);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor (a shared terminal or pipe): wait for it
            // rather than taking "nothing yet" for the end of the input.
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (n < 0)
            error_ = errno != 0 ? errno : EIO;
        // The end of the input, or a failure that looks like it: sticky, so the
        // descriptor is never read again (a terminal's second ^D is not needed).
        ended_ = true;
        next_ = end_ = buffer_.get();
        return false;
    }
}

int InputByteStream::refill() { return fill() ? *next_++ : EndOfStream; }

OutputByteStream::OutputByteStream(int fd, std::size_t blockSize)
    : fd_(fd), capacity_(std::max<std::size_t>(blockSize, 1)), buffer_(new std::uint8_t[capacity_]),
      next_(buffer_.get()), end_(buffer_.get() + capacity_)
{
}

OutputByteStream::~OutputByteStream() { flush(); }

void OutputByteStream::writeOut(const std::uint8_t *data, std::size_t size)
{
    // After a failure the bytes are dropped: the codec goes on to the end of its
    // input as the format's runs always do, and the driver reads failed() afterwards.
    while (size > 0 && error_ == 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            written_ += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd_, POLLOUT, 0};
            if (::poll(&pfd, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        error_ = (n < 0 && errno != 0) ? errno : EIO;
    }
}

void OutputByteStream::drain()
{
    std::size_t size = static_cast<std::size_t>(next_ - buffer_.get());
    handed_ += size;
    writeOut(buffer_.get(), size);
    next_ = buffer_.get();
}

void OutputByteStream::write(const std::uint8_t *data, std::size_t size)
{
    std::size_t room = static_cast<std::size_t>(end_ - next_);
    if (size <= room) {
        std::memcpy(next_, data, size);
        next_ += size;
        return;
    }
    std::memcpy(next_, data, room);
    next_ += room;
    data += room;
    size -= room;
    drain();
    if (size >= capacity_) {
        // Large pieces go straight to the descriptor.
        handed_ += size;
        writeOut(data, size);
        return;
    }
    std::memcpy(next_, data, size);
    next_ += size;
}

bool OutputByteStream::flush()
{
    if (next_ != buffer_.get())
        drain();
    return error_ == 0;
}
