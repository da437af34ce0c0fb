// The plain transcription of the LZSS algorithm, kept as the benchmark's
// baseline and as the tests' reference: byte at a time through stdio's getc
// and putc, one statement per step of the algorithm, with the codec's names.
// Its state is its own (namespace baseline), separate from the codec's, and
// process-wide like it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace baseline {

constexpr int RingSize = 4096;
constexpr int MaxMatch = 18;
constexpr int MatchThreshold = 2;
constexpr int NoNode = RingSize;
constexpr int StartPosition = RingSize - MaxMatch;
constexpr unsigned char FillByte = 0x20;

extern std::FILE *SourceStream;
extern std::FILE *TargetStream;
extern std::FILE *Diagnostics; // standard output by default; nullptr = silent

extern unsigned char RingBuffer[RingSize + MaxMatch - 1];
extern std::int32_t LeftChild[RingSize + 1];
extern std::int32_t RightChild[RingSize + 257];
extern std::int32_t ParentNode[RingSize + 1];
extern std::int32_t MatchPosition, MatchLength;
extern std::uint32_t InputCount, OutputCount, ProgressThreshold;

void ResetMatchTrees();
void InsertString(int r);
void RemoveString(int p);
void EncodeStream();
void DecodeStream();
void ResetState(); // all zero, as at program start

// One run over the given streams (diagnostics: nullptr for silence): points
// the three globals at them, runs EncodeStream or DecodeStream, and sets them
// back to nullptr.
void Run(bool encode, std::FILE *source, std::FILE *target, std::FILE *diagnostics);

} // namespace baseline
