#include "MediaFramework.h"

#include <QStringList>

#include <gst/gst.h>

#include <dlfcn.h>
#include <vector>

namespace {

struct Provider {
    const char *package;
    const char *what;
    std::vector<const char *> elements;
};

// What Qt 6's GStreamer player, its audio output and its video output are
// made of, by the Debian package that installs each element. Decoders are
// not here: a file whose decoder is missing gets the service's own error.
const std::vector<Provider> Providers = {
    {"libgstreamer1.0-0", "GStreamer's core elements",
     {"input-selector", "queue", "identity", "fakesink", "typefind", "filesrc"}},
    {"gstreamer1.0-plugins-base", "the GStreamer base plugins",
     {"uridecodebin", "decodebin", "videoconvert", "audioconvert", "audioresample", "volume"}},
    {"gstreamer1.0-plugins-good", "the GStreamer good plugins", {"autoaudiosink"}},
};

const QString Lead = QStringLiteral("The media player cannot work on this system: ");

// GStreamer is loaded only here, when the check runs: linked into the
// program, it and what it needs would be loaded at every start-up. Qt's
// media service later loads the same library, which is then already there.
struct GStreamer {
    decltype(&gst_init_check) initCheck = nullptr;
    decltype(&gst_element_factory_find) findFactory = nullptr;
    decltype(&gst_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;

    template <class Function>
    static bool resolve(void *library, const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }

    // Nothing when the library and its functions are there, else the
    // loader's reason. The library stays loaded for the media service.
    static std::optional<QString> load(GStreamer &gst)
    {
        void *library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (library && resolve(library, "gst_init_check", gst.initCheck)
            && resolve(library, "gst_element_factory_find", gst.findFactory)
            && resolve(library, "gst_object_unref", gst.unref) && resolve(library, "g_error_free", gst.freeError))
            return std::nullopt;
        const char *reason = dlerror();
        return QString::fromLocal8Bit(reason ? reason : "no reason given");
    }
};

std::optional<QString> findFault()
{
    // Another media backend chosen for Qt does not go through GStreamer.
    if (qEnvironmentVariable("QT_MEDIA_BACKEND", QStringLiteral("gstreamer")) != QLatin1String("gstreamer"))
        return std::nullopt;

    const auto doesNotStart = [](const QString &reason) {
        return Lead + QStringLiteral("GStreamer does not start (%1). It comes with the Debian package "
                                     "libgstreamer1.0-0.").arg(reason);
    };
    GStreamer gst;
    if (const std::optional<QString> reason = GStreamer::load(gst))
        return doesNotStart(*reason);
    GError *error = nullptr;
    if (!gst.initCheck(nullptr, nullptr, &error)) {
        const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
        if (error)
            gst.freeError(error);
        return doesNotStart(reason);
    }

    QStringList missing, packages;
    for (const Provider &provider : Providers) {
        bool lacking = false;
        for (const char *name : provider.elements) {
            if (GstElementFactory *factory = gst.findFactory(name)) {
                gst.unref(factory);
                continue;
            }
            missing << QString::fromLatin1(name);
            lacking = true;
        }
        if (lacking)
            packages << QStringLiteral("%1 (%2)").arg(QLatin1String(provider.package), QLatin1String(provider.what));
    }
    if (missing.isEmpty())
        return std::nullopt;
    QString install = packages.takeLast();
    if (!packages.isEmpty())
        install = packages.join(QStringLiteral(", ")) + QStringLiteral(" and ") + install;
    const auto plural = [](qsizetype n) { return n > 1 ? QStringLiteral("s") : QString(); };
    return Lead + QStringLiteral("GStreamer lacks the element%1 %2. Install the Debian package%3 %4.")
                      .arg(plural(missing.size()), missing.join(QStringLiteral(", ")), plural(packages.size() + 1),
                           install);
}

}  // namespace

std::optional<QString> mediaFrameworkFault()
{
    static const std::optional<QString> fault = findFault();
    return fault;
}
