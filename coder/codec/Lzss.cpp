// The LZSS codec (see Lzss.h).
//
// The algorithm is followed step for step: the same trees, the same tie rule,
// the same state left behind. What is changed is only how fast each step runs:
//  - the streams are read and written in blocks (ByteStream), the codec still
//    taking one byte at a time;
//  - InsertString compares bytes 1..17 eight at a time as big-endian words: the
//    first differing word gives both the match length (its leading zero bits)
//    and the direction (unsigned word order is the order of the first differing
//    byte), and the next link is chosen without a branch;
//  - while a coding step refills the ring, two insertions into different trees
//    walk down side by side where that gives the same trees (advanceTwo);
//  - the decoder restores into a linear window whose last 4,096 bytes are the
//    ring, copies references in blocks when they do not overlap themselves, and
//    writes the ring back when it ends, so the state it leaves is the algorithm's.
#include "Lzss.h"

#include <cstring>

InputByteStream *SourceStream = nullptr;
OutputByteStream *TargetStream = nullptr;

namespace {

// The codec state, in the shapes the fast paths like (GetCodecState gives it
// back in the algorithm's): the children of a position side by side, 16-bit
// (positions, NoNode and the root entries all fit). The ring, the children and
// the parents take about 30 KB together, so they fit a 32 KB first-level data
// cache, where a tree walk's loads are quickest; the walk reads its keys
// straight from the ring.
std::uint8_t RingBuffer[RingSize + MaxMatch - 1];
std::uint16_t Children[RingSize + 257][2]; // [0] LeftChild, [1] RightChild; 4097 + c: root for byte c
std::uint16_t ParentNode[RingSize + 1];
std::int32_t MatchPosition;
std::int32_t MatchLength;
std::uint32_t InputCount;
std::uint32_t OutputCount;
std::uint32_t ProgressThreshold;

bool DiagnosticsChosen = false;
std::FILE *DiagnosticsFile = nullptr;

constexpr int RingMask = RingSize - 1;
constexpr int RootBase = RingSize + 1; // Children[RootBase + c][1] is the root for first byte c
constexpr int Left = 0;
constexpr int Right = 1;

#define QV_INLINE inline __attribute__((always_inline))

QV_INLINE std::uint64_t loadBigEndian64(const std::uint8_t *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The two choices of a tree step as conditional moves. Both are coin tosses
// on real data, where a mispredicted branch costs far more than the move, and
// compilers do not always see that on their own; the compare's flags serve
// the moves directly.

// key < node (unsigned) ? left : right.
QV_INLINE std::uint32_t selectBelow(std::uint64_t key, std::uint64_t node, std::uint32_t left, std::uint32_t right)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("cmpq %[node], %[key]\n\tcmovbl %[left], %[right]"
            : [right] "+r"(right)
            : [key] "r"(key), [node] "r"(node), [left] "r"(left)
            : "cc");
    return right;
#else
    return key < node ? left : right;
#endif
}

// A strictly longer match replaces the one held; `best` is length << 16 |
// position, so (length << 16) > best exactly when the length is greater.
QV_INLINE void keepLonger(std::uint32_t length, std::uint32_t position, std::uint32_t &best)
{
    const std::uint32_t shifted = length << 16;
    const std::uint32_t candidate = shifted | position;
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("cmpl %[best], %[shifted]\n\tcmoval %[candidate], %[best]"
            : [best] "+r"(best)
            : [shifted] "r"(shifted), [candidate] "r"(candidate)
            : "cc");
#else
    if (shifted > best)
        best = candidate;
#endif
}

// In p's parent, the link that pointed to p now points to q: the right link if
// it is p, otherwise the left one (a root entry uses only its right link).
QV_INLINE void relinkParent(int p, int q)
{
    const int parent = ParentNode[p];
    Children[parent][Children[parent][Right] == p ? Right : Left] = static_cast<std::uint16_t>(q);
}

// r takes p's place in the tree (step 5 of InsertString); p leaves it.
QV_INLINE void replaceNode(int p, int r)
{
    ParentNode[r] = ParentNode[p];
    Children[r][Left] = Children[p][Left];
    Children[r][Right] = Children[p][Right];
    ParentNode[Children[p][Left]] = static_cast<std::uint16_t>(r); // an absent child writes the scratch entry 4096
    ParentNode[Children[p][Right]] = static_cast<std::uint16_t>(r);
    relinkParent(p, r);
    ParentNode[p] = NoNode;
}

// InsertString in three pieces, so that two insertions into different trees
// can walk down side by side (each walk is a chain of dependent loads; two
// chains overlap): begin (r's own entries and the root), steps down the tree
// (reading only) and finish (the one change to the tree, and the match).
struct Walk {
    std::uint64_t key1;         // bytes 1..8 of the key, big-endian
    std::uint32_t r;            // the position inserted
    std::uint32_t p;            // the current node; at the end, r's parent or the node r replaces
    std::uint32_t best;         // the longest match so far, length << 16 | position
    std::uint32_t side;         // at the end: the link of p that takes r
    bool replaces;              // at the end: all 18 bytes equal at p, and r takes p's place
};

// Step 1 and the root; true when the walk is already over (an empty tree).
QV_INLINE bool beginWalk(Walk &w, std::uint32_t r)
{
    // Positions up to 4095 + 17 = 4112 stay inside the ring's 4,113 bytes.
    w.key1 = loadBigEndian64(RingBuffer + r + 1);
    w.r = r;
    w.best = 0;
    w.side = Right;
    w.replaces = false;
    Children[r][Left] = NoNode;
    Children[r][Right] = NoNode;
    w.p = RootBase + RingBuffer[r];
    const std::uint32_t top = Children[w.p][Right];
    if (top == NoNode)
        return true;
    w.p = top;
    return false;
}

// Bytes 9..17 of the key against node p's, once bytes 1..8 are equal: the
// match length (18: all equal) and whether the key is smaller.
QV_INLINE std::uint32_t compareTail(std::uint32_t r, std::uint32_t p, bool &smaller)
{
    const std::uint8_t *key = RingBuffer + r;
    const std::uint8_t *node = RingBuffer + p;
    const std::uint64_t key2 = loadBigEndian64(key + 9);
    const std::uint64_t node2 = loadBigEndian64(node + 9);
    if (key2 != node2) {
        smaller = key2 < node2;
        return 9 + (static_cast<std::uint32_t>(__builtin_clzll(key2 ^ node2)) >> 3);
    }
    smaller = key[17] < node[17];
    return key[17] != node[17] ? 17 : MaxMatch;
}

// Steps 2 to 4 at node w.p; true when the walk is over.
QV_INLINE bool stepWalk(Walk &w)
{
    const std::uint32_t p = w.p;
    // The node's bytes 1..8 and both its children load at once; the direction
    // then only selects.
    const std::uint64_t node1 = loadBigEndian64(RingBuffer + p + 1);
    const std::uint32_t leftChild = Children[p][Left];
    const std::uint32_t rightChild = Children[p][Right];
    std::uint32_t length;
    std::uint32_t next;
    const std::uint64_t difference = w.key1 ^ node1;
    if (__builtin_expect(difference != 0, 1)) {
        length = 1 + (static_cast<std::uint32_t>(__builtin_clzll(difference)) >> 3);
        next = selectBelow(w.key1, node1, leftChild, rightChild);
    } else {
        bool smaller;
        length = compareTail(w.r, p, smaller);
        if (length == MaxMatch) {
            // All 18 bytes equal: the longest match, and r will replace p.
            w.best = (MaxMatch << 16) | p;
            w.replaces = true;
            return true;
        }
        next = smaller ? leftChild : rightChild;
    }
    // Only a strictly longer match replaces the one held (nearest the root wins).
    keepLonger(length, p, w.best);
    if (next == NoNode) {
        // The side again, once per walk, rather than in every step.
        bool smaller = w.key1 < node1;
        if (w.key1 == node1)
            compareTail(w.r, p, smaller);
        w.side = smaller ? Left : Right;
        return true;
    }
    w.p = next;
    return false;
}

// Step 2's link or step 5's replacement, and the match found (an empty tree
// leaves MatchPosition as it was).
QV_INLINE void finishWalk(const Walk &w)
{
    if (w.replaces) {
        replaceNode(static_cast<int>(w.p), static_cast<int>(w.r));
    } else {
        Children[w.p][w.side] = static_cast<std::uint16_t>(w.r);
        ParentNode[w.r] = static_cast<std::uint16_t>(w.p);
    }
    MatchLength = static_cast<std::int32_t>(w.best >> 16);
    if (MatchLength != 0)
        MatchPosition = static_cast<std::int32_t>(w.best & 0xFFFF);
}

QV_INLINE void insertString(std::uint32_t r)
{
    Walk w;
    if (!beginWalk(w, r))
        while (!stepWalk(w)) {
        }
    finishWalk(w);
}

// insertString(a) and then insertString(b), for a and b in different trees:
// neither walk reads the other's tree, so they go down together. `scratch`,
// if not negative, is what a removal made between the two would have left in
// ParentNode[4096].
QV_INLINE void insertTwoStrings(std::uint32_t a, std::uint32_t b, int scratch)
{
    Walk wa, wb;
    bool doneA = beginWalk(wa, a);
    bool doneB = beginWalk(wb, b);
    while (!(doneA | doneB)) {
        doneA = stepWalk(wa);
        doneB = stepWalk(wb);
    }
    while (!doneA)
        doneA = stepWalk(wa);
    while (!doneB)
        doneB = stepWalk(wb);
    finishWalk(wa);
    if (scratch >= 0)
        ParentNode[NoNode] = static_cast<std::uint16_t>(scratch);
    finishWalk(wb);
}

QV_INLINE void removeString(int p)
{
    if (ParentNode[p] == NoNode)
        return;
    int q;
    if (Children[p][Right] == NoNode) {
        q = Children[p][Left];
    } else if (Children[p][Left] == NoNode) {
        q = Children[p][Right];
    } else {
        q = Children[p][Left];
        if (Children[q][Right] != NoNode) {
            do
                q = Children[q][Right];
            while (Children[q][Right] != NoNode);
            Children[ParentNode[q]][Right] = Children[q][Left];
            ParentNode[Children[q][Left]] = ParentNode[q];
            Children[q][Left] = Children[p][Left];
            ParentNode[Children[p][Left]] = static_cast<std::uint16_t>(q);
        }
        Children[q][Right] = Children[p][Right];
        ParentNode[Children[p][Right]] = static_cast<std::uint16_t>(q);
    }
    ParentNode[q] = ParentNode[p];
    relinkParent(p, q);
    ParentNode[p] = NoNode;
}

} // namespace

