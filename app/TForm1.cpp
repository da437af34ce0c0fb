#include "TForm1.h"

#include "Accessibility.h"
#include "CodingPage.h"
#include "EditCommands.h"
#include "EditorDocument.h"
#include "ErrorDisplay.h"
#include "Fonts.h"
#include "HelpViewer.h"
#include "JpegPicture.h"
#include "PlayerPage.h"
#include "PlayerStrip.h"
#include "PngImage.h"
#include "ProcessorInfo.h"
#include "QtPrompts.h"
#include "RichEditBox.h"
#include "VideoPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QResource>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <future>
#include <string_view>
#include <type_traits>
#include <utility>

TForm1 *Form1 = nullptr;

const char *const HomePageUrl = "https://www.quillvane.org/";

namespace {

constexpr int ClientWidth = 748;
constexpr int ClientHeight = 539;
constexpr int ToolBarHeight = 25;
constexpr int StatusBarHeight = 28;
// Fixed, as the client area is, rather than measured from the captions: the
// measure needs the font configuration read, several ms before the window
// could be shown. The 11-pixel captions fit; where the desktop's fonts make
// them taller, the bar grows to fit them once the rest is made.
constexpr int MenuBarHeight = 18;

// Read through QResource, not QFile, which is a QObject: the decoding may
// start before the application object, and a QObject made on another thread
// then can make Qt take that thread for its main one (it warns so).
QImage loadPicture(const char *name)
{
    const QResource resource(QStringLiteral(":/pictures/%1.jpg").arg(QLatin1String(name)));
    return decodeJpeg(resource.uncompressedData());
}

// The Start page's pictures come first: the window waits for them alone
// before it is shown.
const std::array StartPagePictureNames = {"Image1", "Image2", "Image3", "Image4", "Image11"};
const std::array OtherPictureNames = {"Image5", "Image6", "Image9", "Image10"};

using StartPagePictures = std::array<QImage, StartPagePictureNames.size()>;
using OtherPictures = std::array<QImage, OtherPictureNames.size()>;

constexpr auto AnyThread = std::launch::async | std::launch::deferred;

template <size_t N>
std::array<QImage, N> decodeInTurn(const std::array<const char *, N> &names)
{
    std::array<QImage, N> pictures;
    for (size_t i = 0; i < N; ++i)
        pictures[i] = loadPicture(names[i]);
    return pictures;
}

template <size_t N>
QImage pictureNamed(const std::array<const char *, N> &names, const std::array<QImage, N> &pictures,
                    std::string_view name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    return pictures[static_cast<size_t>(at - names.begin())];
}

// Each group on a thread of its own; where no thread can be had the work runs
// where it is waited for.
struct PictureDecoding {
    std::future<StartPagePictures> startPage;
    std::future<OtherPictures> otherPages;
};

PictureDecoding startDecoding()
{
    return {std::async(AnyThread, [] { return decodeInTurn(StartPagePictureNames); }),
            std::async(AnyThread, [] { return decodeInTurn(OtherPictureNames); })};
}

// The decoding the program started before the window system was connected,
// for the first window to take.
PictureDecoding earlyDecoding;

PictureDecoding takeDecoding()
{
    return earlyDecoding.startPage.valid() ? std::move(earlyDecoding) : startDecoding();
}

constexpr int GlyphCount = 24;
using Glyphs = std::array<QImage, GlyphCount>;
using WindowIconImages = std::array<QImage, 2>;  // 16 and 32 pixels

// Read as images on a thread of their own while the window makes its
// controls: the window icon, which the window needs before it is shown, then
// the glyphs of the tool bar and menus.
struct IconReading {
    std::future<WindowIconImages> windowIcon;
    std::future<Glyphs> glyphs;

    WindowIconImages takeWindowIcon()
    {
        // Without a thread of its own the reading runs when first waited for.
        if (glyphs.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
            glyphs.wait();
        return windowIcon.get();
    }
};

IconReading startReadingIcons()
{
    auto windowIcon = std::make_shared<std::promise<WindowIconImages>>();
    IconReading reading;
    reading.windowIcon = windowIcon->get_future();
    reading.glyphs = std::async(AnyThread, [windowIcon] {
        windowIcon->set_value({readPng(QStringLiteral(":/icon/quillvane-16.png")),
                               readPng(QStringLiteral(":/icon/quillvane-32.png"))});
        Glyphs glyphs;
        for (int i = 0; i < GlyphCount; ++i)
            glyphs[static_cast<size_t>(i)] =
                readPng(QStringLiteral(":/glyphs/glyph%1.png").arg(i, 2, 10, QLatin1Char('0')));
        return glyphs;
    });
    return reading;
}

// The client area's natural size is the client surface's; QScrollArea's own
// is bounded by a multiple of the font's height, which needs the fonts read.
class ClientArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return widget()->minimumSize(); }
};

