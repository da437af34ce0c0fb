// qvk-baseline: the transcription as a filter, for the benchmark.
//   qvk-baseline [-d] < in > out     (diagnostics go to standard error with -v)
#include "BaselineLzss.h"

#include <cstring>

int main(int argc, char **argv)
{
    bool decode = false;
    std::FILE *diagnostics = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0)
            decode = true;
        else if (std::strcmp(argv[i], "-v") == 0)
            diagnostics = stderr;
    }
    baseline::Run(!decode, stdin, stdout, diagnostics);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
