#include "FramePicture.h"

#include <QVideoFrameFormat>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Format = QVideoFrameFormat::PixelFormat;

struct Yuv {
    int y, u, v;
};

bool fullHeightChroma(Format format)
{
    return format == Format::Format_YUV422P || format == Format::Format_YUYV || format == Format::Format_UYVY;
}

// A frame of `format` whose pixel (x, y) has the samples `at(x, y)`; the
// chroma of each subsampled block is taken from its top-left pixel.
QVideoFrame makeFrame(Format format, QSize size, QVideoFrameFormat::ColorSpace space,
                      QVideoFrameFormat::ColorRange range, const std::function<Yuv(int, int)> &at)
{
    QVideoFrameFormat layout(size, format);
    layout.setColorSpace(space);
    layout.setColorRange(range);
    QVideoFrame frame(layout);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const bool interleaved = format == Format::Format_NV12 || format == Format::Format_NV21;
    const bool vFirst = format == Format::Format_YV12 || format == Format::Format_NV21;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const Yuv s = at(x, y);
            // Packed 4:2:2: Y0 U Y1 V, or U Y0 V Y1.
            uchar *packed = frame.bits(0) + y * frame.bytesPerLine(0) + x / 2 * 4;
            if (format == Format::Format_YUYV || format == Format::Format_UYVY) {
                const bool yuyv = format == Format::Format_YUYV;
                packed[(yuyv ? 0 : 1) + x % 2 * 2] = uchar(s.y);
                if (x % 2 == 0) {
                    packed[yuyv ? 1 : 0] = uchar(s.u);
                    packed[yuyv ? 3 : 2] = uchar(s.v);
                }
                continue;
            }
            frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(s.y);
            if (x % 2 || (!fullHeightChroma(format) && y % 2))
                continue;
            const int cy = fullHeightChroma(format) ? y : y / 2;
            if (interleaved) {
                uchar *pair = frame.bits(1) + cy * frame.bytesPerLine(1) + x;
                pair[0] = uchar(vFirst ? s.v : s.u);
                pair[1] = uchar(vFirst ? s.u : s.v);
            } else {
                frame.bits(vFirst ? 2 : 1)[cy * frame.bytesPerLine(1) + x / 2] = uchar(s.u);
                frame.bits(vFirst ? 1 : 2)[cy * frame.bytesPerLine(2) + x / 2] = uchar(s.v);
            }
        }
    frame.unmap();
    return frame;
}

bool near(QColor seen, QColor wanted, int by)
{
    return std::abs(seen.red() - wanted.red()) <= by && std::abs(seen.green() - wanted.green()) <= by &&
           std::abs(seen.blue() - wanted.blue()) <= by;
}

const Format Layouts[] = {Format::Format_YUV420P, Format::Format_YV12, Format::Format_YUV422P, Format::Format_NV12,
                          Format::Format_NV21,    Format::Format_YUYV, Format::Format_UYVY};

struct ColourCase {
    const char *name;
    QVideoFrameFormat::ColorSpace space;
    QVideoFrameFormat::ColorRange range;
    Yuv samples;
    QColor colour;
};

constexpr auto BT601 = QVideoFrameFormat::ColorSpace_BT601, BT709 = QVideoFrameFormat::ColorSpace_BT709,
               BT2020 = QVideoFrameFormat::ColorSpace_BT2020, Unstated = QVideoFrameFormat::ColorSpace_Undefined;
constexpr auto Video = QVideoFrameFormat::ColorRange_Video, Full = QVideoFrameFormat::ColorRange_Full,
               Unknown = QVideoFrameFormat::ColorRange_Unknown;

