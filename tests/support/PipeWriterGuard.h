#pragma once
// For a test of code that must not wait at a named pipe: if the code opens the
// pipe for reading and waits for a writer, this comes along as the writer
// after 20 s (and again, for as long as the test lasts), so that the test ends
// and can say so instead of hanging.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class PipeWriterGuard {
public:
    explicit PipeWriterGuard(std::string pipe) : pipe_(std::move(pipe)), writer_([this] { watch(); }) {}
    ~PipeWriterGuard() { stop(); }

    // The code under test is through; from now on nobody waits.
    void stop()
    {
        done_ = true;
        if (writer_.joinable())
            writer_.join();
    }

    // Whether the code under test had to be let go.
    bool neededWriter() const { return neededWriter_; }

private:
    void watch()
    {
        for (int i = 0; i < 200 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        neededWriter_ = !done_;
        while (!done_) {
            if (const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::string pipe_;
    std::atomic<bool> done_{false};
    std::atomic<bool> neededWriter_{false};
    std::thread writer_;
};
