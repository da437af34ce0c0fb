// Copied into an installed bin folder beside quillvane, with the same RUNPATH,
// it looks up what the program looks up and prints where each lookup lands:
//   library <file the processor library was loaded from> <its family answer>
//   media <file the media module was loaded from>
//   help <the help file found, or nothing>
// When the library or the module cannot be loaded it says why on standard
// error, and exits non-zero after the help line.
#include "HelpViewer.h"
#include "ErrorDisplay.h"
#include "MediaService.h"
#include "ProcessorLibrary.h"
#include "cpuinf32.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int status = 0;
    try {
        // The spelling the commands use.
        const ProcessorLibrary library(QStringLiteral("Cpuinf32.dll"));
        WinCpuIdEntry *wincpuid = library.entry<WinCpuIdEntry>("wincpuid");
        Dl_info where{};
        if (dladdr(reinterpret_cast<void *>(wincpuid), &where) == 0 || !where.dli_fname)
            return 1;
        std::printf("library %s %u\n", where.dli_fname, unsigned(wincpuid()));
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        status = 1;
    }
    try {
        Dl_info where{};
        if (dladdr(&mediaService(), &where) == 0 || !where.dli_fname)
            return 1;
        std::printf("media %s\n", where.dli_fname);
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        status = 1;
    }
    std::printf("help %s\n", qPrintable(HelpViewer::locate(QStringLiteral("codedec.hlp"))));
    return status;
}
