#pragma once
// Rewriting a file in place, where its folder takes no new file to rename over
// it. The room for the new bytes is taken before the first old byte is
// overwritten, and given back when it is not there, so a full disk (or the
// file size limit) leaves the old file as it was.
//
// Plain POSIX; the caller opens and closes the file.

#include <sys/types.h>

#include <cstddef>
#include <functional>

// Fills `block` with up to `size` of the new bytes from `offset` on and gives
// how many it put there, or -1 with errno set.
using BlockSource = std::function<ssize_t(char *block, std::size_t size, off_t offset)>;

// Rewrites the file open for writing as `fd` with the `size` bytes `source`
// gives, truncates it to them and syncs it. Gives 0, or the errno of the step
// that failed.
int rewriteInPlace(int fd, off_t size, const BlockSource &source);
