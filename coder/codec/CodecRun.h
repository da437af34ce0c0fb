// One codec run over two open descriptors: the streams, the run, the flush and
// the status, in one call. A convenience for the drivers (the Coding page, qvk);
// the codec itself stays as Lzss.h describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ByteStream.h"

enum class CodecDirection { Encode, Decode };

struct CodecRunStatus {
    int readError = 0;   // errno of a failed read of the source (0: none); the run took it as the end
    int writeError = 0;  // errno of a failed write of the target (0: none); later bytes were dropped
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    bool cutShort = false; // decoding: the source was cut short (LastDecodeWasCutShort)
    bool ok() const { return readError == 0 && writeError == 0; }
};

// Wraps `sourceFd` and `targetFd` (neither is closed) in block-buffered streams
// of the given block sizes, points SourceStream/TargetStream at them, runs
// EncodeStream or DecodeStream, flushes the target and puts both globals back
// to nullptr. `progress`, if set, gets the source bytes read so far after each
// block. The encoder's diagnostics go wherever SetDiagnostics() said.
CodecRunStatus RunCodec(CodecDirection direction, int sourceFd, int targetFd,
                        std::function<void(std::uint64_t bytesRead)> progress = {},
                        std::size_t sourceBlock = InputByteStream::DefaultBlockSize,
                        std::size_t targetBlock = OutputByteStream::DefaultBlockSize);
