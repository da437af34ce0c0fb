#pragma once
// The program names the fonts it was designed with ("MS Sans Serif",
// "Arial Black"); on Linux they are drawn with free look-alikes.

#include <QFont>

#include <thread>

// Reads the system's font configuration on a thread of its own (a few
// milliseconds), to overlap the connection to the window system; Qt's font
// database then finds it loaded. Join before the first font is looked up.
std::jthread readFontConfiguration();

void installFontSubstitutes();

// "MS Sans Serif" at 11 pixels: the window's font, and the editor's at first.
QFont windowFont();
