#include "InPlaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

int rewriteInPlace(int fd, off_t size, const BlockSource &source)
{
    struct stat old;
    if (::fstat(fd, &old) != 0)
        return errno;
    if (size > old.st_size) {
        if (const int error = ::posix_fallocate(fd, old.st_size, size - old.st_size); error != 0) {
            // It may have grown the file before it ran out of room.
            [[maybe_unused]] const int undone = ::ftruncate(fd, old.st_size);
            return error;
        }
    }
    std::vector<char> block(1 << 16);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = source(block.data(), block.size(), offset);
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(fd, block.data() + done, static_cast<std::size_t>(got - done), offset + done);
            if (put == 0 || (put < 0 && errno != EINTR))
                return put == 0 ? EIO : errno;
            done += put > 0 ? put : 0;
        }
        offset += got;
    }
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}
