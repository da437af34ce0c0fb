#pragma once
// Small UTF-8 helpers for the RTF core.

#include <cstddef>
#include <string>
#include <string_view>

namespace rtf {

void appendUtf8(std::string &out, char32_t codePoint);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Decodes the code point at `pos` and moves `pos` past it. A malformed
// sequence yields its first byte as U+0080..U+00FF so that nothing is lost.
char32_t nextCodePoint(std::string_view text, std::size_t &pos);

} // namespace rtf
