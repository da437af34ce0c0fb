// The LZSS codec (see Lzss.h).
//
// The algorithm is followed step for step: the same trees, the same tie rule,
// the same state left behind. What is changed is only how fast each step runs:
//  - the streams are read and written in blocks (ByteStream), the codec still
//    taking one byte at a time;
//  - the tree walks compare eight bytes at a time and choose without branches
//    (MatchTrees.h);
//  - while a coding step refills the ring, two insertions into different trees
//    walk down side by side where that gives the same trees (advanceTwo);
//  - past the first few kilobytes of a long source, worker threads share the
//    trees out where that pays, again when the byte mix changes, and the
//    calling thread goes on alone where they cannot keep up (ParallelEncoder.h);
//  - the decoder restores into a linear window whose last 4,096 bytes are the
//    ring, copies references in blocks when they do not overlap themselves, and
//    writes the ring back when it ends, so the state it leaves is the algorithm's.
#include "Lzss.h"

#include <cstring>
#include <utility>

#include "EncoderCore.h"
#include "ParallelEncoder.h"

InputByteStream *SourceStream = nullptr;
OutputByteStream *TargetStream = nullptr;

namespace lzss {

std::uint8_t RingBuffer[RingSize + MaxMatch - 1];
MatchTrees<RingSize> Trees{{}, {}, RingBuffer};
std::int32_t MatchPosition;
std::int32_t MatchLength;
std::uint64_t InputCount;
std::uint64_t OutputCount;
std::uint64_t ProgressThreshold;

} // namespace lzss

using namespace lzss;

namespace {

bool DiagnosticsChosen = false;
std::FILE *DiagnosticsFile = nullptr;
int EncoderWorkersChosen = -1;
std::uint64_t ParallelStartChosen = DefaultParallelStart;
EncoderPace PaceChosen;
bool ResharingChosen = true;
EncoderRunInfo LastRun;
bool LastDecodeCutShort = false;
std::uint64_t InputCountStart = 0;
std::uint64_t OutputCountStart = 0;

using RingTrees = MatchTrees<RingSize>;
constexpr std::uint32_t NoRingNode = RingTrees::None;

// The match an insertion found becomes the codec's (an empty tree leaves
// MatchPosition as it was).
QV_INLINE void takeMatch(std::uint32_t best)
{
    MatchLength = static_cast<std::int32_t>(best >> 16);
    if (MatchLength != 0)
        MatchPosition = static_cast<std::int32_t>(best & 0xFFFF);
}

QV_INLINE void insertString(std::uint32_t r) { takeMatch(Trees.insert(r)); }

// insertString(a) and then insertString(b), for a and b in different trees:
// neither walk reads the other's tree, so they go down together. `scratch`,
// if not negative, is what a removal made between the two would have left in
// the scratch entry.
QV_INLINE void insertTwoStrings(std::uint32_t a, std::uint32_t b, int scratch)
{
    Walk wa, wb;
    const bool doneA = Trees.beginWalk(wa, a);
    const bool doneB = Trees.beginWalk(wb, b);
    Trees.walkTwo(wa, wb, doneA, doneB);
    Trees.finishWalk(wa);
    takeMatch(wa.best);
    if (scratch >= 0)
        Trees.parent[NoRingNode] = static_cast<std::uint16_t>(scratch);
    Trees.finishWalk(wb);
    takeMatch(wb.best);
}

} // namespace

void SetDiagnostics(std::FILE *out)
{
    DiagnosticsChosen = true;
    DiagnosticsFile = out;
}

std::FILE *Diagnostics() { return DiagnosticsChosen ? DiagnosticsFile : stdout; }

void SetEncoderWorkers(int workers, std::uint64_t startAfter)
{
    EncoderWorkersChosen = workers;
    ParallelStartChosen = startAfter < MinParallelStart ? MinParallelStart : startAfter;
}

EncoderRunInfo LastEncoderRun() { return LastRun; }

bool LastDecodeWasCutShort() { return LastDecodeCutShort; }

void SetEncoderPace(const EncoderPace &pace) { PaceChosen = pace; }

void SetEncoderResharing(bool on) { ResharingChosen = on; }

void SetEncoderCountStart(std::uint64_t inputBytes, std::uint64_t outputBytes)
{
    InputCountStart = inputBytes;
    OutputCountStart = outputBytes;
}

void ResetMatchTrees() { Trees.clear(); }

void InsertString(int r) { insertString(static_cast<std::uint32_t>(r)); }

