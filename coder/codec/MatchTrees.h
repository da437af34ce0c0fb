// The encoder's 256 binary match trees (one per first byte), over node ids
// 0..Nodes-1 whose keys are the 18 bytes keys[id..id+17].
//
// The single-threaded encoder uses them with the ring's own positions
// (Nodes = 4096, keys = the ring and its 17-byte copy); the parallel encoder's
// workers with positions in a longer window (see ParallelEncoder.cpp). Every
// step is the format algorithm's: the same walk, the same tie rule (the
// nearest node to the root wins among equally long matches), the same removal.
// What is changed is only how fast each step runs:
//  - a walk compares bytes 1..17 eight at a time as big-endian words: the first
//    differing word gives both the match length (its leading zero bits) and
//    the direction (unsigned word order is the order of the first differing
//    byte), and the next link is chosen without a branch;
//  - an insertion comes in three pieces (begin, steps, finish), so that two
//    insertions into different trees can walk down side by side.
#pragma once

#include <cstdint>
#include <cstring>

#include "Lzss.h"

#define QV_INLINE inline __attribute__((always_inline))

namespace lzss {

QV_INLINE std::uint64_t loadBigEndian64(const std::uint8_t *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The length of the match between two keys as a walk counts it: how many of
// their 18 bytes are equal before the first that differs (the first word that
// differs gives it by its leading zero bits, as in a walk's steps).
QV_INLINE std::uint32_t matchLength(const std::uint8_t *key, const std::uint8_t *node)
{
    for (std::uint32_t at = 0; at < 16; at += 8) {
        const std::uint64_t difference = loadBigEndian64(key + at) ^ loadBigEndian64(node + at);
        if (difference != 0)
            return at + (static_cast<std::uint32_t>(__builtin_clzll(difference)) >> 3);
    }
    return key[16] != node[16] ? 16 : key[17] != node[17] ? 17 : MaxMatch;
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
// node, so (length << 16) > best exactly when the length is greater.
QV_INLINE void keepLonger(std::uint32_t length, std::uint32_t node, std::uint32_t &best)
{
    const std::uint32_t shifted = length << 16;
    const std::uint32_t candidate = shifted | node;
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

// One insertion's walk down its tree (see MatchTrees::beginWalk).
struct Walk {
    std::uint64_t key1;         // bytes 1..8 of the key, big-endian
    std::uint32_t r;            // the node inserted
    std::uint32_t p;            // the current node; at the end, r's parent or the node r replaces
    std::uint32_t best;         // the longest match so far, length << 16 | node
    std::uint32_t side;         // at the end: the link of p that takes r
    bool replaces;              // at the end: all 18 bytes equal at p, and r takes p's place
};

template <int Nodes>
struct MatchTrees {
    static_assert(Nodes + 257 <= 0xFFFF, "node ids, NoNode and the roots must fit 16 bits");
    static constexpr std::uint32_t None = Nodes;         // an absent node
    static constexpr std::uint32_t RootBase = Nodes + 1; // children[RootBase + c][Right]: the root for byte c
    static constexpr int Left = 0;
    static constexpr int Right = 1;

    // Side by side, so a walk step loads both children at once. parent[None]
    // is a scratch entry: the links of absent children write it.
    std::uint16_t children[Nodes + 257][2];
    std::uint16_t parent[Nodes + 1];
    const std::uint8_t *keys;

    // All 256 trees empty: roots and parents of every node to None.
    void clear()
    {
        for (int c = 0; c < 256; ++c)
            children[RootBase + c][Right] = None;
        for (int i = 0; i < Nodes; ++i)
            parent[i] = None;
    }

    bool contains(std::uint32_t p) const { return parent[p] != None; }

    // In p's parent, the link that pointed to p now points to q: the right link if
    // it is p, otherwise the left one (a root entry uses only its right link).
    QV_INLINE void relinkParent(std::uint32_t p, std::uint32_t q)
    {
        const std::uint32_t up = parent[p];
        children[up][children[up][Right] == p ? Right : Left] = static_cast<std::uint16_t>(q);
    }

    // r takes p's place in the tree; p leaves it.
    QV_INLINE void replaceNode(std::uint32_t p, std::uint32_t r)
    {
        parent[r] = parent[p];
        children[r][Left] = children[p][Left];
        children[r][Right] = children[p][Right];
        parent[children[p][Left]] = static_cast<std::uint16_t>(r); // an absent child writes the scratch entry
        parent[children[p][Right]] = static_cast<std::uint16_t>(r);
        relinkParent(p, r);
        parent[p] = None;
    }

    // r's own entries and the root; true when the walk is already over (an
    // empty tree).
    QV_INLINE bool beginWalk(Walk &w, std::uint32_t r)
    {
        // Keys reach r + 17, which the key array always holds.
        w.key1 = loadBigEndian64(keys + r + 1);
        w.r = r;
        w.best = 0;
        w.side = Right;
        w.replaces = false;
        children[r][Left] = None;
        children[r][Right] = None;
        w.p = RootBase + keys[r];
        const std::uint32_t top = children[w.p][Right];
        if (top == None)
            return true;
        w.p = top;
        return false;
    }

    // Bytes 9..17 of r's key against p's, once bytes 1..8 are equal: the
    // match length (18: all equal) and whether r's key is smaller.
    QV_INLINE std::uint32_t compareTail(std::uint32_t r, std::uint32_t p, bool &smaller) const
    {
        const std::uint8_t *key = keys + r;
        const std::uint8_t *node = keys + p;
        const std::uint64_t key2 = loadBigEndian64(key + 9);
        const std::uint64_t node2 = loadBigEndian64(node + 9);
        if (key2 != node2) {
            smaller = key2 < node2;
            return 9 + (static_cast<std::uint32_t>(__builtin_clzll(key2 ^ node2)) >> 3);
        }
        smaller = key[17] < node[17];
        return key[17] != node[17] ? 17 : MaxMatch;
    }

    // One step at node w.p; true when the walk is over.
    QV_INLINE bool stepWalk(Walk &w) const
    {
        const std::uint32_t p = w.p;
        // The node's bytes 1..8 and both its children load at once; the direction
        // then only selects.
        std::uint64_t node1 = loadBigEndian64(keys + p + 1);
#if defined(__GNUC__)
        // Hidden from the optimiser: knowing node1 is the swapped load, it tests
        // equality on the unswapped words, which keeps the key a second time in
        // a register, and two walks side by side then spill theirs every step.
        __asm__("" : "+r"(node1));
#endif
        const std::uint32_t leftChild = children[p][Left];
        const std::uint32_t rightChild = children[p][Right];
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
        if (next == None) {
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

    // The walk's one change to the tree: r linked under p, or in p's place.
    QV_INLINE void finishWalk(const Walk &w)
    {
        if (w.replaces) {
            replaceNode(w.p, w.r);
        } else {
            children[w.p][w.side] = static_cast<std::uint16_t>(w.r);
            parent[w.r] = static_cast<std::uint16_t>(w.p);
        }
    }

    // Puts r in its tree; the longest match found, length << 16 | node (0 for
    // an empty tree).
    QV_INLINE std::uint32_t insert(std::uint32_t r)
    {
        Walk w;
        if (!beginWalk(w, r))
            walkAlone(w);
        finishWalk(w);
        return w.best;
    }

    // Both walks of two insertions into different trees, stepping together:
    // neither reads the other's tree, and each walk is a chain of dependent
    // loads, so the two chains overlap. Nothing is changed yet. The walks run on
    // copies: a walk that other code also uses is kept in memory by the
    // compiler, and every step would store and reload it.
    QV_INLINE void walkTwo(Walk &wa, Walk &wb, bool doneA, bool doneB) const
    {
        Walk a = wa;
        Walk b = wb;
        while (!(doneA | doneB)) {
            doneA = stepWalk(a);
            doneB = stepWalk(b);
        }
        while (!doneA)
            doneA = stepWalk(a);
        while (!doneB)
            doneB = stepWalk(b);
        wa = a;
        wb = b;
    }

    // One insertion's walk to its end, alone (once begun, and not over yet).
    QV_INLINE void walkAlone(Walk &w) const
    {
        Walk a = w;
        while (!stepWalk(a)) {
        }
        w = a;
    }

    // Takes p out of its tree, if it is in one; the hole is filled with p's
    // in-order predecessor when p has two children.
    QV_INLINE void remove(std::uint32_t p)
    {
        if (parent[p] == None)
            return;
        std::uint32_t q;
        if (children[p][Right] == None) {
            q = children[p][Left];
        } else if (children[p][Left] == None) {
            q = children[p][Right];
        } else {
            q = children[p][Left];
            if (children[q][Right] != None) {
                do
                    q = children[q][Right];
                while (children[q][Right] != None);
                children[parent[q]][Right] = children[q][Left];
                parent[children[q][Left]] = parent[q];
                children[q][Left] = children[p][Left];
                parent[children[p][Left]] = static_cast<std::uint16_t>(q);
            }
            children[q][Right] = children[p][Right];
            parent[children[p][Right]] = static_cast<std::uint16_t>(q);
        }
        parent[q] = parent[p];
        relinkParent(p, q);
        parent[p] = None;
    }
};

} // namespace lzss