// The primaries and the ends of the grey scale as the standards code them.
const ColourCase Colours[] = {
    {"601 black", BT601, Video, {16, 128, 128}, {0, 0, 0}},
    {"601 white", BT601, Video, {235, 128, 128}, {255, 255, 255}},
    {"601 red", BT601, Video, {81, 90, 240}, {255, 0, 0}},
    {"601 green", BT601, Video, {145, 54, 34}, {0, 255, 0}},
    {"601 blue", BT601, Video, {41, 240, 110}, {0, 0, 255}},
    {"unstated is 601", Unstated, Unknown, {81, 90, 240}, {255, 0, 0}},
    {"709 red", BT709, Video, {63, 102, 240}, {255, 0, 0}},
    {"709 green", BT709, Video, {173, 42, 26}, {0, 255, 0}},
    {"709 blue", BT709, Video, {32, 240, 118}, {0, 0, 255}},
    {"2020 red", BT2020, Video, {74, 97, 240}, {255, 0, 0}},
    {"2020 blue", BT2020, Video, {29, 240, 118}, {0, 0, 255}},
    {"full-range black", BT601, Full, {0, 128, 128}, {0, 0, 0}},
    {"full-range white", BT601, Full, {255, 128, 128}, {255, 255, 255}},
    {"full-range red", BT601, Full, {76, 85, 255}, {255, 0, 0}},
    {"full-range blue", BT601, Full, {29, 255, 107}, {0, 0, 255}},
};

// Each layout, with neighbouring chroma blocks in different colours, so
// that a sample taken from the wrong plane, pair, column or row shows.
TEST(FramePicture, EveryLayoutShowsEachBlocksColour)
{
    const ColourCase *const blocks[] = {&Colours[2], &Colours[3], &Colours[4], &Colours[1]};  // red green blue white
    for (const Format format : Layouts) {
        const int rowsPerBlock = fullHeightChroma(format) ? 1 : 2;
        const auto block = [&](int x, int y) { return blocks[(x / 2 + y / rowsPerBlock) % 4]; };
        const QImage picture =
            framePicture(makeFrame(format, {8, 4}, BT601, Video, [&](int x, int y) { return block(x, y)->samples; }));
        const std::string name = QVideoFrameFormat::pixelFormatToString(format).toStdString();
        ASSERT_EQ(picture.size(), QSize(8, 4)) << name;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_TRUE(near(picture.pixelColor(x, y), block(x, y)->colour, 3))
                    << name << " at " << x << "," << y << ": " << block(x, y)->name << " shows as "
                    << picture.pixelColor(x, y).name().toStdString();
    }
}

TEST(FramePicture, FollowsTheFramesMatrixAndRange)
{
    for (const ColourCase &c : Colours) {
        const QImage picture = framePicture(
            makeFrame(Format::Format_YUV420P, {2, 2}, c.space, c.range, [&](int, int) { return c.samples; }));
        EXPECT_TRUE(near(picture.pixelColor(1, 1), c.colour, 3))
            << c.name << " shows as " << picture.pixelColor(1, 1).name().toStdString();
    }
}

// Samples that are not the standards' own colours: our conversion and Qt's
// agree on every pixel of a ramp through all of them. Qt's conversion on the
// processor knows BT.601 video range only, and gets planar 4:2:2 wrong.
TEST(FramePicture, AgreesWithQtsConversion)
{
    for (const Format format : Layouts) {
        if (format == Format::Format_YUV422P)
            continue;
        const QVideoFrame frame = makeFrame(format, {64, 32}, BT601, Video, [](int x, int y) {
            return Yuv{(x * 4 + y) % 256, (x / 2 * 8) % 256, 255 - (y / 2 * 16) % 256};
        });
        const QImage ours = framePicture(frame);
        const QImage qts = frame.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ours.size(), qts.size());
        int worst = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QColor a = ours.pixelColor(x, y), b = qts.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 3) << QVideoFrameFormat::pixelFormatToString(format).toStdString();
    }
}

