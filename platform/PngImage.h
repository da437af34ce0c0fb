#pragma once
// Reads a PNG file with Qt's own reader. Left to find the format itself, Qt
// first loads every image-format plugin to ask whether one reads PNG better,
// a millisecond or more that start-up need not pay.

#include <QImage>
#include <QString>

// A null image when the file is missing or not a PNG.
QImage readPng(const QString &file);
