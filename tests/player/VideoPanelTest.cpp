#include "VideoPanel.h"

#include "Fonts.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <algorithm>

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

// A frame of one colour, as a player would send it.
QVideoFrame solidFrame(QSize size, QColor colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const quint32 pixel = 0xff000000u | colour.rgb();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0));
        std::fill(line, line + size.width(), pixel);
    }
    frame.unmap();
    return frame;
}

const QColor Surface(0, 0, 0), Red(255, 0, 0), Blue(0, 0, 255);

struct FrameCase {
    const char *name;
    QSize frame;
    QRect picture;  // within the 609 x 305 panel
};

class FillsThePanel : public ::testing::TestWithParam<FrameCase> {};

// The picture keeps its proportions: it reaches the panel's height or its
// width, whichever comes first, and the surface shows beside it.
TEST_P(FillsThePanel, WithTheFramesProportionsCentred)
{
    const FrameCase c = GetParam();
    VideoPanel panel;
    panel.resize(609, 305);
    panel.setVideoShown(true);
    panel.videoOutput()->setVideoFrame(solidFrame(c.frame, Red));

    EXPECT_EQ(panel.pictureRect(), c.picture);
    const QImage image = panel.grab().toImage();
    const QRect inside = c.picture.adjusted(1, 1, -1, -1);
    for (const QPoint p : {inside.topLeft(), inside.bottomRight(), c.picture.center()})
        EXPECT_EQ(image.pixelColor(p), Red) << p.x() << "," << p.y();
    for (const QPoint p : {c.picture.topLeft() - QPoint(1, 1), c.picture.bottomRight() + QPoint(1, 1)})
        if (image.rect().contains(p))
            EXPECT_EQ(image.pixelColor(p), Surface) << p.x() << "," << p.y();
}

INSTANTIATE_TEST_SUITE_P(VideoPanel, FillsThePanel,
                         ::testing::Values(FrameCase{"FourByThree", {160, 120}, {101, 0, 406, 305}},
                                           FrameCase{"Wide", {320, 90}, {0, 67, 609, 171}},
                                           FrameCase{"PanelShaped", {609, 305}, {0, 0, 609, 305}},
                                           FrameCase{"Tiny", {32, 24}, {101, 0, 406, 305}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VideoPanel, PaintsEachNewFrameAndTheCaptionWhileTheVideoIsHidden)
{
    VideoPanel panel;
    panel.resize(609, 305);
    const QPoint middle(304, 152), side(20, 152);
    const auto at = [&](QPoint p) { return panel.grab().toImage().pixelColor(p); };

    // Frames that arrive before the video is shown are kept for it.
    panel.videoOutput()->setVideoFrame(solidFrame({160, 120}, Red));
    EXPECT_NE(at(middle), Red);
    panel.setVideoShown(true);
    EXPECT_EQ(at(middle), Red);
    EXPECT_EQ(at(side), Surface);

    panel.videoOutput()->setVideoFrame(solidFrame({160, 120}, Blue));
    EXPECT_EQ(at(middle), Blue);

    // The picture follows the panel's size.
    panel.resize(300, 200);
    EXPECT_EQ(panel.pictureRect(), QRect(17, 0, 266, 200));
    EXPECT_EQ(panel.grab().toImage().pixelColor(18, 100), Blue);
    EXPECT_EQ(panel.grab().toImage().pixelColor(15, 100), Surface);
    panel.resize(609, 305);

    // A frame to be shown a quarter turned takes the panel upright.
    QVideoFrame upright = solidFrame({160, 120}, Blue);
    upright.setRotationAngle(QVideoFrame::Rotation90);
    panel.videoOutput()->setVideoFrame(upright);
    EXPECT_EQ(panel.pictureRect(), QRect(190, 0, 228, 305));
    EXPECT_EQ(at({192, 152}), Blue);
    EXPECT_EQ(at({187, 152}), Surface);

    // No frame at all, as the sink has after a stop: only the surface.
    panel.videoOutput()->setVideoFrame(QVideoFrame());
    EXPECT_TRUE(panel.pictureRect().isEmpty());
    EXPECT_EQ(at(middle), Surface);

    // Hidden and shown again, the last video's frame is gone.
    panel.videoOutput()->setVideoFrame(solidFrame({160, 120}, Red));
    panel.setVideoShown(false);
    EXPECT_FALSE(panel.isVideoShown());
    panel.setVideoShown(true);
    EXPECT_EQ(at(middle), Surface);
}

}  // namespace
