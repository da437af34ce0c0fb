#pragma once
// Every conversation with the user or the desktop outside the main window goes
// through one Prompts object: message boxes, file dialogs, the font dialog, the
// help viewer and opening a web address. The program uses QtPrompts; tests
// install a scripted one that answers and records.

#include "FileDialog.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>

#include <optional>

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Information, Question, Error };
enum class MsgResult { Ok, Yes, No };

// A font with the colour its text is drawn in: what the font dialog offers.
struct FontChoice {
    QFont font;
    QColor colour;
    bool operator==(const FontChoice &) const = default;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // Shows a box with no owner window and waits for it; the main window
    // stays usable meanwhile. Gives the button pressed (Ok for an OK box).
    virtual MsgResult messageBox(const QString &text, const QString &caption, MsgButtons buttons,
                                 MsgIcon icon) = 0;

    // Runs the dialog modally. On confirm, records the chosen name and file
    // type in the dialog (they are remembered for its next use) and gives the
    // full path; on cancel gives nothing and changes nothing.
    virtual std::optional<QString> chooseFile(FileDialog &dialog) = 0;

    // Runs the font dialog starting from `initial`; gives the confirmed choice
    // or nothing on cancel.
    virtual std::optional<FontChoice> chooseFont(const FontChoice &initial) = 0;

    // Shows the contents topic of the named help file. Reports nothing when
    // the file is missing.
    virtual void showHelpContents(const QString &helpFile) = 0;

    // Hands a web address to the desktop's browser. The result is not looked at.
    virtual void openUrl(const QUrl &url) = 0;
};
