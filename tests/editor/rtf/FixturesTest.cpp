// Files in the styles of common RTF writers, each beside the text it shows.
// soffice-headless.rtf is LibreOffice 7.4's own output, made from its .txt by
//   soffice --headless --infilter="Text (encoded):UTF8" --convert-to rtf soffice-headless.txt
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
                                           "pandoc"));

} // namespace
