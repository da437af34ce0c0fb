#pragma once
// Form1, the one main window: every control, menu and dialog of the program,
// the moves between its five pages, and the handlers that reach the
// subsystems. A page is only a combination of visible controls, visible menus
// and the window colour.

#include "GraphicControls.h"
#include "Prompts.h"
#include "SystemColours.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>

#include <array>
#include <future>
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
    // Whole: every control is made here. StartPageFirst: the window makes the
    // Start page's controls, and the other pages' once it has drawn the Start
    // page (or when a handler runs first), so that it shows sooner; until
    // then their pointers are null.
    enum class Creation { Whole, StartPageFirst };

    // Without prompts the window talks to the user through real Qt boxes and dialogs.
    explicit TForm1(std::unique_ptr<Prompts> prompts = nullptr, Creation creation = Creation::Whole);
    ~TForm1() override;

    // Starts decoding the window's pictures on two threads, the Start page's
    // and the others'; the next window made takes them. Needs no application
    // object, so the program starts it before connecting to the window system.
    static void startDecodingPictures();

    Prompts &prompts() { return *prompts_; }
    SystemColour Color() const { return color_; }
    QWidget *clientSurface() const { return surface_; }

    // Controls, in the order of the window definition.
    PictureControl *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr,
                   *Image5 = nullptr, *Image6 = nullptr;
    LabelControl *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
                 *Label6 = nullptr;
    PictureControl *Image9 = nullptr, *Image10 = nullptr, *Image11 = nullptr;
    LabelControl *Label7 = nullptr;
    RichEditBox *RichEdit1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QPushButton *Button2 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QPushButton *Button3 = nullptr, *Button4 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QPushButton *Button5 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr;
    PlayerStrip *MediaPlayer1 = nullptr;
    VideoPanel *Panel1 = nullptr;

    QList<QIcon> ImageList1;

    // MainMenu1: the top-level menus and their items.
    QMenu *File1 = nullptr, *Edit3 = nullptr, *Codingdecoding1 = nullptr, *CPUtype1 = nullptr,
          *Help1 = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Exit1 = nullptr;
    QAction *Undo1 = nullptr, *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *Find1 = nullptr;
    QAction *CodeDecode1 = nullptr;
    QAction *Processorfamili1 = nullptr, *MMXtest1 = nullptr, *Processorspeed1 = nullptr;
    QAction *QVEhomepage1 = nullptr, *Codingdecodinghelp1 = nullptr, *About1 = nullptr;

    // ToolBar1's buttons, left to right.
    QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton4 = nullptr,
                *ToolButton6 = nullptr, *ToolButton7 = nullptr, *ToolButton5 = nullptr, *ToolButton8 = nullptr,
                *ToolButton9 = nullptr;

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

    struct OtherPages;
    void createStartPage(const std::array<QImage, 5> &pictures);
    void createMenuBar();
    void finishCreation();
    void nameStartPage();
    void createOtherControls(const std::array<QImage, 4> &pictures);
    void createMenuItems();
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
    QWidget *statusStrip_ = nullptr;  // the status bar, or what stands in for it until it is made
    SystemColour color_ = SystemColour::clWindowText;
    HelpViewer *helpViewer_ = nullptr;
    bool closeRequestedDuringRun_ = false;
    std::unique_ptr<OtherPages> otherPages_;  // until the other pages' controls are made
};

extern TForm1 *Form1;
