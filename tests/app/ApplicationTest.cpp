// The application object's backstop: an exception that escapes an event
// handler outside the guarded handlers is shown in the standard error display,
// and the program goes on.

#include "Application.h"
#include "ApplicationStyle.h"
#include "ErrorDisplay.h"
#include "ScriptedPrompts.h"

#include <QEvent>
#include <gtest/gtest.h>

namespace {

// Throws out of event() itself on each QEvent::User, with no handler of its own in between; other
// event types go to QObject.
class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, so `handled` shows that the event arrived although event()
        // does not return for it.
        ++handled;
        throw PlatformError(QStringLiteral("The file cannot be read."));
    }
};

TEST(Application, ShowsAnExceptionThatEscapesAnEventAndGoesOn)
{
    ScriptedPrompts prompts;
    // `prompts` is a local of this test while the application lives on in main(), hence the reset
    // to nullptr at the end.
    static_cast<Application *>(QCoreApplication::instance())->setErrorDisplay(&prompts);
    Throwing receiver;

    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &sent);
    // The two ways in differ: sendEvent() calls the receiver at once, postEvent() queues a heap
    // event that Qt then owns and processEvents() delivers.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    EXPECT_EQ(receiver.handled, 2) << "the loop went on after the first";
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const ShownMessage &m : prompts.messages) {
        EXPECT_EQ(m.text, QStringLiteral("The file cannot be read."));
        EXPECT_EQ(m.caption, QCoreApplication::applicationName());
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
        EXPECT_EQ(m.icon, MsgIcon::Error);
    }
    static_cast<Application *>(QCoreApplication::instance())->setErrorDisplay(nullptr);
}

TEST(Application, UsesTheApplicationStyle)
{
    EXPECT_NE(dynamic_cast<ApplicationStyle *>(QApplication::style()), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the Application is made, as Qt chooses its platform plugin in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
