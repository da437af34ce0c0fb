#include "MediaService.h"

#include "ErrorDisplay.h"

#include <dlfcn.h>

namespace {

// Loaded by its plain name from here, inside the program: the loader then
// searches the program's RUNPATH, which leads to our private library folder.
constexpr const char *ModuleFile = "libqvmedia.so";

MediaService *loadService()
{
    void *module = dlopen(ModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // The loader's reason starts with the file name, which the text already gives.
        const QString file = QLatin1String(ModuleFile);
        QString reason = QString::fromLocal8Bit(dlerror());
        if (reason.startsWith(file + QLatin1String(": ")))
            reason.remove(0, file.size() + 2);
        throw PlatformError(QStringLiteral("Cannot load the media module %1: %2").arg(file, reason));
    }
    // Never unloaded: Qt Multimedia keeps threads and registrations for the run.
    auto *entry = reinterpret_cast<MediaServiceEntry *>(dlsym(module, MediaServiceEntryName));
    if (!entry)
        throw PlatformError(QStringLiteral("The media module %1 has no entry \"%2\"")
                                .arg(QLatin1String(ModuleFile), QLatin1String(MediaServiceEntryName)));
    return entry();
}

}  // namespace

MediaService &mediaService()
{
    static MediaService *const service = loadService();
    return *service;
}
