#pragma once
// An X server of our own (Xvfb) on whichever display number is free, for the
// tests and benchmarks that run the window where users see it. Plain POSIX.

#include <string>
#include <sys/types.h>

class PrivateXServer {
public:
    PrivateXServer() = default;
    // Stops the server.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts Xvfb with one screen of `screen` ("1280x1024x24") and waits
    // until it names its display; false when it does not come up within 20 s.
    // The server also goes when this process dies.
    bool start(const char *screen = "1280x1024x24");

    // ":N", empty before start().
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};
