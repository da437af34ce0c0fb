// Quillvane: start-up and shutdown.

#include "Accessibility.h"
#include "Application.h"
#include "ErrorDisplay.h"
#include "Fonts.h"
#include "Lzss.h"
#include "QtPrompts.h"
#include "StandardStreams.h"
#include "TForm1.h"

#include <QByteArray>
#include <QList>
#include <QMenuBar>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

bool displayNamed()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// While the window system is being connected, Qt's messages are held back: if
// it cannot connect, Qt aborts after several lines about plugins, and one line
// says more. If it connects, the held messages are passed on as they came.
// The session bus is connected on a thread meanwhile, which may log too.
struct HeldMessage {
    QtMsgType type;
    QString text;
    QByteArray file, function, category;
};
std::mutex heldMessagesLock;
QList<HeldMessage> heldMessages;
QString connectFailure;
bool messagesPassedOn = false;

void holdStartUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock lock(heldMessagesLock);
    if (messagesPassedOn) {
        // Came in while the handler was being taken away.
        lock.unlock();
        qt_message_output(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        if (connectFailure.isEmpty() && QByteArray(context.category).startsWith("qt.qpa"))
            connectFailure = text;
        heldMessages.push_back({type, text, context.file, context.function, context.category});
        return;
    }
    const QString first = connectFailure.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : connectFailure;
    const QByteArray reason = first.toLocal8Bit();
    std::fprintf(stderr, "quillvane: cannot open the window: %s\n", reason.constData());
    std::_Exit(1);
}

// Standard error as Qt would write it, but a full or broken pipe there must
// not stop the window or end it with unsaved work.
std::FILE *messageStream = nullptr;

void passMessageOn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = (qFormatLogMessage(type, context, text) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), messageStream);
}

void passHeldMessagesOn()
{
    messageStream = OpenUnwaitingStream(STDERR_FILENO);
    qInstallMessageHandler(messageStream ? passMessageOn : nullptr);
    const std::lock_guard lock(heldMessagesLock);
    messagesPassedOn = true;
    for (HeldMessage &m : heldMessages) {
        const QMessageLogContext context(m.file.constData(), 0, m.function.constData(), m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    heldMessages.clear();
}

} // namespace

int main(int argc, char **argv)
{
    // A closed standard descriptor would be taken by the window system's
    // connection, and the coder's lines written into it.
    OpenClosedStandardDescriptors();
    // The coder's lines go to standard output, which may be a pipe that
    // nobody reads or nobody is left to read.
    SetDiagnostics(OpenUnwaitingStream(STDOUT_FILENO));
    // Without a display Qt aborts with a long message and a core dump.
    if (!displayNamed()) {
        std::fprintf(stderr, "quillvane: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    qInstallMessageHandler(holdStartUpMessage);
    std::jthread sessionBus = connectSessionBus();
    TForm1::startDecodingPictures();
    Application app(argc, argv);
    passHeldMessagesOn();
    installFontSubstitutes();
    try {
        TForm1 form(nullptr, TForm1::Creation::StartPageFirst);
        Form1 = &form;
        app.setErrorDisplay(&form.prompts());
        // The menu bar and the client area are shown once the window is
        // mapped, still before its first paint: Qt's accessibility bridge
        // looks for its bus as the first controls are shown, and a bare
        // window's are shown after the map too.
        QWidget *const parts[] = {form.menuBar(), form.centralWidget()};
        for (QWidget *part : parts)
            part->hide();
        form.show();
        for (QWidget *part : parts)
            part->show();
        app.exec();
        app.setErrorDisplay(nullptr);
    } catch (...) {
        QtPrompts display(nullptr, {});
        showCurrentException(display);
    }
    // Before the application object goes: a bus that never answers holds
    // the connecting thread inside Qt until libdbus gives up.
    sessionBus.join();
    return 0;
}
