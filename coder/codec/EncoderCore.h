// The codec's process-wide state in the shapes its fast paths like, and the
// pieces of the encoder that its single-threaded and parallel loops share.
// Internal to the codec; Lzss.h is the interface.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ByteStream.h"
#include "Lzss.h"
#include "MatchTrees.h"

namespace lzss {

inline constexpr int RingMask = RingSize - 1;

// The ring and the copy of positions 0..16 behind it; the trees over ring
// positions. The ring, the children and the parents take about 30 KB
// together, so they fit a 32 KB first-level data cache, where a tree walk's
// loads are quickest.
extern std::uint8_t RingBuffer[RingSize + MaxMatch - 1];
extern MatchTrees<RingSize> Trees;
extern std::int32_t MatchPosition;
extern std::int32_t MatchLength;
// 64 bits: sources of 4 GiB and more are counted right.
extern std::uint64_t InputCount;
extern std::uint64_t OutputCount;
extern std::uint64_t ProgressThreshold;

// The coded file's groups as the encoder builds them: a flags byte, then up
// to eight literals or two-byte references.
class CodedGroups {
public:
    explicit CodedGroups(OutputByteStream &target) : target_(target) {}

    // One coding step at a code position holding `codeByte`, with at most
    // `lookahead` bytes left: a literal, or a reference to the last match cut
    // to the lookahead. MatchLength becomes the step's length, which is returned.
    int codeStep(int lookahead, std::uint8_t codeByte)
    {
        int length = MatchLength;
        if (length > lookahead)
            length = lookahead;
        if (length <= MatchThreshold) {
            length = 1;
            group_[0] |= static_cast<std::uint8_t>(mask_);
            group_[size_++] = codeByte;
        } else {
            group_[size_++] = static_cast<std::uint8_t>(MatchPosition);
            group_[size_++] =
                static_cast<std::uint8_t>(((MatchPosition >> 4) & 0xF0) | (length - (MatchThreshold + 1)));
        }
        MatchLength = length;
        mask_ = (mask_ << 1) & 0xFF;
        if (mask_ == 0) {
            writeGroup();
            group_[0] = 0;
            size_ = 1;
            mask_ = 1;
        }
        return length;
    }

    // Writes the last group, if it holds anything.
    void finish()
    {
        if (size_ > 1)
            writeGroup();
    }

private:
    void writeGroup()
    {
        target_.write(group_, static_cast<std::size_t>(size_));
        OutputCount += static_cast<std::uint64_t>(size_);
    }

    OutputByteStream &target_;
    std::uint8_t group_[17] = {};
    int size_ = 1;
    unsigned mask_ = 1;
};

// The progress line, at most once per coding step, once InputCount has grown
// past the next kilobyte mark.
inline void reportProgress(std::FILE *diagnostics)
{
    if (InputCount > ProgressThreshold) {
        if (diagnostics)
            std::fprintf(diagnostics, "%12lld\r", static_cast<long long>(InputCount));
        ProgressThreshold += 1024;
    }
}

} // namespace lzss
