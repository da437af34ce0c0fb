// The application's style draws what the desktop's default style draws; only
// how it reads the extension arrows differs.

#include "ApplicationStyle.h"
#include "PngImage.h"

#include <QIcon>
#include <QImage>
#include <QStyleOption>
#include <gtest/gtest.h>

namespace {

struct Arrow {
    const char *name;
    QStyle::StandardPixmap pixmap;
    Qt::LayoutDirection direction;
};

class ApplicationStyleArrow : public ::testing::TestWithParam<Arrow> {};

} // namespace

TEST_P(ApplicationStyleArrow, IsTheDefaultStylesOwnAtEverySize)
{
    ApplicationStyle ours;
    QProxyStyle desktops;  // the default style, as ours wraps it
    QStyleOption option;
    // The direction travels in the option, which is where the style looks to choose between the
    // left-to-right arrow and its mirrored form.
    option.direction = GetParam().direction;
    const QIcon expected = desktops.standardIcon(GetParam().pixmap, &option);
    const QIcon icon = ours.standardIcon(GetParam().pixmap, &option);
    // With no sizes the two lists would still compare equal and the loop below would check
    // nothing, so an empty list has to stop the test.
    ASSERT_FALSE(expected.availableSizes().isEmpty());
    EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    for (const QSize size : expected.availableSizes())
        EXPECT_TRUE(icon.pixmap(size).toImage() == expected.pixmap(size).toImage()) << size.width();
}

// The first argument, the prefix, is left empty. The lambda at the end makes each arrow's name the
// suffix of its test, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , ApplicationStyleArrow,
    ::testing::Values(Arrow{"Horizontal", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
                      Arrow{"HorizontalRightToLeft", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
                      Arrow{"Vertical", QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
                      Arrow{"VerticalRightToLeft", QStyle::SP_ToolBarVerticalExtensionButton, Qt::RightToLeft}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApplicationStyle, OtherIconsAreTheDefaultStyles)
{
    ApplicationStyle ours;
    QProxyStyle desktops;
    const QIcon expected = desktops.standardIcon(QStyle::SP_DialogOkButton);
    ASSERT_FALSE(expected.availableSizes().isEmpty());
    // Compared as images at 16 pixels, because two icon objects cannot be compared with each other
    // directly.
    EXPECT_TRUE(ours.standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage() == expected.pixmap(16).toImage());
}

TEST(PngImage, ReadsAPngAndNothingElse)
{
    // The picture lies in Qt's own compiled-in resources, so the test needs no file on disk.
    EXPECT_EQ(readPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-16.png")).width(), 16);
    EXPECT_TRUE(readPng(QStringLiteral(":/no/such.png")).isNull());
}
