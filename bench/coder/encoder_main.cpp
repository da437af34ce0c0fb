// qvk-encoder: the codec's encoder as a filter with a chosen worker count, for
// the benchmark (qvk itself always chooses automatically).
//   qvk-encoder [WORKERS [once]] < in > out
// WORKERS: 0 alone, -1 (the default) automatic; `once`: the trees are never
// shared out again.
// Prints how the run shared its trees out on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CodecRun.h"
#include "Lzss.h"

int main(int argc, char **argv)
{
    if (argc > 1)
        SetEncoderWorkers(std::atoi(argv[1]));
    if (argc > 2 && std::strcmp(argv[2], "once") == 0)
        SetEncoderResharing(false);
    SetDiagnostics(nullptr);
    const CodecRunStatus status = RunCodec(CodecDirection::Encode, STDIN_FILENO, STDOUT_FILENO);
    const EncoderRunInfo run = LastEncoderRun();
    std::fprintf(stderr, "workers %d, shared out %d times%s\n", run.workers, run.sharings,
                 run.wentAlone ? ", went on alone" : "");
    return status.ok() ? 0 : 1;
}
