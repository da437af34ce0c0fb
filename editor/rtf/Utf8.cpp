/*
 * Turns code points into UTF-8 bytes and back, and checks that bytes are well formed. The check
 * and the decoder both rely on sequenceLength, so they agree on what is malformed: the check fails
 * there, while the decoder hands back one byte and goes on. The encoder writes U+FFFD for
 * surrogates and values above U+10FFFF.
 */
#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace rtf {

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        appendUtf8(out, 0xFFFD);
    }
}

namespace {

// Length of the well-formed sequence at `pos`, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view s, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    // The bounds test comes first, so a sequence cut short by the end of the text counts as
    // malformed.
    const auto cont = [&](std::size_t i) { return pos + i < s.size() && (at(i) & 0xC0) == 0x80; };
    const unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to 0.
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        // E0 followed by 80..9F would be overlong, ED followed by A0..BF a surrogate.
        if ((b == 0xE0 && at(1) < 0xA0) || (b == 0xED && at(1) > 0x9F))
            return 0;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((b == 0xF0 && at(1) < 0x90) || (b == 0xF4 && at(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

bool isValidUtf8(std::string_view s)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Most text is ASCII: test eight bytes at once.
        if (pos + 8 <= s.size()) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + pos, 8);
            // Tests the top bit of each byte, so byte order does not matter.
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        const std::size_t length = sequenceLength(s, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

char32_t nextCodePoint(std::string_view s, std::size_t &pos)
{
    // `pos` must be below the size, as the first byte is read unchecked.
    const std::size_t length = sequenceLength(s, pos);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    char32_t c;
    switch (length) {
    case 1: c = byte(0); break;
    case 2: c = (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
    // For example, E2 82 AC gives 0x2000 | 0x80 | 0x2C, U+20AC.
    case 3: c = (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
    case 4:
        c = (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) | (char32_t(byte(2) & 0x3F) << 6)
            | (byte(3) & 0x3F);
        break;
    default:
        // Only one byte is skipped, so E2 41 yields U+00E2 and then 'A'.
        c = byte(0);
        pos += 1;
        return c;
    }
    pos += length;
    return c;
}

} // namespace rtf
