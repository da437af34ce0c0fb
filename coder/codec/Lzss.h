// The LZSS codec: a 4,096-byte ring, 256 binary match trees, groups
// of eight items led by a flags byte, no header.
//
// Plain C++20, no Qt, no file names. The caller opens the two descriptors, wraps
// them in an InputByteStream and an OutputByteStream, points SourceStream and
// TargetStream at them, calls exactly one run, flushes the target and closes
// both descriptors; then it looks at the streams' failed()/error() for its
// status. A run reports nothing itself and always goes on to the end of its
// input.
//
// Output is byte for byte that of the format's algorithm for every input and every
// sequence of runs in one process (the state below is process-wide and shared
// by both directions; ring positions 4078..4112 keep what the previous run left).
// Runs are not re-entrant.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ByteStream.h"

inline constexpr int RingSize = 4096;                 // ring positions 0..4095
inline constexpr int MaxMatch = 18;                   // longest match, lookahead size
inline constexpr int MatchThreshold = 2;              // matches this long or shorter go out as literals
inline constexpr int NoNode = RingSize;               // absent node in the tree arrays
inline constexpr int StartPosition = RingSize - MaxMatch; // 4078: first position a run codes or restores
inline constexpr std::uint8_t FillByte = 0x20;        // fills positions 0..4077 at the start of every run

// Input and output of the next run; set by the caller before it.
extern InputByteStream *SourceStream;
extern OutputByteStream *TargetStream;

// Reads SourceStream to its end and writes its coded file to TargetStream.
// Prints the progress lines ("%12ld\r", at most one per coding step) and the
// three summary lines to the diagnostics file; prints and writes nothing for an
// empty source. Never opens, closes, flushes or rewinds a stream.
void EncodeStream();

// Reads a coded file (any bytes) from SourceStream to its end, or to its first
// missing byte, and writes the restored bytes to TargetStream. Prints nothing.
// Never reads or writes outside the codec's arrays, whatever the input.
void DecodeStream();

// Whether the last DecodeStream found its source cut short where that shows:
// a reference whose second byte is missing, or a flags byte with no item after
// it (no group is written empty). Everything before it was restored; a group
// that ends early after an item is no such case.
bool LastDecodeWasCutShort();

// Where the encoder's progress and summary lines go: standard output by default
// (where the window's runs print), nullptr for silence. The file is not flushed by the codec
// except after the summary lines.
void SetDiagnostics(std::FILE *out);
std::FILE *Diagnostics();

// How an encoder run shares out its work: `workers` threads take the match
// trees over once `startAfter` source bytes are read, while the calling thread
// reads the source and writes the groups, and they are shared out again when
// the byte mix changes; 0 keeps the whole run on the calling thread, and a
// negative count (the default) chooses from the processors this process may
// use, shares out only where it pays and goes on alone where the workers
// cannot keep up. The coded bytes and the state left behind are the same
// whatever is chosen.
inline constexpr std::uint64_t DefaultParallelStart = 32 * 1024;
inline constexpr std::uint64_t MinParallelStart = 2 * MaxMatch - 1; // ring positions 0..16 written once
void SetEncoderWorkers(int workers, std::uint64_t startAfter = DefaultParallelStart);
// Whether runs with workers share the trees out again when the byte mix
// changes (the default); off only to measure what that brings.
void SetEncoderResharing(bool on);

// How the last encoder run went.
struct EncoderRunInfo {
    int workers = 0;        // the most workers it shared its trees with at once (0: none)
    int sharings = 0;       // how often the trees were shared out
    bool wentAlone = false; // it went on alone for a while: the workers could not keep up
};
EncoderRunInfo LastEncoderRun();

// Where sharing the trees out pays, the automatic choice also watches the
// pace: a run whose workers cannot keep up (other programs keep the
// processors busy) goes on alone. For tests of that, the times the pace checks
// see instead of the clocks', in nanoseconds per step (a step reads one
// source byte), with any worker count; and the steps between two checks. All
// zero, the default: the clocks, with the automatic choice only.
struct EncoderPace {
    double aloneProcessor = 0; // the calling thread's processor time, alone
    double aloneWall = 0;      // wall time, alone
    double sharedWall = 0;     // wall time, with workers
    std::uint64_t checkSteps = 0;
    int runnable = 0; // threads runnable on the machine (0: as the system says)
    bool simulated() const { return aloneProcessor > 0 || aloneWall > 0 || sharedWall > 0; }
};
void SetEncoderPace(const EncoderPace &pace);

// For tests of sources of 4 GiB and more without one: the next encoder run
// counts, prints and keeps its counts as if `inputBytes` source bytes and
// `outputBytes` coded bytes had gone before (its progress lines too, which
// start from `inputBytes`). The coded bytes are the same; later runs count
// from 0 again.
void SetEncoderCountStart(std::uint64_t inputBytes, std::uint64_t outputBytes);

// The match trees (used by the encoder; exposed for tests).
void ResetMatchTrees();     // empties the 256 trees: roots and ParentNode[0..4095] to NoNode
void InsertString(int r);   // puts r in its tree; sets MatchPosition and MatchLength
void RemoveString(int p);   // takes p out of its tree, if it is in one

// The codec state: one instance for the process, shared by both
// directions, zero at program start. The codec keeps it inside Lzss.cpp, in
// whatever shape its fast paths like; these copy it in and out in the algorithm's
// shapes, for tests and tools (not during a run).
struct CodecState {
    std::uint8_t RingBuffer[RingSize + MaxMatch - 1] = {};  // 4113: 4096..4112 repeat 0..16 (encoder only)
    std::int32_t LeftChild[RingSize + 1] = {};              // 4097
    std::int32_t RightChild[RingSize + 257] = {};           // 4353: 4097 + c is the root for first byte c
    std::int32_t ParentNode[RingSize + 1] = {};             // 4097: 4096 is the scratch entry
    std::int32_t MatchPosition = 0;    // of the last InsertString
    std::int32_t MatchLength = 0;      // 0..18
    std::uint64_t InputCount = 0;      // source bytes read by the last encoder run
    std::uint64_t OutputCount = 0;     // coded bytes written by the last encoder run
    std::uint64_t ProgressThreshold = 0;
};
CodecState GetCodecState();
void SetCodecState(const CodecState &state);
// Puts the whole state back to its program-start value (all zero).
void ResetCodecState();