// The height a menu bar needs for captions in `font`.
int captionBarHeight(const QFont &font)
{
    QMenuBar measure;
    measure.setFont(font);
    measure.addMenu(QStringLiteral("File"));
    return measure.sizeHint().height();
}

// Tool-bar buttons stand edge to edge from the bar's left end.
class ToolBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ToolBarItemMargin:
        case PM_ToolBarItemSpacing:
        case PM_ToolBarFrameWidth:
        case PM_ToolBarHandleExtent:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

template <class Control>
Control *place(Control *control, const char *name, int left, int top, int width, int height,
               bool shown, Qt::CursorShape cursor = Qt::ArrowCursor)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    control->setCursor(cursor);
    control->setVisible(shown);
    return control;
}

} // namespace

// Outside any namespace, as Qt requires; it also pulls the pictures into the program.
static void loadResources()
{
    Q_INIT_RESOURCE(assets);
}

// Two threads, one for the Start page's pictures and one for the rest: a
// thread per picture would cost the program's own thread more than it saves.
void TForm1::startDecodingPictures()
{
    loadResources();
    if (!earlyDecoding.startPage.valid())
        earlyDecoding = startDecoding();
}

// What the window makes once the Start page is shown, and what it needs for it.
struct TForm1::OtherPages {
    std::future<OtherPictures> pictures;
    std::future<Glyphs> glyphs;
};

TForm1::TForm1(std::unique_ptr<Prompts> prompts, Creation creation) : prompts_(std::move(prompts))
{
    loadResources();
    IconReading icons = startReadingIcons();
    installAccessibility();
    if (!prompts_)
        prompts_ = std::make_unique<QtPrompts>(this, [this](const QString &file) { showHelp(file); });

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillvane"));
    setFont(windowFont());

    // The client surface scrolls when the window is smaller than its controls.
    scrollArea_ = new ClientArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    // Not a Tab stop: it shows no focus mark. It takes the focus when clicked
    // (its arrow keys scroll the page) and when a page move hides the
    // control that had it, and has no words of its own.
    scrollArea_->setFocusPolicy(Qt::ClickFocus);
    scrollArea_->setAccessibleName(QStringLiteral("Window contents"));
    surface_ = new QWidget;
    surface_->setObjectName(QStringLiteral("ClientSurface"));
    surface_->setMinimumSize(ClientWidth, ClientHeight);
    surface_->setAutoFillBackground(true);
    surface_->installEventFilter(this);
    scrollArea_->setWidget(surface_);
    setCentralWidget(scrollArea_);

    // The bar stays in the window, where its height is part of the layout.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    PictureDecoding decoding = takeDecoding();
    createStartPage(decoding.startPage.get());
    const WindowIconImages iconImages = icons.takeWindowIcon();
    QIcon icon(QPixmap::fromImage(iconImages[0]));
    icon.addPixmap(QPixmap::fromImage(iconImages[1]));
    setWindowIcon(icon);
    otherPages_ = std::make_unique<OtherPages>(OtherPages{std::move(decoding.otherPages), std::move(icons.glyphs)});
    createMenuBar();
    setColor(SystemColour::clWindowText);

    resize(ClientWidth, ClientHeight + menuBar()->height());
    move(256, 127);
    if (creation == Creation::Whole)
        finishCreation();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

namespace {

PictureControl *picture(QWidget *surface, const QImage &image)
{
    return new PictureControl(surface, image);
}

LabelControl *label(QWidget *surface, const char *caption, int height, QColor colour)
{
    return new LabelControl(surface, QString::fromUtf8(caption), height, colour);
}

// Takes its place among the surface's controls as if it were made now: last
// in drawing order, focus order and the order assistive technology lists.
void moveToEnd(QWidget *control)
{
    QWidget *surface = control->parentWidget();
    const bool shown = control->isVisibleTo(surface);
    control->setParent(nullptr);
    control->setParent(surface);
    control->setVisible(shown);
}

// The bars keep their button face whatever colour the page gives the window.
void keepButtonFace(QWidget *bar)
{
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, systemColour(SystemColour::clBtnFace));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
}

// What the Start page shows where the status bar goes, until the status bar
// is made: the bar's face and its size grip. QStatusBar measures the font
// as it is made, which needs the font configuration read.
QWidget *statusBarStandIn(QWidget *surface)
{
    auto *strip = new QWidget(surface);
    keepButtonFace(strip);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(QMargins());
    row->addStretch();
    row->addWidget(new QSizeGrip(strip), 0, Qt::AlignBottom);
    return strip;
}

} // namespace

