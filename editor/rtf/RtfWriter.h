#pragma once
// Writing the neutral document model as RTF.

#include "RtfDocument.h"

#include <string>

namespace rtf {

// One RTF document: a header naming `codePage`, the font table (font 0 is
// `defaultFormat`'s family, the \deff font), the colour table, then every
// paragraph ended by \par, U+2028 as \line and '\t' as \tab. Each run's
// format is written in full; a run without a family or colour takes
// `defaultFormat`'s. Characters the code page has are written as \'hh, any
// others as \uN followed by a "?" fallback for readers without Unicode.
// Reading the result with readRtf gives back the same text and paragraphs.
std::string writeRtf(const Document &document, const CharFormat &defaultFormat, int codePage);

} // namespace rtf
