#pragma once
// A neutral rich-text document: paragraphs of runs of equally formatted text.
// Shared by the RTF reader and writer; knows nothing of Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rtf {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour &) const = default;
};

struct CharFormat {
    std::string fontFamily;          // empty: no font named
    int charset = 0;                 // the font's RTF \fcharset
    int halfPoints = 24;             // RTF's own default size, 12 pt
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::optional<Colour> colour;    // none: the reader's automatic text colour
    bool operator==(const CharFormat &) const = default;
};

// One stretch of text in one format. UTF-8; '\t' is a tab and U+2028 a line
// break inside the paragraph.
struct Run {
    std::string text;
    CharFormat format;
};

struct Paragraph {
    std::vector<Run> runs;
};

struct Document {
    std::vector<Paragraph> paragraphs;
};

inline constexpr char32_t LineSeparator = 0x2028;

// The document's text with paragraphs and line breaks as '\n', as an editor
// shows its lines.
std::string plainText(const Document &document);

} // namespace rtf
