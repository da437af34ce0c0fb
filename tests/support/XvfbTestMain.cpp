// gtest main for tests that look at a real screen: the tests run on an X
// server of their own (Xvfb, on whichever display number is free), through
// Qt's xcb platform, so that what they grab is what a user would see. Only
// listing the tests needs no server.
#include "Fonts.h"
#include "PrivateXServer.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    PrivateXServer server;
    if (::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (!server.start()) {
            std::fprintf(stderr, "could not start Xvfb (package xvfb)\n");
            return 1;
        }
        setenv("DISPLAY", server.display().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        installFontSubstitutes();
        status = RUN_ALL_TESTS();
    }
    return status;
}