void RemoveString(int p) { Trees.remove(static_cast<std::uint32_t>(p)); }

CodecState GetCodecState()
{
    CodecState state;
    std::memcpy(state.RingBuffer, RingBuffer, sizeof RingBuffer);
    for (int i = 0; i <= RingSize; ++i) {
        state.LeftChild[i] = Trees.children[i][RingTrees::Left];
        state.ParentNode[i] = Trees.parent[i];
    }
    for (int i = 0; i < RingSize + 257; ++i)
        state.RightChild[i] = Trees.children[i][RingTrees::Right];
    state.MatchPosition = MatchPosition;
    state.MatchLength = MatchLength;
    state.InputCount = InputCount;
    state.OutputCount = OutputCount;
    state.ProgressThreshold = ProgressThreshold;
    return state;
}

void SetCodecState(const CodecState &state)
{
    // Tree entries are positions, NoNode or root entries (0..4352); anything
    // else could only come from a caller's mistake and is clamped to NoNode.
    auto entry = [](std::int32_t v) {
        return static_cast<std::uint16_t>(v >= 0 && v < RingSize + 257 ? v : NoNode);
    };
    std::memcpy(RingBuffer, state.RingBuffer, sizeof RingBuffer);
    for (int i = 0; i <= RingSize; ++i) {
        Trees.children[i][RingTrees::Left] = entry(state.LeftChild[i]);
        Trees.parent[i] = entry(state.ParentNode[i]);
    }
    for (int i = RingSize + 1; i < RingSize + 257; ++i)
        Trees.children[i][RingTrees::Left] = 0;
    for (int i = 0; i < RingSize + 257; ++i)
        Trees.children[i][RingTrees::Right] = entry(state.RightChild[i]);
    MatchPosition = state.MatchPosition;
    MatchLength = state.MatchLength;
    InputCount = state.InputCount;
    OutputCount = state.OutputCount;
    ProgressThreshold = state.ProgressThreshold;
}

void ResetCodecState()
{
    // As SetCodecState(CodecState{}), without its loops: all zero, and a zero
    // ring gives zero keys.
    std::memset(RingBuffer, 0, sizeof RingBuffer);
    std::memset(Trees.children, 0, sizeof Trees.children);
    std::memset(Trees.parent, 0, sizeof Trees.parent);
    MatchPosition = MatchLength = 0;
    InputCount = OutputCount = ProgressThreshold = 0;
}

namespace {

// A source byte into the ring, and into the copy behind it for positions 0..16.
QV_INLINE void storeByte(std::uint32_t position, std::uint8_t c)
{
    RingBuffer[position] = c;
    if (position < MaxMatch - 1)
        RingBuffer[position + RingSize] = c;
}

// Two turns of the encoder's refill loop with the source bytes c0 and c1: with
// s0 = ReplacePosition and a, b the next two code positions,
//     remove(s0) store(s0) insert(a) remove(s1) store(s1) insert(b).
// When a and b start with different bytes and s1 is not in a's tree, the
// middle moves change nothing for insert(a), and it is done as
//     remove(s0) store(s0) remove(s1) store(s1) [insert(a) with insert(b)]:
//  - remove(s1) touches only s1's tree;
//  - store(s1) changes no string that insert(a) reads: a's key ends at s0,
//    and the strings that contain s1 (positions b..s1) are in no tree;
//  - a and b go into different trees, so their walks do not meet.
// The scratch entry is left as the first order leaves it.
QV_INLINE void advanceTwo(std::uint32_t s0, std::uint32_t codePosition, std::uint8_t c0, std::uint8_t c1)
{
    const std::uint32_t s1 = (s0 + 1) & RingMask;
    const std::uint32_t a = (codePosition + 1) & RingMask;
    const std::uint32_t b = (codePosition + 2) & RingMask;
    Trees.remove(s0);
    storeByte(s0, c0);
    const std::uint8_t treeA = RingBuffer[a];
    if (treeA != RingBuffer[b] && (!Trees.contains(s1) || RingBuffer[s1] != treeA)) {
        constexpr std::uint16_t Unwritten = 0xFFFF; // no tree entry has this value
        const std::uint16_t scratch = Trees.parent[NoRingNode];
        Trees.parent[NoRingNode] = Unwritten;
        Trees.remove(s1);
        const std::uint16_t byRemoval = Trees.parent[NoRingNode];
        Trees.parent[NoRingNode] = scratch;
        storeByte(s1, c1);
        insertTwoStrings(a, b, byRemoval == Unwritten ? -1 : byRemoval);
    } else {
        insertString(a);
        Trees.remove(s1);
        storeByte(s1, c1);
        insertString(b);
    }
}

} // namespace

