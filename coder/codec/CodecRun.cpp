/*
 * Runs one encode or decode by lending two local streams to the codec through its global pointers,
 * so two runs must not overlap.
 */
#include "CodecRun.h"

#include "ByteStream.h"
#include "Lzss.h"

CodecRunStatus RunCodec(CodecDirection direction, int sourceFd, int targetFd,
                        std::function<void(std::uint64_t)> progress, std::size_t sourceBlock,
                        std::size_t targetBlock)
{
    InputByteStream source(sourceFd, sourceBlock);
    OutputByteStream target(targetFd, targetBlock);
    source.setProgress(std::move(progress));
    SourceStream = &source;
    TargetStream = &target;
    if (direction == CodecDirection::Encode)
        EncodeStream();
    else
        DecodeStream();
    // The last partial block may still be buffered; the error and byte count read below must
    // include it.
    target.flush();
    SourceStream = nullptr;
    TargetStream = nullptr;

    CodecRunStatus status;
    status.readError = source.error();
    status.writeError = target.error();
    status.bytesRead = source.bytesRead();
    status.bytesWritten = target.bytesWritten();
    // An encode leaves an earlier decode's flag in place, hence the direction test.
    status.cutShort = direction == CodecDirection::Decode && LastDecodeWasCutShort();
    return status;
}
