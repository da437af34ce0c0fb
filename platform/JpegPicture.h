#pragma once
// Decodes a JPEG (JFIF) picture with libjpeg.

#include <QByteArray>
#include <QImage>

// Gives the decoded picture, or a null image when the bytes are not a JPEG
// that libjpeg can read.
QImage decodeJpeg(const QByteArray &bytes);
