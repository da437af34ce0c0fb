// qvk: the LZSS coder on the command line. main() only parses; QvkFiles does
// the opening, the temporary files, the renames and the error lines.
#include "QvkFiles.h"
#include "QvkOptions.h"

#include <cstdio>

#ifndef QV_VERSION
#define QV_VERSION "1.0.0"
#endif

int main(int argc, char **argv)
{
    QvkOptions options;
    std::string error;
    switch (ParseQvkOptions(argc, argv, options, error)) {
    case QvkCommand::Help:
        std::fputs(QvkUsage(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case QvkCommand::Version:
        std::printf("qvk (Quillvane) %s\n", QV_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case QvkCommand::Error:
        std::fprintf(stderr, "qvk: %s\n", PrintableName(error).c_str());
        return 1;
    case QvkCommand::Run:
        break;
    }
    return RunQvk(options);
}