// The controls the Start page shows. The others follow in finishCreation(),
// which puts every control in definition order. Nothing here may reach the
// session bus (accessible names, a menu bar exported to the desktop): looking
// for it takes several ms, and Qt does that once the window is mapped. Nor
// may anything measure text: the fonts are read once the page is drawn.
void TForm1::createStartPage(const StartPagePictures &pictures)
{
    QWidget *s = surface_;
    const auto startPicture = [s, &pictures](const char *name) {
        return picture(s, pictureNamed(StartPagePictureNames, pictures, name));
    };
    const Qt::CursorShape hand = Qt::PointingHandCursor;

    Image1 = place(startPicture("Image1"), "Image1", 0, 0, 745, 489, true);
    Image2 = place(startPicture("Image2"), "Image2", 350, 40, 273, 49, true, hand);
    Image3 = place(startPicture("Image3"), "Image3", 492, 100, 145, 65, true, hand);
    Image4 = place(startPicture("Image4"), "Image4", 520, 224, 105, 41, true, hand);
    Image11 = place(startPicture("Image11"), "Image11", 344, 184, 393, 33, true, hand);
    statusStrip_ = place(statusBarStandIn(s), "StatusBarStandIn", 0, ClientHeight - StatusBarHeight, ClientWidth,
                         StatusBarHeight, true);

    on(Image2, &GraphicControl::clicked, &TForm1::Image2Click);
    on(Image3, &GraphicControl::clicked, &TForm1::Image3Click);
    on(Image11, &GraphicControl::clicked, &TForm1::Image11Click);
    on(Image4, &GraphicControl::clicked, &TForm1::Image4Click);
}

void TForm1::finishCreation()
{
    if (!otherPages_)
        return;
    const std::unique_ptr<OtherPages> other = std::move(otherPages_);
    nameStartPage();
    createOtherControls(other->pictures.get());
    for (const QImage &glyph : other->glyphs.get())
        ImageList1.push_back(QIcon(QPixmap::fromImage(glyph)));
    editor = std::make_unique<EditorDocument>(*prompts_, RichEdit1, StatusBar1);
    editCommands = std::make_unique<EditCommands>(*prompts_, RichEdit1, ImageList1, this);
    coding = std::make_unique<CodingPage>(*prompts_, Edit4, Edit5, Edit6, Edit7, Label5, Label6, surface_);
    processorInfo = std::make_unique<ProcessorInfo>(*prompts_);
    player = std::make_unique<PlayerPage>(*prompts_, MediaPlayer1, Panel1);
    createToolBar();
    createMenuItems();
    connectHandlers();
    if (const int needed = captionBarHeight(menuBar()->font()); needed > MenuBarHeight)
        menuBar()->setFixedHeight(needed);
    layoutEdgeBars();
}

void TForm1::nameStartPage()
{
    Image1->setAccessibleName(QStringLiteral("Quillvane"));
    Image2->setAccessibleName(QStringLiteral("Open Editor"));
    Image3->setAccessibleName(QStringLiteral("About"));
    Image4->setAccessibleName(QStringLiteral("Quit"));
    Image11->setAccessibleName(QStringLiteral("Open Quillvane Player"));
    menuBar()->setAccessibleName(QStringLiteral("Main menu"));
}

