/*
 * Turns the bytes of a file that is not RTF into UTF-8 text: valid UTF-8 is kept, anything else is
 * decoded first, and line ends are normalised last in both cases.
 */
#include "PlainText.h"

#include "CodePage.h"
#include "Utf8.h"

namespace rtf {

namespace {

std::string normaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    // A CR with an LF right after it is one line end, so "a\r\n\rb" becomes "a\n\nb"; a lone LF is
    // copied as it is.
    for (std::size_t at; (at = text.find('\r', start)) != std::string_view::npos;) {
        out.append(text, start, at - start).append(1, '\n');
        start = at + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    out.append(text, start);
    return out;
}

} // namespace

std::string decodePlainText(std::string_view bytes, int codePage)
{
    if (isValidUtf8(bytes)) {
        constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (bytes.starts_with(ByteOrderMark))
            bytes.remove_prefix(ByteOrderMark.size());
        return normaliseLineEnds(bytes);
    }
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    CodePage::get(codePage).decode(bytes, text);
    return normaliseLineEnds(text);
}

} // namespace rtf
