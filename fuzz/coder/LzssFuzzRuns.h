// One run of the codec and one of the baseline transcription over bytes in
// memory, and the comparison of the states they leave, for the codec's fuzz
// targets. A divergence aborts, so libFuzzer keeps the input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BaselineLzss.h"
#include "ByteStream.h"
#include "CodecRun.h"
#include "Lzss.h"

namespace lzssfuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void diverged(const char *what)
{
    std::fprintf(stderr, "codec and baseline differ: %s\n", what);
    std::abort();
}

// The codec through its block-buffered streams over in-memory files.
inline Bytes codecRun(bool encode, const std::uint8_t *data, std::size_t size,
                      std::size_t block = InputByteStream::DefaultBlockSize)
{
    const int source = memfd_create("lzss-in", MFD_CLOEXEC);
    const int target = memfd_create("lzss-out", MFD_CLOEXEC);
    if (source < 0 || target < 0 || (size > 0 && ::write(source, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::lseek(source, 0, SEEK_SET);
    RunCodec(encode ? CodecDirection::Encode : CodecDirection::Decode, source, target, {}, block, block);
    Bytes result(static_cast<std::size_t>(::lseek(target, 0, SEEK_END)));
    if (!result.empty() && ::pread(target, result.data(), result.size(), 0) != static_cast<ssize_t>(result.size()))
        std::abort();
    ::close(source);
    ::close(target);
    return result;
}

// The baseline through stdio over memory streams.
inline Bytes baselineRun(bool encode, const std::uint8_t *data, std::size_t size)
{
    static const std::uint8_t nothing = 0;
    std::FILE *in = fmemopen(const_cast<std::uint8_t *>(size > 0 ? data : &nothing), size > 0 ? size : 1, "rb");
    char *buffer = nullptr;
    std::size_t length = 0;
    std::FILE *out = open_memstream(&buffer, &length);
    if (!in || !out)
        std::abort();
    if (size == 0)
        std::fgetc(in); // an empty source: use up the placeholder byte
    baseline::Run(encode, in, out, nullptr);
    std::fclose(in);
    std::fclose(out);
    Bytes result(buffer, buffer + length);
    std::free(buffer);
    return result;
}

// The two states, compared as whole arrays (one memcmp each keeps the
// fuzzer's comparison tracing out of a 50 KB loop).
inline void expectSameStates()
{
    static CodecState ours, theirs; // 50 KB each: not on the stack
    ours = GetCodecState();
    static_assert(sizeof theirs.LeftChild == sizeof baseline::LeftChild && sizeof theirs.RightChild == sizeof baseline::RightChild &&
                  sizeof theirs.ParentNode == sizeof baseline::ParentNode && sizeof theirs.RingBuffer == sizeof baseline::RingBuffer);
    std::memcpy(theirs.RingBuffer, baseline::RingBuffer, sizeof theirs.RingBuffer);
    std::memcpy(theirs.LeftChild, baseline::LeftChild, sizeof theirs.LeftChild);
    std::memcpy(theirs.RightChild, baseline::RightChild, sizeof theirs.RightChild);
    std::memcpy(theirs.ParentNode, baseline::ParentNode, sizeof theirs.ParentNode);
    if (std::memcmp(ours.RingBuffer, theirs.RingBuffer, sizeof ours.RingBuffer) != 0 ||
        std::memcmp(ours.LeftChild, theirs.LeftChild, sizeof ours.LeftChild) != 0 ||
        std::memcmp(ours.RightChild, theirs.RightChild, sizeof ours.RightChild) != 0 ||
        std::memcmp(ours.ParentNode, theirs.ParentNode, sizeof ours.ParentNode) != 0)
        diverged("ring or trees");
    if (ours.MatchPosition != baseline::MatchPosition || ours.MatchLength != baseline::MatchLength ||
        ours.InputCount != baseline::InputCount || ours.OutputCount != baseline::OutputCount ||
        ours.ProgressThreshold != baseline::ProgressThreshold)
        diverged("match or counters");
}

// Every input starts from the program-start state, so inputs are independent.
inline void resetStates()
{
    SetDiagnostics(nullptr);
    ResetCodecState();
    baseline::ResetState();
}

} // namespace lzssfuzz
