#include "QtFontDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

namespace {

struct NamedColour {
    const char *name;
    QRgb rgb;
};

// The colours the classic font dialog offers.
const NamedColour StandardColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000},  {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080}, {"Teal", 0x008080},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},   {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

void addColour(QComboBox &box, const QString &name, const QColor &colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    box.addItem(QIcon(swatch), name, colour);
}

// The standard colours, plus the current one when it isn't among them, with
// the current one selected.
QComboBox *colourBox(const QColor &current, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("colour"));
    for (const NamedColour &colour : StandardColours)
        addColour(*box, QString::fromLatin1(colour.name), QColor::fromRgb(colour.rgb));
    int index = box->findData(current);
    if (index < 0) {
        addColour(*box, QStringLiteral("Custom"), current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    return box;
}

// The dialog's own group that holds a child of kind Child, if Qt still builds
// it that way.
template <class Child>
QGroupBox *groupHolding(const QFontDialog &dialog)
{
    for (QGroupBox *group : dialog.findChildren<QGroupBox *>())
        if (group->findChild<Child *>())
            return group;
    return nullptr;
}

// Puts a colour choice under underline and strikeout, and lets the sample
// show the colour. Gives the box.
QComboBox *addColourChoice(QFontDialog &dialog, const QColor &initial)
{
    QGroupBox *effects = groupHolding<QCheckBox>(dialog);
    QWidget *home = effects ? static_cast<QWidget *>(effects) : &dialog;

    auto *row = new QWidget(home);
    auto *label = new QLabel(QStringLiteral("&Color:"), row);
    label->setAccessibleName(QStringLiteral("Color:"));
    QComboBox *box = colourBox(initial, row);
    box->setAccessibleName(QStringLiteral("Color"));
    label->setBuddy(box);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(label);
    rowLayout->addWidget(box, 1);
    home->layout()->addWidget(row);
    // Tab comes to it right after the effects above it, not after the buttons.
    if (effects)
        if (const QList<QCheckBox *> above = effects->findChildren<QCheckBox *>(); !above.isEmpty())
            QWidget::setTabOrder(above.last(), box);

    if (QGroupBox *sampleGroup = groupHolding<QLineEdit>(dialog)) {
        QLineEdit *sample = sampleGroup->findChild<QLineEdit *>();
        const auto showColour = [sample, box] {
            QPalette colours = sample->palette();
            colours.setColor(QPalette::Text, box->currentData().value<QColor>());
            sample->setPalette(colours);
        };
        QObject::connect(box, &QComboBox::currentIndexChanged, sample, showColour);
        showColour();
    }
    return box;
}

// Qt's dialog leaves its three lists and the boxes above them without names
// for assistive tools. Its labels name the face and style lists and the size
// box; the face and style boxes hand their focus to their lists, and the one
// list that no label names is the size box's.
void nameAccessibly(QFontDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (QWidget *buddy = label->buddy(); buddy && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(label->text().remove(QLatin1Char('&')));
    QString sizeName;
    for (QLineEdit *box : dialog.findChildren<QLineEdit *>()) {
        if (QWidget *list = box->focusProxy(); list && box->accessibleName().isEmpty())
            box->setAccessibleName(list->accessibleName());
        else if (qobject_cast<const QIntValidator *>(box->validator()))
            sizeName = box->accessibleName();
    }
    for (QAbstractItemView *list : dialog.findChildren<QAbstractItemView *>())
        if (list->accessibleName().isEmpty())
            list->setAccessibleName(sizeName);
}

// Qt's dialog works in points; a pixel size is shown as the nearest point
// size at 96 dots per inch (11 px = 8 pt).
QFont inPoints(QFont font)
{
    if (font.pixelSize() > 0)
        font.setPointSize(qMax(1, qRound(font.pixelSize() * 72.0 / 96.0)));
    return font;
}

// Applies to `font` only what the user changed between `opened` (the dialog's
// font as it opened) and `chosen`.
QFont withChanges(QFont font, const QFont &opened, const QFont &chosen)
{
    if (chosen.family() != opened.family())
        font.setFamily(chosen.family());
    if (chosen.weight() != opened.weight() || chosen.italic() != opened.italic()) {
        font.setStyleName(QString());
        font.setWeight(chosen.weight());
        font.setItalic(chosen.italic());
    }
    if (chosen.pointSizeF() != opened.pointSizeF())
        font.setPointSizeF(chosen.pointSizeF());
    font.setUnderline(chosen.underline());
    font.setStrikeOut(chosen.strikeOut());
    return font;
}

} // namespace

std::optional<FontChoice> runFontDialog(const FontChoice &initial, QWidget *parent)
{
    QFontDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    // The desktop's dialog can't be given a colour choice.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(inPoints(initial.font));
    const QFont opened = dialog.currentFont();
    QComboBox *colour = addColourChoice(dialog, initial.colour);
    nameAccessibly(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FontChoice{withChanges(initial.font, opened, dialog.selectedFont()),
                      colour->currentData().value<QColor>()};
}
