// The encoder's parallel rest of a run.
//
// Which strings go into and out of the trees, and in what order, depends only
// on the source, never on the matches found; and the 256 trees never read one
// another. So the trees can be shared out among worker threads, each doing
// every insertion and removal of its own trees in order and noting each
// insertion's match, while the calling thread reads the source ahead and
// writes the coding steps from the noted matches. The coded bytes and the
// state left behind are the single-threaded run's.
#pragma once

#include <cstdio>

#include "ByteStream.h"
#include "EncoderCore.h"

namespace lzss {

// The number of workers a run uses, for the count SetEncoderWorkers chose
// (negative: from the processors available); 0 for none.
int ParallelWorkers(int chosen);

// Codes the rest of the source, from the top of a coding step with a full
// lookahead and `step` >= MinParallelStart bytes of this run read, to the end
// of the run (the last group is left to finish). False, with nothing read or
// changed, when the workers cannot be started.
bool EncodeRestInParallel(InputByteStream &source, CodedGroups &groups, std::FILE *diagnostics, int workers,
                          std::uint64_t step);

} // namespace lzss
