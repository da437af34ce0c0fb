#pragma once
// Editor documents on disk: RTF or plain text in, RTF out.

#include <QByteArray>

#include <cstddef>

class QColor;
class QFont;
class QTextDocument;

// Replaces the whole content of `document` with the file's bytes: RTF when they hold an RTF document, else plain text.
// Plain text is UTF-8 when the bytes are valid UTF-8, else 8-bit text in the code page of the user's locale; every
// line end (CRLF, LF, CR) starts a new line. Never fails; the undo history is dropped.
//
// All the text always comes in, but its formatting is bounded, so that a crafted document shows in bounded time:
// Qt resolves a font for each distinct format and lays a paragraph out whole, in time that grows with the square of
// its format changes. Past MaxDistinctFormats distinct formats, or MaxFormatChangesPerParagraph changes in one
// paragraph, a run takes the format of the text before it. Written documents stay far below both. For the same
// reason a document with a word longer than a thousand characters wraps its lines anywhere, not between words.
void readDocument(const QByteArray &bytes, QTextDocument &document);

inline constexpr std::size_t MaxDistinctFormats = 1000;
inline constexpr std::size_t MaxFormatChangesPerParagraph = 10000;

// The whole document as one RTF document; `editorFont`/`editorColour` is the editor control's font and text colour,
// written as the default font so that it comes back.
QByteArray writeRtf(const QTextDocument &document, const QFont &editorFont, const QColor &editorColour);

// Whether bytes hold an RTF document (the "{\rtf" header, leading blanks allowed).
bool isRtf(const QByteArray &bytes);
