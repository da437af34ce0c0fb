/*
 * Flattens a document into plain text, dropping all formatting.
 */
#include "RtfDocument.h"

#include "Utf8.h"

namespace rtf {

std::string plainText(const Document &document)
{
    std::string text;
    std::string lineSeparator;
    appendUtf8(lineSeparator, LineSeparator);
    // The '\n' stands between paragraphs only: two empty ones give a single '\n', and a document
    // without paragraphs gives an empty string.
    for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
        if (p > 0)
            text += '\n';
        for (const Run &run : document.paragraphs[p].runs) {
            std::size_t start = 0;
            for (std::size_t at; (at = run.text.find(lineSeparator, start)) != std::string::npos;
                 start = at + lineSeparator.size())
                text.append(run.text, start, at - start).append(1, '\n');
            text.append(run.text, start);
        }
    }
    return text;
}

} // namespace rtf
