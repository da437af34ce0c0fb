#pragma once
// Reading a file that is not RTF as text.

#include <string>
#include <string_view>

namespace rtf {

// The text of `bytes` as UTF-8 with every line end (CRLF, LF, CR) turned into
// '\n'. Bytes that are valid UTF-8 are taken as UTF-8 (a leading byte-order
// mark dropped); any others as 8-bit text in `codePage`, with every byte kept.
std::string decodePlainText(std::string_view bytes, int codePage);

} // namespace rtf
