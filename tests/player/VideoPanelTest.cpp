#include "VideoPanel.h"

#include "Fonts.h"

#include <QImage>
#include <QVideoWidget>
#include <gtest/gtest.h>

namespace {

TEST(VideoPanel, IsNamedAfterItsCaptionInTheWindowFont)
{
    const VideoPanel panel;
    EXPECT_EQ(panel.objectName(), "Panel1");
    EXPECT_EQ(panel.accessibleName(), "Panel1");
    EXPECT_EQ(panel.font().family(), windowFont().family());
    EXPECT_EQ(panel.font().pixelSize(), 11);
}

// Caption and surface take the two colours of the scheme; they are made
// different here so that the caption can be found.
TEST(VideoPanel, DrawsItsCaptionCentredInTextColourOnButtonText)
{
    const QColor surface(10, 20, 30), text(250, 240, 0);
    VideoPanel panel;
    panel.resize(609, 305);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::ButtonText, surface);
    palette.setColor(QPalette::Text, text);
    panel.setPalette(palette);

    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), surface);
    EXPECT_EQ(image.pixelColor(608, 304), surface);

    // The caption is what differs from the surface; smoothing blends its
    // edges, but its strokes reach the text colour.
    QRect caption;
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel != surface) {
                caption |= QRect(x, y, 1, 1);
                strongest = std::max(strongest, pixel.red());
                EXPECT_LE(pixel.blue(), 30) << "not a blend of surface and text at " << x << "," << y;
            }
    ASSERT_FALSE(caption.isEmpty()) << "no caption drawn";
    EXPECT_GE(strongest, text.red() - 20);
    EXPECT_LE(caption.height(), 14);
    EXPECT_NEAR(caption.center().x(), 304, 3);
    EXPECT_NEAR(caption.center().y(), 152, 3);
}

TEST(VideoPanel, ShowsVideoOverTheWholePanelOnlyWhenAsked)
{
    QWidget window;
    auto *panel = new VideoPanel(&window);
    panel->setGeometry(104, 88, 609, 305);
    window.show();

    EXPECT_FALSE(panel->videoOutput()->isVisible());
    panel->setVideoShown(true);
    EXPECT_TRUE(panel->videoOutput()->isVisible());
    EXPECT_EQ(panel->videoOutput()->geometry(), QRect(0, 0, 609, 305));
    panel->resize(300, 200);
    EXPECT_EQ(panel->videoOutput()->geometry(), QRect(0, 0, 300, 200));
    panel->setVideoShown(false);
    EXPECT_FALSE(panel->videoOutput()->isVisible());
}

}  // namespace
