#pragma once
// Reading RTF into the neutral document model.

#include "RtfDocument.h"

#include <cstddef>
#include <string_view>

namespace rtf {

// Whether `bytes` holds an RTF document: "{\rtf" after any leading blanks.
bool looksLikeRtf(std::string_view bytes);

// Reads the text, paragraphs, line breaks, tabs and character formatting of
// an RTF document. Destinations that hold no text (font, colour and list
// tables, styles, info, notes, headers, pictures, objects, unknown \* groups,
// \bin data) never reach the text, and neither do control words. What a
// writer shows beside the text is read as text: list labels (from the list
// table, else the writer's \listtext), footnote numbers, the symbols of
// SYMBOL fields. Safe on any bytes: it never fails,
// nests at most MaxGroupDepth groups deep (deeper braces are read as text
// groups without their own state), and its memory stays proportional to the
// input. Font names are cut to MaxFontNameLength characters, as the classic
// rich edit control keeps them. A last empty paragraph after the final \par is not kept, since
// writers end every paragraph, the last one too, with \par.
Document readRtf(std::string_view bytes);

inline constexpr int MaxGroupDepth = 256;
inline constexpr std::size_t MaxFontNameLength = 31;

} // namespace rtf
