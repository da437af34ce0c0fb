// Any text, in any of our code pages: written as RTF and read again, it shows
// the same text in the same lines.
#include "PlainText.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr int CodePages[] = {1252, 1251, 1253, 1250, 874, 932, 936, 949, 950, 1361, 65001};
    const int codePage = CodePages[data[0] % std::size(CodePages)];
    const std::string text =
        rtf::decodePlainText({reinterpret_cast<const char *>(data) + 1, size - 1}, codePage);

    // Lines become paragraphs; a byte 0x01 toggles a second format.
    rtf::CharFormat plain;
    rtf::CharFormat emphasis;
    emphasis.fontFamily = "Arial";
    emphasis.bold = true;
    emphasis.colour = rtf::Colour{255, 0, 0};
    rtf::Document document;
    document.paragraphs.emplace_back();
    bool emphasised = false;
    std::string expected;
    for (char c : text) {
        if (c == '\n') {
            document.paragraphs.emplace_back();
        } else if (c == '\x01') {
            emphasised = !emphasised;
            continue;
        } else {
            auto &runs = document.paragraphs.back().runs;
            const rtf::CharFormat &format = emphasised ? emphasis : plain;
            if (runs.empty() || !(runs.back().format == format))
                runs.push_back({"", format});
            runs.back().text += c;
        }
        expected += c;
    }
    const std::string rtf = rtf::writeRtf(document, plain, codePage);
    if (rtf::plainText(rtf::readRtf(rtf)) != rtf::plainText(document))
        std::abort();
    return 0;
}