TEST(FramePicture, CopiesRgbLayoutsAndLeavesOthersToQt)
{
    QVideoFrame rgb(QVideoFrameFormat({3, 2}, Format::Format_BGRX8888));
    ASSERT_TRUE(rgb.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 2; ++y)
        std::fill_n(reinterpret_cast<quint32 *>(rgb.bits(0) + y * rgb.bytesPerLine(0)), 3, 0xff00ff00u);
    rgb.unmap();
    const QImage copied = framePicture(rgb);
    ASSERT_EQ(copied.size(), QSize(3, 2));
    EXPECT_EQ(copied.pixelColor(2, 1), QColor(0, 255, 0));

    // Grey only: dark on the left, light on the right.
    QVideoFrame grey(QVideoFrameFormat({4, 2}, Format::Format_Y8));
    ASSERT_TRUE(grey.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            grey.bits(0)[y * grey.bytesPerLine(0) + x] = x < 2 ? 30 : 220;
    grey.unmap();
    const QImage converted = framePicture(grey);
    ASSERT_EQ(converted.size(), QSize(4, 2));
    EXPECT_LT(converted.pixelColor(0, 1).lightness() + 100, converted.pixelColor(3, 1).lightness());
}

// The last column of an odd width has a chroma pair of its own.
TEST(FramePicture, ConvertsAnOddWidth)
{
    const QImage picture = framePicture(makeFrame(Format::Format_YUV420P, {7, 4}, BT601, Video, [](int x, int) {
        return x < 6 ? Colours[2].samples : Colours[4].samples;  // red, then blue
    }));
    ASSERT_EQ(picture.size(), QSize(7, 4));
    EXPECT_TRUE(near(picture.pixelColor(5, 3), Colours[2].colour, 3));
    EXPECT_TRUE(near(picture.pixelColor(6, 3), Colours[4].colour, 3));
}

// Qt's own frames of an odd height leave out the last chroma row; such a
// frame gives no picture rather than a read past its planes.
TEST(FramePicture, NeverReadsPastAPlane)
{
    QVideoFrame frame(QVideoFrameFormat({8, 3}, Format::Format_YUV420P));
    ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
    const bool lacksARow = frame.mappedBytes(2) < frame.bytesPerLine(2) + 4;
    frame.unmap();
    if (!lacksARow)
        GTEST_SKIP() << "this Qt gives frames their whole chroma";
    EXPECT_TRUE(framePicture(frame).isNull());
}

struct TurnCase {
    const char *name;
    QVideoFrame::RotationAngle angle;
    bool mirrored;
    QSize size;
    QPoint red;  // where the stored frame's left half, red, ends up: its corner pixel (0, 0)
    QPoint blue;  // and its right half's corner pixel (3, 1)
};

const TurnCase Turns[] = {
    {"upright", QVideoFrame::Rotation0, false, {4, 2}, {0, 0}, {3, 1}},
    {"mirrored", QVideoFrame::Rotation0, true, {4, 2}, {3, 0}, {0, 1}},
    {"quarter turn", QVideoFrame::Rotation90, false, {2, 4}, {1, 0}, {0, 3}},
    {"half turn", QVideoFrame::Rotation180, false, {4, 2}, {3, 1}, {0, 0}},
    {"three quarters", QVideoFrame::Rotation270, false, {2, 4}, {0, 3}, {1, 0}},
    {"mirrored, quarter turn", QVideoFrame::Rotation90, true, {2, 4}, {1, 3}, {0, 0}},
};

// Turned clockwise as the frame asks, after mirroring about the upright axis.
TEST(FramePicture, ShowsTheFrameTurnedAndMirroredAsItAsks)
{
    for (const TurnCase &c : Turns) {
        QVideoFrame frame = makeFrame(Format::Format_YUV420P, {4, 2}, BT601, Video, [](int x, int) {
            return x < 2 ? Colours[2].samples : Colours[4].samples;  // red, then blue
        });
        frame.setRotationAngle(c.angle);
        frame.setMirrored(c.mirrored);
        EXPECT_EQ(pictureSize(frame), c.size) << c.name;
        const QImage picture = framePicture(frame);
        ASSERT_EQ(picture.size(), c.size) << c.name;
        EXPECT_TRUE(near(picture.pixelColor(c.red), Colours[2].colour, 3)) << c.name;
        EXPECT_TRUE(near(picture.pixelColor(c.blue), Colours[4].colour, 3)) << c.name;
    }
}

TEST(FramePicture, NoFrameIsNoPicture)
{
    EXPECT_TRUE(framePicture(QVideoFrame()).isNull());
}

}  // namespace
