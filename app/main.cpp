// Quillvane: start-up and shutdown.

#include "Application.h"
#include "ErrorDisplay.h"
#include "Fonts.h"
#include "QtPrompts.h"
#include "TForm1.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool displayAvailable()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    // Without this check Qt aborts with a long message and a core dump.
    if (!displayAvailable()) {
        std::fprintf(stderr, "quillvane: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    Application app(argc, argv);
    installFontSubstitutes();
    try {
        TForm1 form;
        Form1 = &form;
        app.setErrorDisplay(&form.prompts());
        form.show();
        app.exec();
        app.setErrorDisplay(nullptr);
    } catch (...) {
        QtPrompts display(nullptr, {});
        showCurrentException(display);
    }
    return 0;
}
