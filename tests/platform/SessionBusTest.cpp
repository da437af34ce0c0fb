// The session bus is connected on a thread before the application object is
// made; Qt must still take main()'s thread for its main one.
#include "Accessibility.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QStringList warnings;

void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << text;
}

TEST(SessionBus, ConnectedBeforeTheApplicationObjectLeavesQtTheMainThread)
{
    // A bus that takes the connection and never answers keeps the connecting
    // thread inside Qt while the application object is made.
    char folder[] = "/tmp/qvbus-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/bus";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    qInstallMessageHandler(collectWarning);
    std::jthread bus = connectSessionBus();
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    {
        int argc = 1;
        char name[] = "qvsessionbus_test";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        // The connection fails once the bus hangs up, and the thread ends.
        close(accepted);
        close(listener);
        bus.join();
    }
    qInstallMessageHandler(nullptr);
    unlink(path.c_str());
    rmdir(folder);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
