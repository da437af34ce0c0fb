/*
 * Turns a video frame into an image by one of two routes. For the planar formats that layoutOf()
 * recognises, framePicture() maps the frame, convertPlanar() walks it row by row, and a Matrix
 * built once per frame turns each Y, U and V into a pixel. Other formats go to toImage(). The
 * plane pointers hold only while the frame is mapped, so the conversion must finish before
 * unmap().
 */
#include "FramePicture.h"

#include <QVideoFrameFormat>

#include <algorithm>
#include <optional>

namespace {

// Where the samples of one layout lie: chroma subsampled by (1 << shiftX,
// 1 << shiftY), in planes 1 and 2 or, interleaved, in plane 1.
struct Layout {
    int shiftX, shiftY;
    bool interleaved;
    bool vFirst;  // V before U: YV12's planes, NV21's pairs
};

std::optional<Layout> layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return Layout{1, 1, false, false};
    case QVideoFrameFormat::Format_YV12:
        return Layout{1, 1, false, true};
    case QVideoFrameFormat::Format_YUV422P:
        return Layout{1, 0, false, false};
    case QVideoFrameFormat::Format_NV12:
        return Layout{1, 1, true, false};
    case QVideoFrameFormat::Format_NV21:
        return Layout{1, 1, true, true};
    default:
        return std::nullopt;
    }
}

// Y'CbCr to R'G'B' in 16.16 fixed point, from the matrix's luma weights
// and the range the samples use.
struct Matrix {
    int luma, lumaOffset;
    int vToR, uToG, vToG, uToB;

    Matrix(const QVideoFrameFormat &format)
    {
        double kr = 0.299, kb = 0.114;  // BT.601, also when the frame does not say
        if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709) {
            kr = 0.2126;
            kb = 0.0722;
        } else if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020) {
            kr = 0.2627;
            kb = 0.0593;
        }
        const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
        // Limited-range luma runs from 16 to 235, which is 219 steps, and chroma spans 224, so
        // both are stretched to 255. Y = 235 with neutral chroma gives 219 * 76309, which the
        // rounding and shift in rgb() bring to 255.
        const double lumaScale = full ? 1.0 : 255.0 / 219.0, chromaScale = full ? 1.0 : 255.0 / 224.0;
        const double kg = 1.0 - kr - kb;
        const auto fixed = [](double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        luma = fixed(lumaScale);
        lumaOffset = full ? 0 : 16;
        vToR = fixed(2.0 * (1.0 - kr) * chromaScale);
        uToG = fixed(2.0 * kb * (1.0 - kb) / kg * chromaScale);
        vToG = fixed(2.0 * kr * (1.0 - kr) / kg * chromaScale);
        uToB = fixed(2.0 * (1.0 - kb) * chromaScale);
    }

    QRgb rgb(int y, int u, int v) const
    {
        // 32768 is one half in 16.16; added once here, it makes the later shift round to nearest
        // for all three channels.
        const int l = (y - lumaOffset) * luma + 32768;
        u -= 128;
        v -= 128;
        // Limited-range Y = 0 with neutral chroma shifts down to -19, so results must be held to
        // 0..255.
        const auto clamp = [](int value) { return std::clamp(value >> 16, 0, 255); };
        return qRgb(clamp(l + vToR * v), clamp(l - uToG * u - vToG * v), clamp(l + uToB * u));
    }
};

QImage convertPlanar(const QVideoFrame &frame, const Layout &layout)
{
    const int width = frame.width(), height = frame.height();
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const Matrix matrix(frame.surfaceFormat());
    const uchar *yPlane = frame.bits(0);
    const int yStride = frame.bytesPerLine(0);
    const int cStride = frame.bytesPerLine(1);
    for (int row = 0; row < height; ++row) {
        const uchar *ys = yPlane + qsizetype(row) * yStride;
        // With shiftY 1, rows 4 and 5 both read chroma row 2; with 0, each row has its own.
        const qsizetype chromaRow = qsizetype(row >> layout.shiftY) * cStride;
        const uchar *us, *vs;
        int step;  // between one chroma sample and the next
        if (layout.interleaved) {
            const uchar *pairs = frame.bits(1) + chromaRow;
            us = pairs + (layout.vFirst ? 1 : 0);
            vs = pairs + (layout.vFirst ? 0 : 1);
            step = 2;
        } else {
            us = frame.bits(layout.vFirst ? 2 : 1) + chromaRow;
            vs = frame.bits(layout.vFirst ? 1 : 2) + chromaRow;
            step = 1;
        }
        auto *out = reinterpret_cast<QRgb *>(picture.scanLine(row));
        for (int x = 0; x < width; ++x) {
            // Column 5 with shiftX 1 uses chroma sample 2, found at offset 2 in a plane of its own
            // and at offset 4 among interleaved pairs.
            const int c = (x >> layout.shiftX) * step;
            out[x] = matrix.rgb(ys[x], us[c], vs[c]);
        }
    }
    return picture;
}

}  // namespace

QImage framePicture(const QVideoFrame &frame)
{
    if (!frame.isValid() || frame.size().isEmpty())
        return {};
    const std::optional<Layout> layout = layoutOf(frame.pixelFormat());
    if (!layout)
        return frame.toImage();
    // map() is not const, so a copy sharing the same picture is mapped instead of the caller's
    // frame.
    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};
    // Too few planes gives a null image rather than reads through a plane that isn't there.
    const int planesNeeded = layout->interleaved ? 2 : 3;
    QImage picture = mapped.planeCount() >= planesNeeded ? convertPlanar(mapped, *layout) : QImage();
    mapped.unmap();
    return picture;
}
