#pragma once
// Editor documents on disk: RTF or plain text in, RTF out.

#include <QByteArray>

class QColor;
class QFont;
class QTextDocument;

// Replaces the whole content of `document` with the file's bytes: RTF when they hold an RTF document, else plain text.
// Plain text is UTF-8 when the bytes are valid UTF-8, else 8-bit text in the code page of the user's locale; every
// line end (CRLF, LF, CR) starts a new line. Never fails; the undo history is dropped.
void readDocument(const QByteArray &bytes, QTextDocument &document);

// The whole document as one RTF document; `editorFont`/`editorColour` is the editor control's font and text colour,
// written as the default font so that it comes back.
QByteArray writeRtf(const QTextDocument &document, const QFont &editorFont, const QColor &editorColour);

// Whether bytes hold an RTF document (the "{\rtf" header, leading blanks allowed).
bool isRtf(const QByteArray &bytes);
