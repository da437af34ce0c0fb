// The straightforward transcription of the LZSS algorithm, kept as the
// benchmark's baseline and as the tests' reference: byte at a time through
// stdio's getc and putc, one line per step of the algorithm. Its state is its
// own (namespace baseline), separate from the codec's, and process-wide like it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace baseline {

constexpr int N = 4096;        // RingSize
constexpr int F = 18;          // MaxMatch
constexpr int THRESHOLD = 2;   // MatchThreshold
constexpr int NIL = N;         // NoNode

extern std::FILE *infile;      // SourceStream
extern std::FILE *outfile;     // TargetStream
extern std::FILE *diagnostics; // standard output by default; nullptr = silent

extern unsigned char text_buf[N + F - 1];
extern std::int32_t lson[N + 1], rson[N + 257], dad[N + 1];
extern std::int32_t match_position, match_length;
extern std::uint32_t textsize, codesize, printcount;

void InitTree();         // ResetMatchTrees
void InsertNode(int r);  // InsertString
void DeleteNode(int p);  // RemoveString
void Encode();           // EncodeStream
void Decode();           // DecodeStream
void ResetState();       // all zero, as at program start

} // namespace baseline
