#pragma once
// The picture a video frame holds, as an image to paint.

#include <QImage>
#include <QVideoFrame>

// The size of the picture `frame` shows: its own, turned where the frame is
// to be shown rotated by a quarter turn.
QSize pictureSize(const QVideoFrame &frame);

// Converts `frame` into an image of pictureSize(), mirrored and rotated as
// the frame asks to be shown, keeping the frame as it is. The YUV layouts that decoders give (4:2:0 and 4:2:2, planar, with
// chroma pairs or packed) are converted on the processor with the frame's
// colour matrix and range, and RGB layouts copied; Qt's own conversion,
// which may go through the graphics stack, takes any other layout. A frame
// that holds no picture, cannot be read or is smaller than its format says
// gives a null image.
QImage framePicture(const QVideoFrame &frame);
