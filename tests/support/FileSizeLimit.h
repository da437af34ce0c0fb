#pragma once
// A full disk, as root may cause it in any test: while a FileSizeLimit lives,
// no file of the process grows past the given size. SIGXFSZ is ignored too, so
// a write past the limit fails with EFBIG instead of ending the process, unless
// the test leaves the signal alone to show that the program ignores it itself.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    enum class Signal { Ignored, LeftAsItIs };

    explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::Ignored) : signal_(signal)
    {
        if (signal_ == Signal::Ignored)
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit()
    {
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &old_), 0);
        if (signal_ == Signal::Ignored)
            std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    Signal signal_;
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
