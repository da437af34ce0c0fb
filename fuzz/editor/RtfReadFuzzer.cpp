// Any bytes: the RTF reader neither crashes nor hangs, and what it reads can
// be written and read again to the same text.
#include "RtfReader.h"
#include "RtfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const rtf::Document document = rtf::readRtf({reinterpret_cast<const char *>(data), size});
    const std::string text = rtf::plainText(document);
    if (rtf::plainText(rtf::readRtf(rtf::writeRtf(document, rtf::CharFormat{}, 1252))) != text)
        std::abort();
    return 0;
}