void TForm1::createOtherControls(const OtherPictures &pictures)
{
    QWidget *s = surface_;
    const auto otherPicture = [s, &pictures](const char *name) {
        return picture(s, pictureNamed(OtherPictureNames, pictures, name));
    };
    const Qt::CursorShape hand = Qt::PointingHandCursor;

    Image5 = place(otherPicture("Image5"), "Image5", 0, 0, 745, 489, false);
    Image5->setAccessibleName(QStringLiteral("QUILLVANE"));
    Image6 = place(otherPicture("Image6"), "Image6", 320, 50, 105, 25, false, hand);
    Image6->setAccessibleName(QStringLiteral("<<Back"));
    Label1 = place(label(s, "<<Back", 13, clRed), "Label1", 24, 96, 55, 18, false, hand);
    Label2 = place(label(s, "Encode-Compress", 19, clRed), "Label2", 304, 24, 190, 27, false);
    Label3 = place(label(s, "Decode", 19, clRed), "Label3", 312, 176, 80, 27, false);
    Label4 = place(label(s, "<<Back", 15, clRed), "Label4", 328, 464, 62, 22, false, hand);
    Label5 = place(label(s, "Wait, coding...", 19, clBlue), "Label5", 48, 168, 147, 27, false);
    Label6 = place(label(s, "Wait, decoding...", 19, clBlue), "Label6", 48, 336, 173, 27, false);
    Image9 = place(otherPicture("Image9"), "Image9", 0, 0, 745, 481, false);
    Image9->setAccessibleName(QStringLiteral("Quillvane Player"));
    Image10 = otherPicture("Image10");
    place(Image10, "Image10", 8, 40, Image10->picture().width(), Image10->picture().height(), false, hand);
    Image10->setAccessibleName(QStringLiteral("Open File"));
    moveToEnd(Image11);
    Label7 = new LabelControl(s, QStringLiteral("<<Back"), 12, clRed, systemColour(SystemColour::clMenuText));
    place(Label7, "Label7", 240, 48, 49, 17, false, hand);

    RichEdit1 = place(new RichEditBox(s), "RichEdit1", 8, 128, 729, 321, false, Qt::IBeamCursor);
    RichEdit1->setAccessibleName(QStringLiteral("Document"));
    RichEdit1->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the document"));
    RichEdit1->horizontalScrollBar()->setAccessibleName(QStringLiteral("Scroll the document sideways"));
    ToolBar1 = place(new QToolBar(s), "ToolBar1", 0, 0, ClientWidth, ToolBarHeight, false);
    ToolBar1->setAccessibleName(QStringLiteral("Editor tool bar"));
    keepButtonFace(ToolBar1);
    const QRect strip = statusStrip_->geometry();  // the bar takes the place of what stood in for it
    StatusBar1 = place(new QStatusBar(s), "StatusBar1", strip.x(), strip.y(), strip.width(), strip.height(), true);
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    keepButtonFace(StatusBar1);
    delete std::exchange(statusStrip_, StatusBar1);
    const auto edit = [s](const char *name, int left, int top, int width, const char *spokenName) {
        auto *field = place(new QLineEdit(s), name, left, top, width, 21, false);
        field->setEnabled(false);
        field->setAccessibleName(QLatin1String(spokenName));
        return field;
    };
    // The two pairs of browse buttons share captions; the description tells them apart.
    const auto button = [s](const char *name, const char *caption, int left, int top, int width,
                            const char *description) {
        auto *b = place(new QPushButton(QString::fromUtf8(caption), s), name, left, top, width, 25, false);
        b->setAccessibleDescription(QLatin1String(description));
        return b;
    };
    Edit4 = edit("Edit4", 40, 72, 265, "File to code");
    Button2 = button("Button2", "Обзор...", 312, 72, 65, "Choose the file to code");
    Edit5 = edit("Edit5", 392, 72, 233, "Coded file to write");
    Button3 = button("Button3", "Обзор...", 632, 72, 65, "Choose the coded file to write");
    Button4 = button("Button4", "Bebin coding", 328, 128, 153, "Code the file");
    Edit6 = edit("Edit6", 48, 232, 225, "Coded file to restore");
    Button5 = button("Button5", "обзор...", 280, 232, 81, "Choose the coded file to restore");
    Edit7 = edit("Edit7", 392, 232, 241, "Restored file to write");
    Button6 = button("Button6", "обзор...", 640, 232, 75, "Choose the restored file to write");
    Button7 = button("Button7", "Begin decoding", 304, 280, 129, "Restore the coded file");

    MediaPlayer1 = place(new PlayerStrip(s), "MediaPlayer1", 400, 432, 280, 25, false);
    Panel1 = place(new VideoPanel(s), "Panel1", 104, 88, 609, 305, false);
}

