#pragma once
// The editor's one document and its file commands: New, Open, Save, Save As.
// Owns the document's path, the status text and the two file dialogs; the
// document itself is the content of the editor control.

#include "FileDialog.h"
#include "Prompts.h"

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;
class RichEditBox;

class EditorDocument : public QObject {
    Q_OBJECT
public:
    // Puts the status text into `StatusBar1`, across its whole width.
    EditorDocument(Prompts &prompts, RichEditBox *RichEdit1, QStatusBar *StatusBar1,
                   QObject *parent = nullptr);

    // Empties the document and makes it untitled, asking nothing; what is
    // typed next is in the editor's font. Leaves the read-only state, the
    // editor's font, the focus and the dialogs as they are.
    void newDocument();

    // Runs OpenDialog1 and reads the chosen file into the editor: RTF as
    // formatted text, anything else as plain text. The document becomes
    // titled, unmodified and writable, and the status text is its path.
    // Cancel changes nothing. A file that can't be read throws PlatformError
    // and leaves the document and all its state as they were.
    void open();

    // Runs SaveDialog1 and writes the document as RTF to the chosen file; it
    // becomes the document's path. Cancel writes nothing and changes nothing.
    void saveAs();

    // Writes the document as RTF to `CurrentFileName`, without a dialog. For
    // an untitled document the window runs Save As instead.
    //
    // Both saves replace the file whole or not at all: a failed write throws
    // PlatformError and leaves the old file and the document's state as they
    // were. A symbolic link keeps pointing at the file it names (one another
    // user planted in a shared sticky folder is refused) and the file keeps
    // its owner, group, permissions and other names; where a new file could
    // not keep them, or the folder takes no new file, the file is written in
    // place. See FileReplace.h.
    void saveToCurrentFile();

    bool isUntitled() const;
    QString CurrentFileName() const { return currentFileName_; }
    QString statusText() const;

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

private:
    void writeDocument(const QString &path) const;
    void setStatusText(const QString &text);

    Prompts &prompts_;
    RichEditBox *RichEdit1;
    QLabel *statusText_;
    QString currentFileName_;
};
