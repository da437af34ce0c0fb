/*
 * Opens both ends of a run and turns error codes into RunFailure exceptions that name the failed
 * step. The source has to be open first, because its status goes into the replacement so that a
 * target that is the same file is noticed. Output then goes to the target's fd(), and commit()
 * puts it in place.
 */
#include "RunFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

using Step = RunFailure::Step;

SourceFile::SourceFile(const std::string &name)
{
    FolderEntry where;
    OpenedSource opened;
    int error = where.open(name);
    if (error == 0)
        error = OpenSource(where, {.followLink = true, .streamsToo = false}, opened);
    if (error != 0)
        throw RunFailure{Step::OpenSource, error};
    fd_ = opened.fd;
    status_ = opened.file;
}

// Runs only after a constructor that finished, so fd_ has been set by then.
SourceFile::~SourceFile() { ::close(fd_); }

std::optional<std::uint64_t> SourceFile::size() const
{
    if (status_.st_size > 0)
        return static_cast<std::uint64_t>(status_.st_size);
    return std::nullopt;
}

TargetFile::TargetFile(const std::string &name, const SourceFile &source)
{
    FolderEntry where;
    int error = where.open(name);
    if (error == 0)
        error = replacement_.begin(std::move(where), {.followLinks = true,
                                                      .overwrite = true,
                                                      .writableOnly = true,
                                                      .inPlaceWhenNeeded = true,
                                                      .source = &source.status()});
    // Tested before the general check, which would otherwise report this code as a CreateTarget
    // failure.
    if (error == SameAsSource)
        throw RunFailure{Step::SameFile, 0};
    if (error != 0)
        throw RunFailure{Step::CreateTarget, error};
}

void TargetFile::startWriteBack() const
{
    // Only a hint: where the system cannot, the sync at the end does it all.
    ::sync_file_range(fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TargetFile::commit()
{
    if (const int error = replacement_.commit(); error != 0)
        throw RunFailure{Step::Write, error};
}
