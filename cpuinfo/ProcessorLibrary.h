#pragma once
// The processor-information library, loaded by its plain name for the span of
// one command. dlopen is called here, inside the program itself, because a
// RUNPATH of $ORIGIN is searched only for the object that calls dlopen.

#include <QString>

// The file the plain name stands for: letter case folded and ".dll" dropped,
// so "Cpuinf32.dll" and "cpuinf32.dll" both give "libcpuinf32.so".
QString libraryFileName(const QString &plainName);

class ProcessorLibrary {
public:
    // Loads the library through the ordinary library search. Throws
    // PlatformError naming the file and the loader's reason when it can't.
    explicit ProcessorLibrary(const QString &plainName);
    // Releases the library.
    ~ProcessorLibrary();
    ProcessorLibrary(const ProcessorLibrary &) = delete;
    ProcessorLibrary &operator=(const ProcessorLibrary &) = delete;

    // The entry called `name`, of type Entry. Throws PlatformError naming the
    // library and the entry when it is missing.
    template <class Entry>
    Entry *entry(const char *name) const
    {
        return reinterpret_cast<Entry *>(lookUp(name));
    }

private:
    void *lookUp(const char *name) const;

    QString fileName_;
    void *handle_;
};
