#pragma once
// The real font dialog: face, style, size, underline, strikeout and colour.

#include "Prompts.h"

#include <optional>

class QWidget;

// Runs the dialog modally over `parent`, starting from `initial`. Gives the
// confirmed choice, or nothing on cancel. What the user didn't change comes
// back exactly as it went in, even where the dialog can only show something
// close to it (a substituted face, a size in pixels).
std::optional<FontChoice> runFontDialog(const FontChoice &initial, QWidget *parent);
