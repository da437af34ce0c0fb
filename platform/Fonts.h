#pragma once
// The program names the fonts it was designed with ("MS Sans Serif",
// "Arial Black"); on Linux they are drawn with free look-alikes.

#include <QFont>

void installFontSubstitutes();

// "MS Sans Serif" at 11 pixels: the window's font, and the editor's at first.
QFont windowFont();
