#pragma once
// The picture a video frame holds, as an image to paint.

#include <QImage>
#include <QVideoFrame>

// Converts `frame` into an RGB32 image of the frame's size, keeping the
// frame as it is. The planar YUV layouts that the decoders here give (4:2:0
// and 4:2:2, chroma in two planes or interleaved) are converted on the
// processor with the frame's colour matrix and range; Qt's own conversion,
// which may go through the graphics stack, takes any other layout. A frame
// that holds no picture or cannot be read gives a null image.
QImage framePicture(const QVideoFrame &frame);
