// Files in the styles of common RTF writers, each beside the text it shows.
// soffice-headless.rtf is LibreOffice 7.4's own output, made from its .txt by
//   soffice --headless --infilter="Text (encoded):UTF8" --convert-to rtf soffice-headless.txt
// The texts of those from word-mac-japanese on are LibreOffice's reading of them,
//   soffice --headless --convert-to "txt:Text (encoded):UTF8" FILE.rtf
// with cells and labels ended by tabs as this reader ends them. Where
// LibreOffice errs the text is what the writer shows: a \* later in its
// group hides nothing, a SYMBOL field shows its symbol once (not beside its
// result), \upr shows only its Unicode alternative, a Symbol font's U+F0B7
// bullet is "•" and the page style names of a \pgdsctbl are no text.
#include "RtfReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string contentOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RtfFixtures : public ::testing::TestWithParam<const char *> {};

TEST_P(RtfFixtures, ShowTheirTextInTheirLines)
{
    const std::filesystem::path base = std::filesystem::path(QV_RTF_FIXTURES) / GetParam();
    const std::string rtf = contentOf(base.string() + ".rtf");
    ASSERT_FALSE(rtf.empty()) << base;
    ASSERT_TRUE(rtf::looksLikeRtf(rtf));
    EXPECT_EQ(rtf::plainText(rtf::readRtf(rtf)), contentOf(base.string() + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Writers, RtfFixtures,
                         ::testing::Values("wordpad", "word", "libreoffice", "soffice-headless", "textedit",
                                           "pandoc", "word-mac-japanese", "textedit-macroman",
                                           "library-star-in-group", "converter-unstarred-destinations",
                                           "word-nested-table", "library-nested-table", "library-list-table",
                                           "word-footnotes", "word-symbol-fields"));

} // namespace