void TForm1::createToolBar()
{
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    auto *style = new ToolBarStyle;
    style->setParent(ToolBar1);
    ToolBar1->setStyle(style);

    // The buttons show only glyphs, so each is named by its command.
    const auto add = [this](QAction *action, const char *name, const char *command) {
        ToolBar1->addAction(action);
        auto *b = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(action));
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(23, 22);
        b->setAccessibleName(QLatin1String(command));
        b->installEventFilter(this);  // only ToolButton5 shows a tooltip
        return b;
    };
    const auto own = [this](const char *caption, int glyph) {
        return new QAction(ImageList1[glyph], QString::fromUtf8(caption), this);
    };
    ToolButton1 = add(own("&New", 2), "ToolButton1", "New");
    ToolButton2 = add(own("&Open", 3), "ToolButton2", "Open");
    ToolButton3 = add(own("&save as", 6), "ToolButton3", "Save As");
    ToolButton4 = add(own("&Save", 5), "ToolButton4", "Save");
    ToolButton6 = add(editCommands->EditCut1, "ToolButton6", "Cut");
    ToolButton7 = add(editCommands->EditCopy1, "ToolButton7", "Copy");
    ToolButton5 = add(editCommands->EditPaste1, "ToolButton5", "Paste");
    ToolButton8 = add(own("&FontChange", 10), "ToolButton8", "Font");
    ToolButton9 = add(own("ToolButton9", 14), "ToolButton9", "Find");
}

// The top-level menus, all hidden at the start, give the bar its height.
void TForm1::createMenuBar()
{
    QMenuBar *bar = menuBar();
    const auto menu = [bar](const char *name, const char *caption) {
        QMenu *m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    File1 = menu("File1", "&File");
    Edit3 = menu("Edit3", "&Edit");
    Codingdecoding1 = menu("Codingdecoding1", "Coding/decoding");
    CPUtype1 = menu("CPUtype1", "CPU type");
    Help1 = menu("Help1", "Help");

    // The bar keeps its height while no menu shows, so the client area never jumps.
    bar->setFixedHeight(MenuBarHeight);
    for (QMenu *m : {File1, Edit3, Codingdecoding1, CPUtype1, Help1})
        m->menuAction()->setVisible(false);
}

void TForm1::createMenuItems()
{
    const auto item = [this](QMenu *m, const char *name, const char *caption, int glyph) {
        QAction *a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        if (glyph >= 0)
            a->setIcon(ImageList1[glyph]);
        return a;
    };
    New1 = item(File1, "New1", "&New", 2);
    Open1 = item(File1, "Open1", "&Open...", 3);
    Save1 = item(File1, "Save1", "&Save", 5);
    SaveAs1 = item(File1, "SaveAs1", "Save &As...", 6);
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Exit1 = item(File1, "Exit1", "E&xit", -1);

    Undo1 = editCommands->EditUndo1;
    Edit3->addAction(Undo1);
    Edit3->addSeparator()->setObjectName(QStringLiteral("N4"));
    Cut1 = editCommands->EditCut1;
    Copy1 = editCommands->EditCopy1;
    Paste1 = editCommands->EditPaste1;
    Edit3->addActions({Cut1, Copy1, Paste1});
    Edit3->addSeparator()->setObjectName(QStringLiteral("N3"));
    Find1 = item(Edit3, "Find1", "&Find...", 13);

    CodeDecode1 = item(Codingdecoding1, "CodeDecode1", "Code/Decode", 22);

    Processorfamili1 = item(CPUtype1, "Processorfamili1", "Processor family", 21);
    MMXtest1 = item(CPUtype1, "MMXtest1", "MMX test", 19);
    Processorspeed1 = item(CPUtype1, "Processorspeed1", "Processor speed", 18);

    QVEhomepage1 = item(Help1, "QVEhomepage1", "QVE home page", 23);
    Codingdecodinghelp1 = item(Help1, "Codingdecodinghelp1", "Coding\\decoding help", 20);
    About1 = item(Help1, "About1", "About", 15);
}

namespace {

// Whether a user can reach a menu item: it shows, and so does every menu on
// the way to it. A hidden menu's items are still in the accessibility tree,
// and an assistive tool could press one on a page that does not offer it.
bool reachable(const QAction *item)
{
    if (!item->isVisible())
        return false;
    bool inMenu = false;
    for (QObject *owner : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner)) {
            inMenu = true;
            if (reachable(menu->menuAction()))
                return true;
        }
    return !inMenu;
}

} // namespace

