#pragma once
// Drives the built qvk binary over real files in a fresh temporary folder, and
// gives what the codec run in-process makes of the same bytes.

#include "CodecRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// A finished qvk process: its exit code (128 + the signal if one killed it) and
// what it wrote on its standard output and error.
struct QvkResult {
    int status = -1;
    std::string out;
    std::string err;
};

// How the child's standard descriptors are set up. An fd of -1 means the
// default: standard input from `input`, outputs captured. ClosedFd closes it.
struct QvkStreams {
    static constexpr int ClosedFd = -2;
    std::string input;
    int in = -1;
    int out = -1;
    int err = -1;
    rlim_t fileSizeLimit = RLIM_INFINITY; // RLIMIT_FSIZE, with SIGXFSZ ignored
};

class QvkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder every run works in (its current folder).
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    void writeFile(const std::string &name, const std::string &bytes) const;
    std::string readFile(const std::string &name) const;
    // Every entry below dir() (folders end in '/'), with the files' contents.
    std::map<std::string, std::string> listing() const;

    // Runs qvk with `args` and waits for it.
    QvkResult run(const std::vector<std::string> &args, const QvkStreams &streams = {}) const;
    // Starts qvk with `args`, for a test that acts while it runs.
    pid_t start(const std::vector<std::string> &args, const QvkStreams &streams) const;

private:
    std::string dir_;
    std::string captureDir_;
    mutable int runs_ = 0;
};

// The codec run in-process over `input`, from the program-start state unless
// `carryOver` (then from whatever the runs before left). `diagnostics`, if
// given, receives the encoder's progress and summary lines.
std::string CodecBytes(CodecDirection direction, const std::string &input, bool carryOver = false,
                       std::string *diagnostics = nullptr);
inline std::string Coded(const std::string &input) { return CodecBytes(CodecDirection::Encode, input); }

// Reproducible bytes of a few kinds, for round trips.
std::string TextBytes(std::size_t size);
std::string RandomBytes(std::size_t size, unsigned seed = 1);

// Waits for `pid`; gives its exit code, or 128 + the signal that ended it.
int WaitStatus(pid_t pid);
