/*
 * Wraps the dynamic loader so that a library is open exactly as long as its object lives, and
 * failures come out as PlatformError. Pointers from lookUp() must not be called after that.
 */
#include "ProcessorLibrary.h"

#include "ErrorDisplay.h"

#include <QFile>

#include <dlfcn.h>

QString libraryFileName(const QString &plainName)
{
    // Lowered first, so that ".DLL" is dropped too.
    QString base = plainName.toLower();
    if (base.endsWith(QLatin1String(".dll")))
        base.chop(4);
    return QLatin1String("lib") + base + QLatin1String(".so");
}

// fileName_ must stay declared before handle_, whose initializer reads it. RTLD_NOW makes
// unresolved symbols fail here, not at a later call.
ProcessorLibrary::ProcessorLibrary(const QString &plainName)
    : fileName_(libraryFileName(plainName)),
      handle_(dlopen(QFile::encodeName(fileName_).constData(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_) {
        // The loader's reason starts with the file name, which the text already gives.
        QString reason = QString::fromLocal8Bit(dlerror());
        if (reason.startsWith(fileName_ + QLatin1String(": ")))
            reason.remove(0, fileName_.size() + 2);
        throw PlatformError(
            QStringLiteral("Cannot load the processor information library %1: %2").arg(fileName_, reason));
    }
}

ProcessorLibrary::~ProcessorLibrary() { dlclose(handle_); }

void *ProcessorLibrary::lookUp(const char *name) const
{
    void *address = dlsym(handle_, name);
    if (!address)
        throw PlatformError(QStringLiteral("The processor information library %1 has no entry \"%2\"")
                                .arg(fileName_, QLatin1String(name)));
    return address;
}