void SetDiagnostics(std::FILE *out)
{
    DiagnosticsChosen = true;
    DiagnosticsFile = out;
}

std::FILE *Diagnostics() { return DiagnosticsChosen ? DiagnosticsFile : stdout; }

void ResetMatchTrees()
{
    for (int i = RootBase; i < RootBase + 256; ++i)
        Children[i][Right] = NoNode;
    for (int i = 0; i < RingSize; ++i)
        ParentNode[i] = NoNode;
}

void InsertString(int r) { insertString(r); }

void RemoveString(int p) { removeString(p); }

CodecState GetCodecState()
{
    CodecState state;
    std::memcpy(state.RingBuffer, RingBuffer, sizeof RingBuffer);
    for (int i = 0; i <= RingSize; ++i) {
        state.LeftChild[i] = Children[i][Left];
        state.ParentNode[i] = ParentNode[i];
    }
    for (int i = 0; i < RingSize + 257; ++i)
        state.RightChild[i] = Children[i][Right];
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
        return static_cast<std::uint16_t>(v >= 0 && v < RootBase + 256 ? v : NoNode);
    };
    std::memcpy(RingBuffer, state.RingBuffer, sizeof RingBuffer);
    for (int i = 0; i <= RingSize; ++i) {
        Children[i][Left] = entry(state.LeftChild[i]);
        ParentNode[i] = entry(state.ParentNode[i]);
    }
    for (int i = RingSize + 1; i < RingSize + 257; ++i)
        Children[i][Left] = 0;
    for (int i = 0; i < RingSize + 257; ++i)
        Children[i][Right] = entry(state.RightChild[i]);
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
    std::memset(Children, 0, sizeof Children);
    std::memset(ParentNode, 0, sizeof ParentNode);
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
// The scratch entry ParentNode[4096] is left as the first order leaves it.
QV_INLINE void advanceTwo(std::uint32_t s0, std::uint32_t codePosition, std::uint8_t c0, std::uint8_t c1)
{
    const std::uint32_t s1 = (s0 + 1) & RingMask;
    const std::uint32_t a = (codePosition + 1) & RingMask;
    const std::uint32_t b = (codePosition + 2) & RingMask;
    removeString(static_cast<int>(s0));
    storeByte(s0, c0);
    const std::uint8_t treeA = RingBuffer[a];
    if (treeA != RingBuffer[b] && (ParentNode[s1] == NoNode || RingBuffer[s1] != treeA)) {
        constexpr std::uint16_t Unwritten = 0xFFFF; // no tree entry has this value
        const std::uint16_t scratch = ParentNode[NoNode];
        ParentNode[NoNode] = Unwritten;
        removeString(static_cast<int>(s1));
        const std::uint16_t byRemoval = ParentNode[NoNode];
        ParentNode[NoNode] = scratch;
        storeByte(s1, c1);
        insertTwoStrings(a, b, byRemoval == Unwritten ? -1 : byRemoval);
    } else {
        insertString(a);
        removeString(static_cast<int>(s1));
        storeByte(s1, c1);
        insertString(b);
    }
}

} // namespace

