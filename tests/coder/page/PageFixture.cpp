/*
 * Builds a small window around the coding page and gives the tests their tools for files, codec
 * runs and comparisons. A test makes its files in a temporary folder, and start() puts the names
 * into one half's fields and calls that half's button slot. The outcome is then compared as plain
 * values: boxes() turns the recorded messages into strings, snapshot() does the same for a folder,
 * and runCodec() gives the result the page should have produced. A Half bundles the fields, label,
 * slot and texts of one direction, so one test body can serve both.
 */
#include "PageFixture.h"

#include "Lzss.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

// The page is given the fields and labels, so these and the surface must be declared before it:
// members are built in the order of their declaration. Waiting for exposure matters to tests that
// count paints, as a window not yet on screen gets none.
Window::Window(Prompts &prompts)
    : page(prompts, Edit4, Edit5, Edit6, Edit7, Label5, Label6, &surface)
{
    surface.resize(760, 420);
    surface.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface));
}

// Disabled, so a name gets in only through code such as a browse button or start(). The surface is
// the parent and deletes the field.
QLineEdit *Window::field(int left, int top, int width)
{
    auto *edit = new QLineEdit(&surface);
    edit->setGeometry(left, top, width, 21);
    edit->setEnabled(false);
    return edit;
}

// Starts hidden, so a test that finds it visible knows that the run showed it.
LabelControl *Window::waitLabel(const char *caption, int left, int top, int width)
{
    auto *label = new LabelControl(&surface, QString::fromUtf8(caption), 19, Qt::blue);
    label->setGeometry(left, top, width, 27);
    label->hide();
    return label;
}

// The member pointers belong to no particular window, so this one constant serves the new window
// that each test builds.
const Half Coding{"coding",
                  &Window::Edit4,
                  &Window::Edit5,
                  &Window::Label5,
                  &CodingPage::Button4Click,
                  QStringLiteral("Введите имя файла для кодирования"),
                  QStringLiteral("Введите имя файла в который последует кодирование"),
                  QStringLiteral("Кодирование завершено")};

const Half Decoding{"decoding",
                    &Window::Edit6,
                    &Window::Edit7,
                    &Window::Label6,
                    &CodingPage::Button7Click,
                    QStringLiteral("Введите имя файла для раскодирования"),
                    QStringLiteral("Введите имя файла в который последует раскодирование"),
                    QStringLiteral("Раскодирование завершено")};

void PrintTo(const Half *half, std::ostream *out) { *out << half->name; }

// A file that cannot be opened fails the test and yields an empty array, so the caller goes on.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces whatever the file held. A failed ASSERT leaves just this function, and the calling test
// continues.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The same size and seed give the same bytes each time, so results of separate calls can be
// compared. Noise and repeats are mixed to give the codec both kinds of input.
QByteArray sampleBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Fresh noise, or a copy of something a little way back.
        const int length = 1 + static_cast<int>(random() % 40);
        // The copy starts 1 to 100 bytes before the end, which needs more than 100 bytes to be
        // there: at size 150 it starts between 50 and 149. mid() shortens a copy that would run
        // past the end.
        if (bytes.size() > 100 && random() % 2 == 0)
            bytes += bytes.mid(bytes.size() - 1 - static_cast<int>(random() % 100), length);
        else
            for (int i = 0; i < length; ++i)
                bytes += static_cast<char>(random());
    }
    // The last piece may overshoot by up to 39 bytes.
    bytes.truncate(size);
    return bytes;
}

QByteArray runCodec(CodecDirection direction, const QByteArray &bytes)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("in"), bytes);
    const int in = ::open(QFile::encodeName(dir.filePath("in")).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(dir.filePath("out")).constData(), O_WRONLY | O_CREAT, 0600);
    // The codec keeps state between runs, so without this the result would depend on what ran
    // before.
    ResetCodecState();
    const CodecRunStatus status = RunCodec(direction, in, out);
    ::close(in);
    ::close(out);
    EXPECT_TRUE(status.ok());
    return readFile(dir.filePath("out"));
}

std::string box(const QString &caption, const QString &text, MsgIcon icon)
{
    // Indexed by the value of MsgIcon, so the order here must follow that enumeration.
    static const char *const Icons[] = {"no icon", "information", "question", "error"};
    return (caption + QStringLiteral(": ") + text).toStdString() + " (" + Icons[static_cast<int>(icon)] + ")";
}

std::vector<std::string> boxes(const ScriptedPrompts &prompts)
{
    std::vector<std::string> shown;
    // A yes/no question gets a suffix that box() does not produce, so it cannot pass for a plain
    // message.
    for (const ShownMessage &message : prompts.messages)
        shown.push_back(box(message.caption, message.text, message.icon) +
                        (message.buttons == MsgButtons::YesNo ? " [Yes/No]" : ""));
    return shown;
}

std::map<std::string, std::string> snapshot(const QString &folder)
{
    std::map<std::string, std::string> entries;
    // The System flag brings in dangling links and FIFOs, which Qt would otherwise leave out.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QByteArray name = QFile::encodeName(entry);
        struct stat status;
        // lstat describes a link itself, so a link replaced by a file shows up as a change.
        if (::lstat(name.constData(), &status) != 0) {
            ADD_FAILURE() << "cannot look at " << name.constData();
            continue;
        }
        std::string description = std::to_string(status.st_mode);
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(name.constData(), target, sizeof target);
            // readlink adds no terminating zero, so the length is passed on; a failure, -1,
            // becomes an empty target.
            description += " -> " + std::string(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        } else if (S_ISREG(status.st_mode)) {
            description += ": " + readFile(entry).toStdString();
        }
        entries[QDir(folder).relativeFilePath(entry).toStdString()] = description;
    }
    return entries;
}

QString CodingPageTest::file(const QString &name, const QByteArray &bytes) const
{
    writeFile(path(name), bytes);
    return path(name);
}

QString CodingPageTest::folder(const QString &name) const
{
    EXPECT_TRUE(QDir(dir.path()).mkpath(name));
    return path(name);
}

// Calls the slot directly, so it works although the fields are disabled.
void CodingPageTest::start(const Half &half, const QString &source, const QString &target)
{
    (window.*half.source)->setText(source);
    (window.*half.target)->setText(target);
    (page.*half.start)();
}
