#pragma once
// The standard descriptors of a program that may be started with them closed,
// or with its output going into a pipe that nobody reads any more.

#include <array>
#include <cstdio>

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that no
// file opened later takes its number and gets the program's messages written
// into it. Tells which were closed.
std::array<bool, 3> OpenClosedStandardDescriptors();

// A stream onto `fd` (standard output or error) that never waits for its
// reader and never raises SIGPIPE: what the reader cannot take at once, or no
// reader is left to take, is dropped. For a program whose output is a side
// line, and which a full or broken pipe must not stop or end.
std::FILE *OpenUnwaitingStream(int fd);
