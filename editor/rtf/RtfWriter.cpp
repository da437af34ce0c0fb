/*
 * Turns a document into RTF text in a single pass over its paragraphs and runs. Fonts and colours
 * are numbered as the body first uses them, so the body is built before the header, whose tables
 * list what the body collected. Each run's format is resolved against the default format, and
 * format words are written just when the result differs from the one in force. Characters go out
 * as plain ASCII, as code page bytes in hex or as Unicode escapes, in that order of preference.
 */
#include "RtfWriter.h"

#include "CodePage.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

class Writer {
public:
    Writer(const CharFormat &defaultFormat, int codePage)
        : codePage_(CodePage::get(codePage)), defaultFormat_(defaultFormat)
    {
        // Registering the default font first gives it number 0, the one the header names with
        // \deff0.
        fontNumber(defaultFormat.fontFamily);
        if (defaultFormat.colour)
            colourNumber(*defaultFormat.colour);
    }

    std::string write(const Document &document)
    {
        std::string body;
        body.reserve(estimatedSize(document));
        body += "\\pard";
        CharFormat written = withDefaults(defaultFormat_);
        formatWords(written, body);
        for (const Paragraph &paragraph : document.paragraphs) {
            for (const Run &run : paragraph.runs) {
                // An empty run would otherwise leave format words with no text to apply to.
                if (run.text.empty())
                    continue;
                CharFormat format = withDefaults(run.format);
                // The comparison uses resolved formats, so a run that names the default font and
                // one that leaves it empty count as equal. The format carries over \par, because
                // nothing written between paragraphs resets it.
                if (!(format == written)) {
                    formatWords(format, body);
                    written = std::move(format);
                }
                text(run.text, body);
            }
            body += "\\par\r\n";
        }
        // The header must come last in time though first in the output: formatWords adds to the
        // font and colour tables while the body is built.
        return header() + body + "}\r\n";
    }

private:
    // A guess for reserve alone; escapes can make the body longer, and the string then grows.
    static std::size_t estimatedSize(const Document &document)
    {
        std::size_t size = 0;
        for (const Paragraph &paragraph : document.paragraphs) {
            size += 8;
            for (const Run &run : paragraph.runs)
                size += run.text.size() + 32;
        }
        return size;
    }

    CharFormat withDefaults(const CharFormat &format) const
    {
        CharFormat resolved = format;
        if (resolved.fontFamily.empty())
            resolved.fontFamily = defaultFormat_.fontFamily;
        if (!resolved.colour)
            resolved.colour = defaultFormat_.colour;
        return resolved;
    }

    // Looked up, not searched: a document may use thousands of fonts and
    // colours, one after the other.
    int fontNumber(const std::string &family)
    {
        // The number is the size before insertion, so it equals the index push_back gives the
        // family in fonts_. Both containers must change together.
        const auto [found, added] = fontNumbers_.try_emplace(family, static_cast<int>(fonts_.size()));
        if (added)
            fonts_.push_back(family);
        return found->second;
    }

    // Colour table entry 0 is "automatic"; ours start at 1.
    int colourNumber(const Colour &colour)
    {
        // Packs the colour into one key, so red 255, green 128, blue 0 becomes 0xFF8000.
        const std::uint32_t rgb = std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 | colour.blue;
        const auto [found, added] = colourNumbers_.try_emplace(rgb, static_cast<int>(colours_.size()) + 1);
        if (added)
            colours_.push_back(colour);
        return found->second;
    }

    // \plain clears earlier character formatting, so just the attributes that are on need writing.
    // A size of zero or less becomes 1. The closing space ends the last control word; without it,
    // text "5" after \cf1 would read as \cf15.
    void formatWords(const CharFormat &format, std::string &out)
    {
        out += "\\plain\\f" + std::to_string(fontNumber(format.fontFamily));
        out += "\\fs" + std::to_string(std::max(format.halfPoints, 1));
        if (format.bold)
            out += "\\b";
        if (format.italic)
            out += "\\i";
        if (format.underline)
            out += "\\ul";
        if (format.strikeout)
            out += "\\strike";
        out += "\\cf" + std::to_string(format.colour ? colourNumber(*format.colour) : 0);
        out += ' ';
    }

    void text(std::string_view utf8, std::string &out) const
    {
        std::string encoded;
        // The loop has no step of its own and relies on nextCodePoint to move pos forward.
        for (std::size_t pos = 0; pos < utf8.size();) {
            const char32_t c = nextCodePoint(utf8, pos);
            switch (c) {
            case '\\': out += "\\\\"; continue;
            case '{': out += "\\{"; continue;
            case '}': out += "\\}"; continue;
            case '\t': out += "\\tab "; continue;
            case LineSeparator: out += "\\line "; continue;
            default: break;
            }
            if (c >= 0x20 && c < 0x7F && codePage_.keepsAscii()) {
                out += static_cast<char>(c);
                continue;
            }
            encoded.clear();
            if (codePage_.encode(c, encoded)) {
                for (unsigned char byte : encoded)
                    hexByte(byte, out);
                continue;
            }
            if (c > 0xFFFF) {
                unicode(0xD800 + ((c - 0x10000) >> 10), out);
                unicode(0xDC00 + ((c - 0x10000) & 0x3FF), out);
            } else {
                unicode(c, out);
            }
        }
    }

    static void hexByte(unsigned char byte, std::string &out)
    {
        static constexpr char Digits[] = "0123456789abcdef";
        out += "\\'";
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }

    // RTF's \u takes a signed 16-bit number.
    static void unicode(char32_t unit, std::string &out)
    {
        out += "\\u" + std::to_string(unit > 0x7FFF ? static_cast<int>(unit) - 65536 : static_cast<int>(unit)) + "?";
    }

    std::string header() const
    {
        const int charset = charsetOfCodePage(codePage_.number());
        std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_.number()) + "\\deff0\\uc1\r\n{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            std::string name = fonts_[i];
            std::erase(name, ';');   // a font name can't hold the table's separator
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(charset) + ' ';
            // Names pass through text() so that braces, backslashes and non-ASCII characters can't
            // break the table.
            text(name, out);
            out += ";}";
        }
        // The first semicolon closes the empty entry 0, which puts colours_[0] at number 1, as
        // colourNumber counts.
        out += "}\r\n{\\colortbl ;";
        for (const Colour &colour : colours_)
            out += "\\red" + std::to_string(colour.red) + "\\green" + std::to_string(colour.green) + "\\blue"
                   + std::to_string(colour.blue) + ';';
        out += "}\r\n{\\*\\generator Quillvane;}\\viewkind4\r\n";
        return out;
    }

    const CodePage &codePage_;
    // Held by reference, so the caller's format must outlive the writer; writeRtf uses its writer
    // within one expression.
    const CharFormat &defaultFormat_;
    std::vector<std::string> fonts_;
    std::unordered_map<std::string, int> fontNumbers_;
    std::vector<Colour> colours_;
    std::unordered_map<std::uint32_t, int> colourNumbers_;
};

} // namespace

std::string writeRtf(const Document &document, const CharFormat &defaultFormat, int codePage)
{
    return Writer(defaultFormat, codePage).write(document);
}

} // namespace rtf