void EncodeStream()
{
    InputByteStream &source = *SourceStream;
    CodedGroups groups(*TargetStream);
    std::FILE *const diagnostics = Diagnostics();

    LastRun = {};
    ResetMatchTrees();
    const std::uint64_t inputStart = std::exchange(InputCountStart, 0);
    OutputCount = std::exchange(OutputCountStart, 0);
    ProgressThreshold = inputStart;
    int replacePosition = 0;
    int codePosition = StartPosition;

    std::memset(RingBuffer, FillByte, StartPosition);
    int lookahead = 0;
    while (lookahead < MaxMatch) {
        const int c = source.get();
        if (c == EndOfStream)
            break;
        RingBuffer[codePosition + lookahead] = static_cast<std::uint8_t>(c);
        ++lookahead;
    }
    InputCount = inputStart + static_cast<std::uint64_t>(lookahead);
    if (lookahead == 0)
        return;

    for (int i = 1; i <= MaxMatch; ++i)
        insertString(static_cast<std::uint32_t>(codePosition - i));
    insertString(static_cast<std::uint32_t>(codePosition));

    SharingPlan plan(EncoderWorkersChosen, ParallelStartChosen, PaceChosen, ResharingChosen,
                     InputCount - inputStart);
    do {
        if (lookahead == MaxMatch && plan.shareNow(InputCount - inputStart)) {
            // With workers, to the end of the run or to a coding step from
            // which the calling thread goes on alone.
            if (EncodeWithWorkers(source, groups, diagnostics, plan, InputCount - inputStart))
                break;
            const std::uint64_t step = InputCount - inputStart;
            codePosition = static_cast<int>((StartPosition - MaxMatch + step) & RingMask);
            replacePosition = static_cast<int>((step - MaxMatch) & RingMask);
        }
        int length = groups.codeStep(lookahead, RingBuffer[codePosition]);

        int read = 0;
        // Two bytes at a time while both are buffered: see advanceTwo.
        while (length - read >= 2 && source.bufferedSize() >= 2) {
            const std::uint8_t *bytes = source.buffered();
            advanceTwo(static_cast<std::uint32_t>(replacePosition), static_cast<std::uint32_t>(codePosition),
                       bytes[0], bytes[1]);
            source.consume(2);
            replacePosition = (replacePosition + 2) & RingMask;
            codePosition = (codePosition + 2) & RingMask;
            read += 2;
        }
        for (; read < length; ++read) {
            const int c = source.get();
            if (c == EndOfStream)
                break;
            Trees.remove(static_cast<std::uint32_t>(replacePosition));
            storeByte(static_cast<std::uint32_t>(replacePosition), static_cast<std::uint8_t>(c));
            replacePosition = (replacePosition + 1) & RingMask;
            codePosition = (codePosition + 1) & RingMask;
            insertString(static_cast<std::uint32_t>(codePosition));
        }
        InputCount += static_cast<std::uint64_t>(read);
        reportProgress(diagnostics);
        for (; read < length; ++read) {
            Trees.remove(static_cast<std::uint32_t>(replacePosition));
            replacePosition = (replacePosition + 1) & RingMask;
            codePosition = (codePosition + 1) & RingMask;
            if (--lookahead != 0)
                insertString(static_cast<std::uint32_t>(codePosition));
        }
    } while (lookahead > 0);

    LastRun = plan.info();
    groups.finish();
    if (diagnostics) {
        std::fprintf(diagnostics, "In : %lld bytes\n", static_cast<long long>(InputCount));
        std::fprintf(diagnostics, "Out: %lld bytes\n", static_cast<long long>(OutputCount));
        std::fprintf(diagnostics, "Out/In: %.3f\n",
                     static_cast<double>(OutputCount) / static_cast<double>(InputCount));
        std::fflush(diagnostics);
    }
}

