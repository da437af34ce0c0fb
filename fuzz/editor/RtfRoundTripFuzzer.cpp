// Any text, in any of our code pages: written as RTF and read again, it shows
// the same text in the same lines, each character in the format it was
// written in.
#include "PlainText.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// A paragraph as runs of text with equal formats merged, empty runs dropped
// and the font's charset left out (the writer picks it from the code page).
std::vector<rtf::Run> merged(const rtf::Paragraph &paragraph)
{
    std::vector<rtf::Run> runs;
    for (rtf::Run run : paragraph.runs) {
        run.format.charset = 0;
        if (run.text.empty())
            continue;
        if (!runs.empty() && runs.back().format == run.format)
            runs.back().text += run.text;
        else
            runs.push_back(std::move(run));
    }
    return runs;
}

bool sameDocument(const rtf::Document &a, const rtf::Document &b)
{
    if (a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (std::size_t p = 0; p < a.paragraphs.size(); ++p) {
        const std::vector<rtf::Run> x = merged(a.paragraphs[p]);
        const std::vector<rtf::Run> y = merged(b.paragraphs[p]);
        if (x.size() != y.size())
            return false;
        for (std::size_t r = 0; r < x.size(); ++r)
            if (x[r].text != y[r].text || !(x[r].format == y[r].format))
                return false;
    }
    return true;
}

} // namespace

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
    plain.fontFamily = "MS Sans Serif";
    plain.halfPoints = 16;
    plain.colour = rtf::Colour{0, 0, 0};
    rtf::CharFormat emphasis;
    emphasis.fontFamily = "Arial";
    emphasis.bold = emphasis.italic = emphasis.underline = emphasis.strikeout = true;
    emphasis.colour = rtf::Colour{255, 0, 0};
    rtf::Document document;
    document.paragraphs.emplace_back();
    bool emphasised = false;
    for (char c : text) {
        if (c == '\n') {
            document.paragraphs.emplace_back();
        } else if (c == '\x01') {
            emphasised = !emphasised;
        } else {
            auto &runs = document.paragraphs.back().runs;
            const rtf::CharFormat &format = emphasised ? emphasis : plain;
            if (runs.empty() || !(runs.back().format == format))
                runs.push_back({"", format});
            runs.back().text += c;
        }
    }
    const rtf::Document read = rtf::readRtf(rtf::writeRtf(document, plain, codePage));
    if (rtf::plainText(read) != rtf::plainText(document) || !sameDocument(read, document))
        std::abort();
    return 0;
}
