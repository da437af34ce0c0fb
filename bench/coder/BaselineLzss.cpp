// The LZSS algorithm written down step by step, with nothing made faster: the
// reference the codec's fast paths are measured and checked against.
#include "BaselineLzss.h"

#include <cstring>

namespace baseline {

// Compresses or expands a byte stream with LZSS over a 4096-byte ring, keeping its state in these
// globals. EncodeStream fills the ring, then writes each item as a literal or a position and
// length. It slides the window by calling RemoveString on the slot about to be overwritten and
// InsertString on the next coding position, whose search leaves its result in MatchPosition and
// MatchLength. DecodeStream rebuilds the same ring from the items, so both must begin with the
// same fill and start position.
std::FILE *SourceStream = nullptr;
std::FILE *TargetStream = nullptr;
std::FILE *Diagnostics = stdout;

// The last 17 bytes mirror the first 17, so a comparison starting at 4095 can read up to index
// 4112 without wrapping.
unsigned char RingBuffer[RingSize + MaxMatch - 1];
std::int32_t LeftChild[RingSize + 1];
std::int32_t RightChild[RingSize + 257];
std::int32_t ParentNode[RingSize + 1];
std::int32_t MatchPosition, MatchLength;
std::uint32_t InputCount, OutputCount, ProgressThreshold;

namespace {

constexpr int RootBase = RingSize + 1; // RightChild[RootBase + c]: the tree of strings starting with c

int advance(int position)
{
    return (position + 1) % RingSize;
}

// In p's parent, the link that pointed to p points to q.
void relink(int p, int q)
{
    const int parent = ParentNode[p];
    // Root entries exist only in RightChild, so a root parent matches here and LeftChild is not
    // indexed with it.
    if (RightChild[parent] == p)
        RightChild[parent] = q;
    else
        LeftChild[parent] = q;
}

void writeGroup(const unsigned char *group, int size)
{
    for (int i = 0; i < size; ++i)
        std::putc(group[i], TargetStream);
    OutputCount += static_cast<std::uint32_t>(size);
}

} // namespace

// Child links need no reset, because InsertString sets both when a node enters a tree.
void ResetMatchTrees()
{
    for (int c = 0; c < 256; ++c)
        RightChild[RootBase + c] = NoNode;
    for (int p = 0; p < RingSize; ++p)
        ParentNode[p] = NoNode;
}

// Searches and inserts in one walk: every node passed is a match candidate, and r ends as a leaf
// or in the place of an equal string.
void InsertString(int r)
{
    const unsigned char *key = &RingBuffer[r];
    LeftChild[r] = RightChild[r] = NoNode;
    MatchLength = 0;
    int p = RootBase + key[0];
    int difference = 1; // the first step goes right, from the root entry
    for (;;) {
        std::int32_t &child = difference >= 0 ? RightChild[p] : LeftChild[p];
        if (child == NoNode) {
            child = r;
            ParentNode[r] = p;
            return;
        }
        p = child;
        // The first byte is already equal, since the tree was chosen by it.
        int length = 1;
        for (; length < MaxMatch; ++length) {
            difference = key[length] - RingBuffer[p + length];
            if (difference != 0)
                break;
        }
        // Among equally long matches the first one met is kept.
        if (length > MatchLength) {
            MatchPosition = p;
            MatchLength = length;
        }
        if (MatchLength >= MaxMatch)
            break;
    }
    // An equal string: r takes p's place.
    ParentNode[r] = ParentNode[p];
    LeftChild[r] = LeftChild[p];
    RightChild[r] = RightChild[p];
    // A missing child is NoNode, so this may write the spare slot 4096 of ParentNode, which no
    // real node uses.
    ParentNode[LeftChild[p]] = r;
    ParentNode[RightChild[p]] = r;
    relink(p, r);
    // Marks p as out of the trees, so a later RemoveString(p) returns at once.
    ParentNode[p] = NoNode;
}

void RemoveString(int p)
{
    if (ParentNode[p] == NoNode)
        return;
    int q;
    if (RightChild[p] == NoNode) {
        q = LeftChild[p];
    } else if (LeftChild[p] == NoNode) {
        q = RightChild[p];
    } else {
        // With two children, the replacement is the largest string in the left subtree, which
        // keeps the order. If the left child has no right child, it is that string and keeps its
        // own left subtree.
        q = LeftChild[p];
        if (RightChild[q] != NoNode) {
            while (RightChild[q] != NoNode)
                q = RightChild[q];
            RightChild[ParentNode[q]] = LeftChild[q];
            ParentNode[LeftChild[q]] = ParentNode[q];
            LeftChild[q] = LeftChild[p];
            ParentNode[LeftChild[p]] = q;
        }
        RightChild[q] = RightChild[p];
        ParentNode[RightChild[p]] = q;
    }
    // For a leaf, q is NoNode: this writes the spare slot, and relink then empties the parent's
    // link.
    ParentNode[q] = ParentNode[p];
    relink(p, q);
    ParentNode[p] = NoNode;
}

void EncodeStream()
{
    // One flag byte and eight items of at most two bytes each.
    unsigned char CodeGroup[17];
    int nextItem = 1;
    unsigned char GroupMask = 1;
    CodeGroup[0] = 0;

    ResetMatchTrees();
    OutputCount = 0;
    ProgressThreshold = 0;
    int ReplacePosition = 0;
    int CodePosition = StartPosition;
    for (int i = 0; i < StartPosition; ++i)
        RingBuffer[i] = FillByte;

    int LookaheadLength = 0;
    int c;
    while (LookaheadLength < MaxMatch && (c = std::getc(SourceStream)) != EOF)
        RingBuffer[StartPosition + LookaheadLength++] = static_cast<unsigned char>(c);
    InputCount = static_cast<std::uint32_t>(LookaheadLength);
    if (LookaheadLength == 0)
        return;

    // These strings of fill bytes let the first item match already. The coding position goes in
    // last, because each insertion overwrites the match result.
    for (int i = 1; i <= MaxMatch; ++i)
        InsertString(CodePosition - i);
    InsertString(CodePosition);

    while (LookaheadLength > 0) {
        // Near the end of input a match can run into old ring bytes past the lookahead.
        if (MatchLength > LookaheadLength)
            MatchLength = LookaheadLength;
        if (MatchLength <= MatchThreshold) {
            MatchLength = 1;
            CodeGroup[0] |= GroupMask;
            CodeGroup[nextItem++] = RingBuffer[CodePosition];
        } else {
            // Position 0xABC with length 5 becomes 0xBC, 0xA2: the low byte, then the high four
            // bits beside 5 - 3. Lengths 3 to 18 fit as 0 to 15.
            CodeGroup[nextItem++] = static_cast<unsigned char>(MatchPosition & 0xFF);
            CodeGroup[nextItem++] =
                static_cast<unsigned char>(((MatchPosition >> 4) & 0xF0) | (MatchLength - (MatchThreshold + 1)));
        }
        GroupMask = static_cast<unsigned char>(GroupMask << 1);
        // The eighth shift pushes the bit out of the byte, so the group is full.
        if (GroupMask == 0) {
            writeGroup(CodeGroup, nextItem);
            CodeGroup[0] = 0;
            nextItem = 1;
            GroupMask = 1;
        }

        // Copied because InsertString changes MatchLength inside the loops below.
        const int covered = MatchLength;
        int read = 0;
        while (read < covered && (c = std::getc(SourceStream)) != EOF) {
            ++read;
            // The old string must leave its tree before its bytes change, as the tree order
            // depends on them.
            RemoveString(ReplacePosition);
            RingBuffer[ReplacePosition] = static_cast<unsigned char>(c);
            if (ReplacePosition < MaxMatch - 1)
                RingBuffer[ReplacePosition + RingSize] = static_cast<unsigned char>(c);
            ReplacePosition = advance(ReplacePosition);
            CodePosition = advance(CodePosition);
            InsertString(CodePosition);
        }
        InputCount += static_cast<std::uint32_t>(read);
        if (InputCount > ProgressThreshold) {
            if (Diagnostics)
                std::fprintf(Diagnostics, "%12ld\r", static_cast<long>(InputCount));
            ProgressThreshold += 1024;
        }
        // After the input ends the window still slides, but the lookahead shrinks by one per step
        // until the outer loop stops.
        for (; read < covered; ++read) {
            RemoveString(ReplacePosition);
            ReplacePosition = advance(ReplacePosition);
            CodePosition = advance(CodePosition);
            if (--LookaheadLength != 0)
                InsertString(CodePosition);
        }
    }

    if (nextItem > 1)
        writeGroup(CodeGroup, nextItem);
    if (Diagnostics) {
        std::fprintf(Diagnostics, "In : %ld bytes\n", static_cast<long>(InputCount));
        std::fprintf(Diagnostics, "Out: %ld bytes\n", static_cast<long>(OutputCount));
        std::fprintf(Diagnostics, "Out/In: %.3f\n", static_cast<double>(OutputCount) / InputCount);
        std::fflush(Diagnostics);
    }
}

void DecodeStream()
{
    for (int i = 0; i < StartPosition; ++i)
        RingBuffer[i] = FillByte;
    int CodePosition = StartPosition;
    const auto restore = [&](int byte) {
        std::putc(byte, TargetStream);
        RingBuffer[CodePosition] = static_cast<unsigned char>(byte);
        CodePosition = advance(CodePosition);
    };

    int flags = 0;
    int itemsLeft = 0;
    for (;;) {
        if (itemsLeft == 0) {
            if ((flags = std::getc(SourceStream)) == EOF)
                return;
            itemsLeft = 8;
        }
        const bool literal = (flags & 1) != 0;
        flags >>= 1;
        --itemsLeft;
        if (literal) {
            const int c = std::getc(SourceStream);
            if (c == EOF)
                return;
            restore(c);
        } else {
            const int first = std::getc(SourceStream);
            if (first == EOF)
                return;
            const int second = std::getc(SourceStream);
            if (second == EOF)
                return;
            const int position = first | ((second & 0xF0) << 4);
            const int length = (second & 0x0F) + MatchThreshold + 1;
            // Copies byte by byte because source and destination may overlap: from one position
            // back, length 5 repeats the last byte five times.
            for (int k = 0; k < length; ++k)
                restore(RingBuffer[(position + k) % RingSize]);
        }
    }
}

void Run(bool encode, std::FILE *source, std::FILE *target, std::FILE *diagnostics)
{
    SourceStream = source;
    TargetStream = target;
    Diagnostics = diagnostics;
    if (encode)
        EncodeStream();
    else
        DecodeStream();
    SourceStream = TargetStream = Diagnostics = nullptr;
}

// Zero is a real ring position, not NoNode, so the trees need ResetMatchTrees before use;
// EncodeStream calls it itself.
void ResetState()
{
    std::memset(RingBuffer, 0, sizeof RingBuffer);
    std::memset(LeftChild, 0, sizeof LeftChild);
    std::memset(RightChild, 0, sizeof RightChild);
    std::memset(ParentNode, 0, sizeof ParentNode);
    MatchPosition = MatchLength = 0;
    InputCount = OutputCount = ProgressThreshold = 0;
}

} // namespace baseline
