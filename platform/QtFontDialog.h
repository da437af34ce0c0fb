#pragma once
// The real font dialog: face, style, size, underline, strikeout and colour.

#include "Prompts.h"

#include <optional>

class QWidget;

std::optional<FontChoice> runFontDialog(const FontChoice &initial, QWidget *parent);