void EncodeStream()
{
    InputByteStream &source = *SourceStream;
    OutputByteStream &target = *TargetStream;
    std::FILE *const diagnostics = Diagnostics();

    ResetMatchTrees();
    std::uint8_t group[17];
    group[0] = 0;
    int groupSize = 1;
    unsigned groupMask = 1;
    OutputCount = 0;
    ProgressThreshold = 0;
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
    InputCount = static_cast<std::uint32_t>(lookahead);
    if (lookahead == 0)
        return;

    for (int i = 1; i <= MaxMatch; ++i)
        insertString(codePosition - i);
    insertString(codePosition);

    do {
        int length = MatchLength;
        if (length > lookahead)
            length = lookahead;
        if (length <= MatchThreshold) {
            length = 1;
            group[0] |= static_cast<std::uint8_t>(groupMask);
            group[groupSize++] = RingBuffer[codePosition];
        } else {
            group[groupSize++] = static_cast<std::uint8_t>(MatchPosition);
            group[groupSize++] =
                static_cast<std::uint8_t>(((MatchPosition >> 4) & 0xF0) | (length - (MatchThreshold + 1)));
        }
        MatchLength = length;
        groupMask = (groupMask << 1) & 0xFF;
        if (groupMask == 0) {
            target.write(group, static_cast<std::size_t>(groupSize));
            OutputCount += static_cast<std::uint32_t>(groupSize);
            group[0] = 0;
            groupSize = 1;
            groupMask = 1;
        }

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
            removeString(replacePosition);
            storeByte(static_cast<std::uint32_t>(replacePosition), static_cast<std::uint8_t>(c));
            replacePosition = (replacePosition + 1) & RingMask;
            codePosition = (codePosition + 1) & RingMask;
            insertString(codePosition);
        }
        InputCount += static_cast<std::uint32_t>(read);
        if (InputCount > ProgressThreshold) {
            if (diagnostics)
                std::fprintf(diagnostics, "%12ld\r", static_cast<long>(InputCount));
            ProgressThreshold += 1024;
        }
        for (; read < length; ++read) {
            removeString(replacePosition);
            replacePosition = (replacePosition + 1) & RingMask;
            codePosition = (codePosition + 1) & RingMask;
            if (--lookahead != 0)
                insertString(codePosition);
        }
    } while (lookahead > 0);

    if (groupSize > 1) {
        target.write(group, static_cast<std::size_t>(groupSize));
        OutputCount += static_cast<std::uint32_t>(groupSize);
    }
    if (diagnostics) {
        std::fprintf(diagnostics, "In : %ld bytes\n", static_cast<long>(InputCount));
        std::fprintf(diagnostics, "Out: %ld bytes\n", static_cast<long>(OutputCount));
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
                    ended = true;
                    break;
                }
                *w++ = static_cast<std::uint8_t>(c);
                codePosition = (codePosition + 1) & RingMask;
            } else {
                const int b1 = source.get();
                if (b1 == EndOfStream) {
                    ended = true;
                    break;
                }
                const int b2 = source.get();
                if (b2 == EndOfStream) {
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
