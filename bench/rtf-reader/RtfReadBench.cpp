// Times rtf::readRtf on two large generated documents: one in the style of
// Word (dense control words, lists, tables, fields, footnotes, pictures) and
// what our own writer saves. Prints the median of several rounds, wall and
// processor time.
#include "RtfReader.h"
#include "RtfWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Builds the sample from the index p alone, with nothing random, so each run of the benchmark
// parses the same bytes.
std::string wordStyle(int paragraphs)
{
    // Opens the outermost group, which stays open until the return. The loop relies on these
    // tables: \ls1 leads to list 7, \f2 is the Cyrillic font, and \cf2 is the red entry, since the
    // empty first colour counts as 0.
    std::string rtf =
        "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2"
        "{\\*\\panose 02020603050405020304}Times New Roman;}{\\f1\\fbidi \\froman\\fcharset2\\fprq2 Symbol;}"
        "{\\f2\\fswiss\\fcharset204 Arial Cyr;}}\r\n{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
        "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\snext0 Normal;}}\r\n"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}"
        "{\\levelnumbers;}\\f1\\fi-360\\li720}{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid7}}\r\n"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}\r\n"
        "{\\*\\rsidtbl \\rsid1191953\\rsid6364502}{\\info{\\title Bench}{\\author Bench}}\r\n";
    for (int p = 0; p < paragraphs; ++p) {
        // Of every eight passes one is a list item, one puts a table row before its text and six
        // are plain.
        switch (p % 8) {
        case 0:
            rtf += "{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\pard\\plain \\ltrpar\\s0\\ql \\fi-360\\li720\\ls1\\ilvl0"
                   "\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin720\\itap0 ";
            break;
        case 1:
            rtf += "\\trowd \\trgaph108\\trleft-108\\cellx4680\\cellx9360\\pard\\plain \\intbl Cell one\\cell "
                   "Cell two\\cell \\row\r\n";
            break;
        default:
            rtf += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\itap0 ";
        }
        rtf += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\lang1033\\langfe1033\\insrsid1191953 The quick brown fox "
               "jumps over the lazy dog, caf\\'e9 cr\\'e8me \\u8364\\'80 and }";
        rtf += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\f2\\cf2\\insrsid6364502 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 "
               "\\u1052?\\u1080?\\u1088?}";
        if (p % 5 == 0)
            rtf += "{\\field{\\*\\fldinst {\\rtlch\\fcs1 HYPERLINK \"http://example.com/\" }}{\\fldrslt {\\ul a link}}}";
        if (p % 7 == 0)
            rtf += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A note.}";
        if (p % 50 == 0) {
            rtf += "{\\*\\shppict{\\pict\\pngblip\\picw100\\pich100 ";
            // Hex digits, so 4096 of them stand for 2048 picture bytes; they are filler, not a
            // real PNG.
            rtf.append(4096, 'a');
            rtf += "}}";
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}\r\n";
}

// Both in seconds; the processor time is that of the whole process.
struct Times {
    double wall;
    double processor;
};

// Takes a copy to sort and must not get an empty one. Rounds are ranked by wall time and the
// processor time comes from the same round, so it need not be the median of its own column. Seven
// rounds give index 3.
Times median(std::vector<Times> times)
{
    std::sort(times.begin(), times.end(), [](const Times &a, const Times &b) { return a.wall < b.wall; });
    return times[times.size() / 2];
}

// Needs at least one round, as median() reads an element. The paragraph count goes out through the
// reference.
Times timeRead(const std::string &rtf, int rounds, std::size_t &paragraphs)
{
    std::vector<Times> times;
    for (int round = 0; round < rounds; ++round) {
        const std::clock_t cpuStart = std::clock();
        const auto start = std::chrono::steady_clock::now();
        // Lives until the end of the pass, after both clocks are read, so freeing the document is
        // not timed.
        const rtf::Document document = rtf::readRtf(rtf);
        const auto end = std::chrono::steady_clock::now();
        const std::clock_t cpuEnd = std::clock();
        paragraphs = document.paragraphs.size();
        times.push_back({std::chrono::duration<double>(end - start).count(),
                         double(cpuEnd - cpuStart) / CLOCKS_PER_SEC});
    }
    return median(times);
}

void report(const char *name, const std::string &rtf, int rounds)
{
    std::size_t paragraphs = 0;
    const Times t = timeRead(rtf, rounds, paragraphs);
    // A megabyte is 1e6 bytes here, and the rate is by wall time: 50 MB in 0.5 s prints 100 MB/s.
    std::printf("%-22s %6.1f MB %8zu paragraphs  wall %.3f s  cpu %.3f s  %5.0f MB/s\n", name, rtf.size() / 1e6,
                paragraphs, t.wall, t.processor, rtf.size() / 1e6 / t.wall);
}

} // namespace

int main()
{
    constexpr int Rounds = 7;
    // Gives 15000 list items, 15000 table rows, 24000 links and 2400 pictures.
    const std::string word = wordStyle(120000);
    report("Word style", word, Rounds);
    // This read and write finish before report() starts, so they are not in its figures.
    report("our writer's", rtf::writeRtf(rtf::readRtf(word), rtf::CharFormat{}, 1252), Rounds);
    std::printf("median of %d rounds\n", Rounds);
}
