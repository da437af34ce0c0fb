#pragma once
// Form1, the one main window: every control, menu and dialog of the program,
// the moves between its five pages, and the handlers that reach the
// subsystems. A page is only a combination of visible controls, visible menus
// and the window colour.

#include "GraphicControls.h"
#include "Prompts.h"
#include "SystemColours.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <initializer_list>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class RichEditBox;
class PlayerStrip;
class VideoPanel;
class EditorDocument;
class EditCommands;
class CodingPage;
class ProcessorInfo;
class PlayerPage;
class HelpViewer;

// The address the Help menu's home-page item opens.
extern const char *const HomePageUrl;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Without prompts the window talks to the user through real Qt boxes and dialogs.
    explicit TForm1(std::unique_ptr<Prompts> prompts = nullptr);
    ~TForm1() override;

    // Starts decoding the window's pictures, one after another on a thread
    // of their own; the next window made takes them. Needs no application
    // object, so the program starts it before connecting to the window system.
    static void startDecodingPictures();

    Prompts &prompts() { return *prompts_; }
    SystemColour Color() const { return color_; }
    QWidget *clientSurface() const { return surface_; }

    // Controls, in the order of the window definition.
    PictureControl *Image1, *Image2, *Image3, *Image4, *Image5, *Image6;
    LabelControl *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    PictureControl *Image9, *Image10, *Image11;
    LabelControl *Label7;
    RichEditBox *RichEdit1;
    QToolBar *ToolBar1;
    QStatusBar *StatusBar1;
    QLineEdit *Edit4;
    QPushButton *Button2;
    QLineEdit *Edit5;
    QPushButton *Button3, *Button4;
    QLineEdit *Edit6;
    QPushButton *Button5;
    QLineEdit *Edit7;
    QPushButton *Button6, *Button7;
    PlayerStrip *MediaPlayer1;
    VideoPanel *Panel1;

    QList<QIcon> ImageList1;

    // MainMenu1: the top-level menus and their items.
    QMenu *File1, *Edit3, *Codingdecoding1, *CPUtype1, *Help1;
    QAction *New1, *Open1, *Save1, *SaveAs1, *Exit1;
    QAction *Undo1, *Cut1, *Copy1, *Paste1, *Find1;
    QAction *CodeDecode1;
    QAction *Processorfamili1, *MMXtest1, *Processorspeed1;
    QAction *QVEhomepage1, *Codingdecodinghelp1, *About1;

    // ToolBar1's buttons, left to right.
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton4, *ToolButton6, *ToolButton7,
        *ToolButton5, *ToolButton8, *ToolButton9;

    // The subsystems the handlers delegate to.
    std::unique_ptr<EditorDocument> editor;
    std::unique_ptr<EditCommands> editCommands;
    std::unique_ptr<CodingPage> coding;
    std::unique_ptr<ProcessorInfo> processorInfo;
    std::unique_ptr<PlayerPage> player;

    // Page moves.
    void Image2Click(QObject *Sender);
    void Label1Click(QObject *Sender);
    void Image3Click(QObject *Sender);
    void About1Click(QObject *Sender);
    void Image6Click(QObject *Sender);
    void CodeDecode1Click(QObject *Sender);
    void Label4Click(QObject *Sender);
    void Image11Click(QObject *Sender);
    void Label7Click(QObject *Sender);
    // Exit, help and home page.
    void Image4Click(QObject *Sender);
    void Exit1Click(QObject *Sender);
    void Codingdecodinghelp1Click(QObject *Sender);
    void QVEhomepage1Click(QObject *Sender);
    // Editor documents.
    void New1Click(QObject *Sender);
    void ToolButton1Click(QObject *Sender);
    void Open1Click(QObject *Sender);
    void ToolButton2Click(QObject *Sender);
    void SaveAs1Click(QObject *Sender);
    void ToolButton3Click(QObject *Sender);
    void Save1Click(QObject *Sender);
    void ToolButton4Click(QObject *Sender);
    // Editor search and font.
    void Find1Click(QObject *Sender);
    void ToolButton9Click(QObject *Sender);
    void ToolButton8Click(QObject *Sender);
    // Coding page.
    void Button2Click(QObject *Sender);
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);
    void Button5Click(QObject *Sender);
    void Button6Click(QObject *Sender);
    void Button7Click(QObject *Sender);
    // Processor information.
    void Processorfamili1Click(QObject *Sender);
    void MMXtest1Click(QObject *Sender);
    void Processorspeed1Click(QObject *Sender);
    // Player page.
    void Image10Click(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One step of a page move: a colour, or controls and menus shown or hidden.
    struct PageStep {
        enum class Kind { Colour, Show, Hide } kind;
        SystemColour colour = SystemColour::clWindowText;
        std::vector<QWidget *> controls;
        std::vector<QAction *> menus;
    };
    static PageStep Colour(SystemColour colour);
    static PageStep Show(std::initializer_list<QWidget *> controls);
    static PageStep Hide(std::initializer_list<QWidget *> controls);
    static PageStep ShowMenus(std::initializer_list<QMenu *> menus);
    static PageStep HideMenus(std::initializer_list<QMenu *> menus);
    static PageStep HideItems(std::initializer_list<QAction *> items);
    void perform(std::initializer_list<PageStep> steps);
    void setColor(SystemColour colour);

    void createControls();
    void createMenus();
    void createToolBar();
    void connectHandlers();
    void layoutEdgeBars();
    void showHelp(const QString &helpFile);

    // Connects `signal` of `sender` to `handler`, inside the error guard.
    template <class Sender, class Signal>
    void on(Sender *sender, Signal signal, void (TForm1::*handler)(QObject *));

    std::unique_ptr<Prompts> prompts_;
    QScrollArea *scrollArea_;
    QWidget *surface_;
    SystemColour color_ = SystemColour::clWindowText;
    HelpViewer *helpViewer_ = nullptr;
    bool closeRequestedDuringRun_ = false;
};

extern TForm1 *Form1;
