/*
 * Turns a video frame into an image the painter can draw. The pixel format picks the way: a known
 * YUV layout is converted here sample by sample, a format with a matching image format is copied,
 * and others go to Qt. Before samples are read here, the frame must be mapped and its planes
 * checked against the size it claims. Mirroring and rotation come last, on the finished image.
 */
#include "FramePicture.h"

#include <QTransform>
#include <QVideoFrameFormat>

#include <algorithm>
#include <optional>

namespace {

// Where sample i of a row of one component lies: at bits(plane) + offset
// + i * step in its row.
struct Samples {
    int plane, offset, step;
};

// A YUV layout: one chroma pair for two pixels of a row, and for two rows
// too where shiftY is 1.
struct Layout {
    int shiftY;
    Samples y, u, v;
};

std::optional<Layout> layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return Layout{1, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    case QVideoFrameFormat::Format_YV12:
        return Layout{1, {0, 0, 1}, {2, 0, 1}, {1, 0, 1}};
    case QVideoFrameFormat::Format_YUV422P:
        return Layout{0, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    case QVideoFrameFormat::Format_NV12:
        // Chroma pairs share plane 1 as U V U V, so U lies at bytes 0, 2, 4 and V at 1, 3, 5. NV21
        // swaps the two offsets.
        return Layout{1, {0, 0, 1}, {1, 0, 2}, {1, 1, 2}};
    case QVideoFrameFormat::Format_NV21:
        return Layout{1, {0, 0, 1}, {1, 1, 2}, {1, 0, 2}};
    case QVideoFrameFormat::Format_YUYV:
        // Four bytes Y U Y V carry two pixels: luma at 0 and 2, U at 1, V at 3.
        return Layout{0, {0, 0, 2}, {0, 1, 4}, {0, 3, 4}};
    case QVideoFrameFormat::Format_UYVY:
        return Layout{0, {0, 1, 2}, {0, 0, 4}, {0, 2, 4}};
    default:
        return std::nullopt;
    }
}

// Whether the mapped frame holds `rows` rows of `count` samples where
// `samples` says, so that converting never reads past a plane.
bool holds(const QVideoFrame &frame, const Samples &samples, int rows, int count)
{
    if (samples.plane >= frame.planeCount())
        return false;
    // The last row counts only up to its last sample, as a plane may end without that row's
    // padding. 1080 rows of 1920 samples at 2048 bytes a line need 1079 * 2048 + 1920 = 2211712
    // bytes. The 64-bit arithmetic keeps large sizes from overflowing.
    const qint64 needed = qint64(rows - 1) * frame.bytesPerLine(samples.plane) + samples.offset +
                          qint64(count - 1) * samples.step + 1;
    return frame.bytesPerLine(samples.plane) >= 0 && needed <= frame.mappedBytes(samples.plane);
}

// Y'CbCr to R'G'B' in 16.16 fixed point, from the matrix's luma weights
// and the range the samples use.
struct Matrix {
    int luma, lumaOffset;
    int vToR, uToG, vToG, uToB;

    explicit Matrix(const QVideoFrameFormat &format)
    {
        double kr = 0.299, kb = 0.114;  // BT.601, also when the frame does not say
        if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709) {
            kr = 0.2126;
            kb = 0.0722;
        } else if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020) {
            kr = 0.2627;
            kb = 0.0593;
        }
        // A frame that doesn't state its range is taken as limited: luma 16 to 235, chroma 16 to
        // 240.
        const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
        const double lumaScale = full ? 1.0 : 255.0 / 219.0, chromaScale = full ? 1.0 : 255.0 / 224.0;
        const double kg = 1.0 - kr - kb;
        const auto fixed = [](double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        luma = fixed(lumaScale);
        lumaOffset = full ? 0 : 16;
        vToR = fixed(2.0 * (1.0 - kr) * chromaScale);
        // Green has no chroma of its own; it is what remains of luma once red and blue are taken
        // out by their weights, hence the division by kg. For BT.601 at full range this gives
        // about 0.344 for U and 0.714 for V, both subtracted in chroma().
        uToG = fixed(2.0 * kb * (1.0 - kb) / kg * chromaScale);
        vToG = fixed(2.0 * kr * (1.0 - kr) / kg * chromaScale);
        uToB = fixed(2.0 * (1.0 - kb) * chromaScale);
    }

