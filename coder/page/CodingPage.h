#pragma once
// The Coding page: picks the files of the two halves (coding into a .qvk file,
// restoring one) and runs the LZSS codec over them.
//
// The window owns the controls and connects its buttons to the handlers below.
// A run happens inside its click handler: it opens the two files, shows the
// half's wait label with a progress bar under it, runs the codec, and reports
// the outcome in a box. A failed run (a file that cannot be opened or created,
// source and target being one file, a read or write error) says why in an
// "ERROR" box and leaves the target as it was. While it goes on the window
// keeps painting but takes no input.

#include "FileDialog.h"
#include "Prompts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QProgressBar;
class QWidget;

class CodingPage : public QObject {
    Q_OBJECT
public:
    // Edit4/Edit5: source and target of coding; Edit6/Edit7: of decoding.
    // Label5/Label6: their wait labels. The progress bar is made a child of
    // `surface`, the window's client surface.
    CodingPage(Prompts &prompts, QLineEdit *Edit4, QLineEdit *Edit5, QLineEdit *Edit6, QLineEdit *Edit7,
               QWidget *Label5, QWidget *Label6, QWidget *surface, QObject *parent = nullptr);

    void Button2Click();  // browse: OpenDialog2 into Edit4
    void Button3Click();  // browse: SaveDialog2 into Edit5
    void Button4Click();  // coding run from Edit4 to Edit5
    void Button5Click();  // browse: OpenDialog3 into Edit6
    void Button6Click();  // browse: SaveDialog3 into Edit7
    void Button7Click();  // decoding run from Edit6 to Edit7

    // True from the opening of a run's files to their closing. A window that
    // is asked to close meanwhile waits for runFinished().
    bool isRunning() const { return running_; }

    FileDialog OpenDialog2, SaveDialog2, OpenDialog3, SaveDialog3;

signals:
    // A run has ended and both its files are closed; its box is still to come.
    void runFinished();

private:
    struct Half;

    void browse(FileDialog &dialog, QLineEdit *field);
    void run(const Half &half);
    std::optional<QString> runFiles(const Half &half, const QString &sourceName, const QString &targetName);
    void showWait(QWidget *waitLabel, std::optional<std::uint64_t> sourceSize);
    void hideWait(QWidget *waitLabel);
    bool showProgress(std::uint64_t bytesRead);

    Prompts &prompts_;
    QLineEdit *Edit4_, *Edit5_, *Edit6_, *Edit7_;
    QWidget *Label5_, *Label6_;
    QProgressBar *progress_;
    std::optional<std::uint64_t> sourceSize_;
    QElapsedTimer sinceRepaint_;
    bool running_ = false;
};