namespace {

// The decoder restores into a linear window: the 4,096 bytes before the write
// pointer are always the ring, in ring order ending at CodePosition - 1, so a
// reference to ring position P starts d = (CodePosition - P) mod 4096 bytes
// back, d taken in 1..4096 (d = 4096 is the position about to be written, whose
// old byte is read first). Whole chunks go to the target; the ring is written
// back into RingBuffer when the run ends.
constexpr std::size_t WindowHistory = RingSize;
constexpr std::size_t WindowChunk = 128 * 1024;
constexpr std::size_t WindowSlack = 8 * MaxMatch + 32; // one whole group, plus over-copy
std::uint8_t Window[WindowHistory + WindowChunk + WindowSlack];
constexpr int GroupMax = 17; // flags byte and eight two-byte references

QV_INLINE std::uint8_t *copyReference(std::uint8_t *w, int codePosition, int position, int length)
{
    int distance = (codePosition - position) & RingMask;
    if (distance == 0)
        distance = RingSize;
    const std::uint8_t *from = w - distance;
    if (distance >= 16) {
        // No overlap within 16 bytes; bytes written beyond the reference's
        // length land ahead of the write pointer and are overwritten later.
        std::memcpy(w, from, 16);
        if (length > 16) {
            w[16] = from[16];
            w[17] = from[17];
        }
    } else if (distance == 1) {
        std::memset(w, *from, static_cast<std::size_t>(length));
    } else {
        for (int k = 0; k < length; ++k) // each byte may repeat one just written
            w[k] = from[k];
    }
    return w + length;
}

} // namespace

void DecodeStream()
{
    InputByteStream &source = *SourceStream;
    OutputByteStream &target = *TargetStream;

    std::memset(RingBuffer, FillByte, StartPosition);
    int codePosition = StartPosition;
    std::uint8_t *const begin = Window + WindowHistory;
    for (int k = 1; k <= RingSize; ++k)
        begin[-k] = RingBuffer[(codePosition - k) & RingMask];
    std::uint8_t *w = begin;
    std::uint8_t *const flushLimit = begin + WindowChunk;
    LastDecodeCutShort = false;

    for (;;) {
        if (w >= flushLimit) {
            target.write(begin, static_cast<std::size_t>(w - begin));
            std::memmove(Window, w - WindowHistory, WindowHistory);
            w = begin;
        }
        if (source.bufferedSize() >= GroupMax) {
            // A whole group is buffered: no end-of-file checks inside it.
            const std::uint8_t *in = source.buffered();
            const std::uint8_t *const groupStart = in;
            unsigned flags = *in++;
            for (int item = 0; item < 8; ++item, flags >>= 1) {
                if (flags & 1) {
                    *w++ = *in++;
                    codePosition = (codePosition + 1) & RingMask;
                } else {
                    const int b1 = in[0];
                    const int b2 = in[1];
                    in += 2;
                    const int length = (b2 & 0x0F) + MatchThreshold + 1;
                    w = copyReference(w, codePosition, b1 | ((b2 & 0xF0) << 4), length);
                    codePosition = (codePosition + length) & RingMask;
                }
            }
            source.consume(static_cast<std::size_t>(in - groupStart));
            continue;
        }
        // Near the end of a block or of the file: byte by byte, stopping at the
        // first missing byte (a reference without its second byte restores nothing).
        int c = source.get();
        if (c == EndOfStream)
            break;
        unsigned flags = static_cast<unsigned>(c);
        bool ended = false;
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                if ((c = source.get()) == EndOfStream) {
                    // A group is never written without an item: a flags byte
                    // with nothing after it was cut off.
                    LastDecodeCutShort = item == 0;
                    ended = true;
                    break;
                }
                *w++ = static_cast<std::uint8_t>(c);
                codePosition = (codePosition + 1) & RingMask;
            } else {
                const int b1 = source.get();
                if (b1 == EndOfStream) {
                    LastDecodeCutShort = item == 0;
                    ended = true;
                    break;
                }
                const int b2 = source.get();
                if (b2 == EndOfStream) {
                    LastDecodeCutShort = true;
                    ended = true;
                    break;
                }
                const int length = (b2 & 0x0F) + MatchThreshold + 1;
                w = copyReference(w, codePosition, b1 | ((b2 & 0xF0) << 4), length);
                codePosition = (codePosition + length) & RingMask;
            }
        }
        if (ended)
            break;
    }
    if (w != begin)
        target.write(begin, static_cast<std::size_t>(w - begin));
    // Leave the ring as the byte-at-a-time decoder would: positions 0..4095 hold
    // the last 4,096 bytes (history included); 4096..4112 are never touched.
    for (int k = 1; k <= RingSize; ++k)
        RingBuffer[(codePosition - k) & RingMask] = w[-k];
}