    // What one chroma pair adds to red, green and blue.
    struct Chroma {
        int r, g, b;
    };
    Chroma chroma(int u, int v) const
    {
        // 128 is neutral: a pair of 128, 128 adds nothing and leaves a grey.
        u -= 128;
        v -= 128;
        return {vToR * v, -uToG * u - vToG * v, uToB * u};
    }

    QRgb rgb(int y, Chroma c) const
    {
        // 32768 is one half in 16.16, so the shift in clamp rounds to nearest. In limited range
        // luma is 76309: y = 235 gives 219 * 76309 + 32768, which shifts down to 255, and y = 16
        // gives 0.
        const int l = (y - lumaOffset) * luma + 32768;
        const auto clamp = [](int value) { return std::clamp(value >> 16, 0, 255); };
        return qRgb(clamp(l + c.r), clamp(l + c.g), clamp(l + c.b));
    }
};

QImage convertYuv(const QVideoFrame &frame, const Layout &layout)
{
    const int width = frame.width(), height = frame.height();
    // Odd sizes round up, so the last row and column still have chroma: a 5x5 frame in 4:2:0 has 3
    // rows of 3 pairs.
    const int chromaRows = ((height - 1) >> layout.shiftY) + 1, chromaCount = (width + 1) / 2;
    if (!holds(frame, layout.y, height, width) || !holds(frame, layout.u, chromaRows, chromaCount) ||
        !holds(frame, layout.v, chromaRows, chromaCount))
        return {};
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const Matrix matrix(frame.surfaceFormat());
    const auto row = [&](const Samples &samples, int index) {
        return frame.bits(samples.plane) + qsizetype(index) * frame.bytesPerLine(samples.plane) + samples.offset;
    };
    for (int line = 0; line < height; ++line) {
        const uchar *ys = row(layout.y, line);
        const uchar *us = row(layout.u, line >> layout.shiftY), *vs = row(layout.v, line >> layout.shiftY);
        auto *out = reinterpret_cast<QRgb *>(picture.scanLine(line));
        // Two pixels share each pair. At width 5 the last round has x = 4 and uses pair 2 for a
        // single pixel.
        for (int x = 0; x < width; x += 2) {
            const int c = x / 2;
            const Matrix::Chroma pair = matrix.chroma(us[c * layout.u.step], vs[c * layout.v.step]);
            out[x] = matrix.rgb(ys[x * layout.y.step], pair);
            if (x + 1 < width)
                out[x + 1] = matrix.rgb(ys[(x + 1) * layout.y.step], pair);
        }
    }
    return picture;
}

// The frame's samples as an image, as they are stored.
QImage readPicture(const QVideoFrame &frame)
{
    if (!frame.isValid() || frame.size().isEmpty())
        return {};
    const std::optional<Layout> layout = layoutOf(frame.pixelFormat());
    const QImage::Format rgb = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (!layout && rgb == QImage::Format_Invalid)
        return frame.toImage();
    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};
    QImage picture;
    // The row is measured in bytes, so holds() can check it as samples of step 1: 100 pixels of 32
    // bits make 400.
    const int rgbRowBytes = mapped.width() * QImage::toPixelFormat(rgb).bitsPerPixel() / 8;
    if (layout)
        picture = convertYuv(mapped, *layout);
    else if (holds(mapped, Samples{0, 0, 1}, mapped.height(), rgbRowBytes))
        picture = QImage(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0), rgb).copy();
    // The picture owns its pixels by now, through convertYuv() or copy(); an image still pointing
    // into the mapped planes would not outlive this call.
    mapped.unmap();
    return picture;
}

}  // namespace

QSize pictureSize(const QVideoFrame &frame)
{
    // A half turn keeps width and height; a quarter turn makes 640x480 into 480x640.
    const bool quarterTurn = frame.rotationAngle() == QVideoFrame::Rotation90 ||
                             frame.rotationAngle() == QVideoFrame::Rotation270;
    return quarterTurn ? frame.size().transposed() : frame.size();
}

QImage framePicture(const QVideoFrame &frame)
{
    QImage picture = readPicture(frame);
    // Mirrored about the upright axis first, then turned clockwise.
    if (frame.mirrored())
        picture = picture.mirrored(true, false);
    if (frame.rotationAngle() != QVideoFrame::Rotation0)
        picture = picture.transformed(QTransform().rotate(int(frame.rotationAngle())));
    return picture;
}