template <class Sender, class Signal>
void TForm1::on(Sender *sender, Signal signal, void (TForm1::*handler)(QObject *))
{
    // A menu item's command runs once its activation has returned. Qt's menu
    // items trigger inside an assistive tool's press request, and a command
    // that opens a box would hold the tool's reply until the box is closed;
    // the tool buttons and the pictures defer their presses the same way.
    constexpr Qt::ConnectionType when =
        std::is_base_of_v<QAction, Sender> ? Qt::QueuedConnection : Qt::AutoConnection;
    // A handler may run before the window has made the other pages' controls.
    connect(
        sender, signal, this,
        guarded(*prompts_,
                [this, sender, handler] {
                    if (modalWindowAbove(this))
                        return;
                    if constexpr (std::is_base_of_v<QAction, Sender>)
                        if (!reachable(sender))
                            return;
                    finishCreation();
                    (this->*handler)(sender);
                }),
        when);
}

void TForm1::connectHandlers()
{
    on(Label1, &GraphicControl::clicked, &TForm1::Label1Click);
    on(About1, &QAction::triggered, &TForm1::About1Click);
    on(Image6, &GraphicControl::clicked, &TForm1::Image6Click);
    on(CodeDecode1, &QAction::triggered, &TForm1::CodeDecode1Click);
    on(Label4, &GraphicControl::clicked, &TForm1::Label4Click);
    on(Label7, &GraphicControl::clicked, &TForm1::Label7Click);
    on(Exit1, &QAction::triggered, &TForm1::Exit1Click);
    on(Codingdecodinghelp1, &QAction::triggered, &TForm1::Codingdecodinghelp1Click);
    on(QVEhomepage1, &QAction::triggered, &TForm1::QVEhomepage1Click);

    on(New1, &QAction::triggered, &TForm1::New1Click);
    on(ToolButton1, &QToolButton::clicked, &TForm1::ToolButton1Click);
    on(Open1, &QAction::triggered, &TForm1::Open1Click);
    on(ToolButton2, &QToolButton::clicked, &TForm1::ToolButton2Click);
    on(SaveAs1, &QAction::triggered, &TForm1::SaveAs1Click);
    on(ToolButton3, &QToolButton::clicked, &TForm1::ToolButton3Click);
    on(Save1, &QAction::triggered, &TForm1::Save1Click);
    on(ToolButton4, &QToolButton::clicked, &TForm1::ToolButton4Click);

    on(Find1, &QAction::triggered, &TForm1::Find1Click);
    on(ToolButton9, &QToolButton::clicked, &TForm1::ToolButton9Click);
    on(ToolButton8, &QToolButton::clicked, &TForm1::ToolButton8Click);

    on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    on(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    on(Button5, &QPushButton::clicked, &TForm1::Button5Click);
    on(Button6, &QPushButton::clicked, &TForm1::Button6Click);
    on(Button7, &QPushButton::clicked, &TForm1::Button7Click);

    on(Processorfamili1, &QAction::triggered, &TForm1::Processorfamili1Click);
    on(MMXtest1, &QAction::triggered, &TForm1::MMXtest1Click);
    on(Processorspeed1, &QAction::triggered, &TForm1::Processorspeed1Click);

    on(Image10, &GraphicControl::clicked, &TForm1::Image10Click);

    // A media failure that arrives while a coding run holds the window waits
    // for the run's end rather than opening its box inside the run.
    player->holdFailuresWhile([this] { return coding->isRunning(); });
    connect(coding.get(), &CodingPage::runFinished, this, [this] {
        if (closeRequestedDuringRun_)
            QCoreApplication::exit(0);
        else
            player->showHeldFailures();
    });
}

// ---- Window behaviour ----

void TForm1::setColor(SystemColour colour)
{
    color_ = colour;
    QPalette palette = surface_->palette();
    palette.setColor(QPalette::Window, systemColour(colour));
    surface_->setPalette(palette);
    surface_->update();
}

void TForm1::layoutEdgeBars()
{
    const QSize size = surface_->size();
    if (ToolBar1)
        ToolBar1->setGeometry(0, 0, size.width(), ToolBarHeight);
    statusStrip_->setGeometry(0, size.height() - StatusBarHeight, size.width(), StatusBarHeight);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutEdgeBars();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == surface_ && event->type() == QEvent::Resize)
        layoutEdgeBars();
    // The other pages' controls are made once the Start page has been drawn.
    // Every paint until then asks; the asks after the first find them made.
    if (watched == surface_ && event->type() == QEvent::Paint && otherPages_)
        QMetaObject::invokeMethod(this, [this] { finishCreation(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::ToolTip && watched != ToolButton5 && qobject_cast<QToolButton *>(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A coding run holds its files open; the program ends once they are closed.
    if (coding && coding->isRunning()) {
        closeRequestedDuringRun_ = true;
        event->ignore();
        return;
    }
    event->accept();
    // Ends the program at once, even while a box, the find dialog or the help viewer is open.
    QCoreApplication::exit(0);
}

// ---- Page moves ----

TForm1::PageStep TForm1::Colour(SystemColour colour)
{
    return {PageStep::Kind::Colour, colour, {}, {}};
}

TForm1::PageStep TForm1::Show(std::initializer_list<QWidget *> controls)
{
    return {PageStep::Kind::Show, {}, controls, {}};
}

TForm1::PageStep TForm1::Hide(std::initializer_list<QWidget *> controls)
{
    return {PageStep::Kind::Hide, {}, controls, {}};
}

TForm1::PageStep TForm1::ShowMenus(std::initializer_list<QMenu *> menus)
{
    PageStep step{PageStep::Kind::Show, {}, {}, {}};
    for (QMenu *m : menus)
        step.menus.push_back(m->menuAction());
    return step;
}

TForm1::PageStep TForm1::HideMenus(std::initializer_list<QMenu *> menus)
{
    PageStep step = ShowMenus(menus);
    step.kind = PageStep::Kind::Hide;
    return step;
}

TForm1::PageStep TForm1::HideItems(std::initializer_list<QAction *> items)
{
    return {PageStep::Kind::Hide, {}, {}, items};
}

void TForm1::perform(std::initializer_list<PageStep> steps)
{
    for (const PageStep &step : steps) {
        if (step.kind == PageStep::Kind::Colour) {
            setColor(step.colour);
            continue;
        }
        const bool shown = step.kind == PageStep::Kind::Show;
        for (QWidget *control : step.controls)
            control->setVisible(shown);
        for (QAction *menu : step.menus)
            menu->setVisible(shown);
    }
    // A hidden control keeps the keyboard focus unless it is taken away: keys
    // typed on the next page would go on into the hidden editor.
    if (const QWidget *focused = focusWidget(); focused && !focused->isVisible())
        scrollArea_->setFocus(Qt::OtherFocusReason);
}

void TForm1::Image2Click(QObject *)
{
    perform({
        Colour(SystemColour::clBtnFace),
        Hide({Image1, Image2, Image3, Image4}),
        Show({RichEdit1, ToolBar1, Label1}),
        ShowMenus({File1, Help1, Edit3, CPUtype1, Codingdecoding1}),
        Hide({Image11}),
    });
}

void TForm1::Label1Click(QObject *)
{
    perform({
        Colour(SystemColour::clWindowText),
        Show({Image1, Image2, Image3, Image4}),
        Hide({RichEdit1, ToolBar1, Label1}),
        HideMenus({Help1, Edit3, File1, CPUtype1, Codingdecoding1}),
        Show({Image11}),
    });
}

void TForm1::Image3Click(QObject *)
{
    perform({
        HideMenus({Help1, File1}),
        Hide({Image1, Image2, Image3, Image4}),
        Show({Image5, Image6}),
        Hide({Image11}),
    });
}

void TForm1::About1Click(QObject *Sender)
{
    perform({
        Colour(SystemColour::clWindowText),
        Hide({RichEdit1}),
        HideMenus({Edit3}),
        Hide({Label1, ToolBar1}),
    });
    Image3Click(Sender);
    perform({HideMenus({CPUtype1, Codingdecoding1})});
}

void TForm1::Image6Click(QObject *)
{
    perform({
        HideMenus({Help1, File1}),
        Show({Image1, Image2, Image3, Image4}),
        Hide({Image5, Image6}),
        Show({Image11}),
    });
}

void TForm1::CodeDecode1Click(QObject *)
{
    perform({
        Hide({Label1}),
        Show({Label2, Label3, Label4}),
        HideMenus({Edit3}),
        Show({Edit4, Edit5, Edit6, Edit7}),
        Show({Button2, Button3, Button4, Button5, Button6, Button7}),
        Hide({RichEdit1, ToolBar1}),
        HideMenus({File1, CPUtype1, Codingdecoding1}),
        Colour(SystemColour::clWindowText),
        ShowMenus({Help1}),
        HideItems({About1}),
    });
}

void TForm1::Label4Click(QObject *Sender)
{
    perform({
        Hide({Label2, Label3, Label4}),
        Hide({Edit4, Edit5, Edit6, Edit7}),
        Hide({Button2, Button3, Button4, Button5, Button6, Button7}),
        Hide({Label1}),
    });
    Image6Click(Sender);
    perform({Colour(SystemColour::clWindowText)});
}

void TForm1::Image11Click(QObject *)
{
    perform({Show({MediaPlayer1, Panel1, Image9, Image10, Label7})});
}

void TForm1::Label7Click(QObject *)
{
    perform({Hide({MediaPlayer1, Panel1, Image9, Image10, Label7})});
}

// ---- Exit, help, home page ----

void TForm1::Image4Click(QObject *)
{
    if (prompts_->messageBox(QStringLiteral("Exit?"), QStringLiteral("Quillvane"), MsgButtons::YesNo,
                             MsgIcon::None) == MsgResult::Yes)
        QCoreApplication::exit(0);
}

void TForm1::Exit1Click(QObject *Sender)
{
    Image4Click(Sender);
}

void TForm1::Codingdecodinghelp1Click(QObject *)
{
    prompts_->showHelpContents(QStringLiteral("codedec.hlp"));
}

void TForm1::showHelp(const QString &helpFile)
{
    if (!helpViewer_)
        helpViewer_ = new HelpViewer(this);
    helpViewer_->showContents(helpFile);
}

void TForm1::QVEhomepage1Click(QObject *)
{
    prompts_->openUrl(QUrl(QString::fromLatin1(HomePageUrl)));
}

// ---- Editor documents ----

void TForm1::New1Click(QObject *) { editor->newDocument(); }
void TForm1::ToolButton1Click(QObject *) { editor->newDocument(); }
void TForm1::Open1Click(QObject *) { editor->open(); }
void TForm1::ToolButton2Click(QObject *) { editor->open(); }
void TForm1::SaveAs1Click(QObject *) { editor->saveAs(); }
void TForm1::ToolButton3Click(QObject *) { editor->saveAs(); }

void TForm1::Save1Click(QObject *Sender)
{
    if (editor->isUntitled())
        ToolButton3Click(Sender);
    else
        editor->saveToCurrentFile();
}

void TForm1::ToolButton4Click(QObject *Sender)
{
    Save1Click(Sender);
}

// ---- Editor search and font ----

void TForm1::Find1Click(QObject *) { editCommands->Find1Click(); }
void TForm1::ToolButton9Click(QObject *Sender) { Find1Click(Sender); }
void TForm1::ToolButton8Click(QObject *) { editCommands->ToolButton8Click(); }

// ---- Coding page ----

void TForm1::Button2Click(QObject *) { coding->Button2Click(); }
void TForm1::Button3Click(QObject *) { coding->Button3Click(); }
void TForm1::Button4Click(QObject *) { coding->Button4Click(); }
void TForm1::Button5Click(QObject *) { coding->Button5Click(); }
void TForm1::Button6Click(QObject *) { coding->Button6Click(); }
void TForm1::Button7Click(QObject *) { coding->Button7Click(); }

// ---- Processor information ----

void TForm1::Processorfamili1Click(QObject *) { processorInfo->showProcessorFamily(); }
void TForm1::MMXtest1Click(QObject *) { processorInfo->showMMX(); }
void TForm1::Processorspeed1Click(QObject *) { processorInfo->MeasureProcessorSpeed(); }

// ---- Player page ----

void TForm1::Image10Click(QObject *) { player->Image10Click(); }
