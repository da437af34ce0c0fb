// drawassets: draws every picture, icon and glyph of Quillvane and writes them
// into an assets folder.
//
//   drawassets <assets-dir>
//
// Writes <dir>/pictures/Image*.jpg, <dir>/icon/*.png and <dir>/glyphs/glyph*.png.
// The drawing is deterministic (fixed random seed), so running it twice gives
// the same pictures and a redraw shows up in git only where the code changed.

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Root of the output folder. main sets it from the command line before the first save, and
// saveJpeg and savePng build their paths from it, so neither may run earlier.
QString g_out;

// Ends the whole program with status 1 and does not return, so callers need no error path of their
// own. std::exit leaves main's locals undestroyed, the application object among them.
void fail(const QString &what)
{
    std::fprintf(stderr, "drawassets: %s\n", qPrintable(what));
    std::exit(1);
}

// The subfolder must exist already, because QImage::save does not create folders; main makes it
// beforehand. JPEG has no alpha channel, so the image goes out as plain RGB, at quality 90.
void saveJpeg(const QImage &img, const QString &name)
{
    const QString path = g_out + "/pictures/" + name;
    // Baseline JFIF, which is what the window's decoder expects.
    if (!img.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 90))
        fail("cannot write " + path);
}

// Converts from the premultiplied format the icons and glyphs are painted in to straight alpha, so
// their transparent pixels survive in the file. As with saveJpeg, `sub` must exist under g_out.
void savePng(const QImage &img, const QString &sub, const QString &name)
{
    const QString path = g_out + "/" + sub + "/" + name;
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
        fail("cannot write " + path);
}

// A new QImage holds undefined pixels, so the fill is needed before painting. Black also suits the
// flare code: in additive mode a light drawn over black comes out in its own colour.
QImage blackCanvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// Sizes are in pixels, not points, so the screen's resolution does not change the lettering.
// Without hinting the outlines keep their true shape instead of being pulled to the pixel grid. If
// the family is not installed Qt picks another font, and the pictures change with it.
QFont pixelFont(const QString &family, int px, bool bold = false, bool italic = false)
{
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// `baseline` is the pen origin, not a corner of the ink: letters rise above it to negative y, and
// their ink may start a little beside it. That is why the callers measure boundingRect and move
// the path afterwards. As an outline, the text can be filled with gradients and drawn again at
// offsets.
QPainterPath textPath(const QFont &font, const QString &text, QPointF baseline)
{
    QPainterPath path;
    path.addText(baseline, font, text);
    return path;
}

// Text that stands out of the surface: a light edge up-left, a dark edge
// down-right and a vertical gradient on the face.
void bevelText(QPainter &p, const QPainterPath &path, QColor light, QColor face, QColor dark, qreal depth)
{
    // Painter state is saved here and restored at the end, so the caller gets back its own pen,
    // brush and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Builds the thickness of the letters from shifted copies, farthest first. With depth 2 the
    // offsets are 2.5, 2, 1.5 and 1; half-pixel steps let the copies merge into one solid side.
    for (qreal d = depth; d > 0; d -= 0.5) {
        p.setBrush(dark.darker(160));
        p.drawPath(path.translated(d + 0.5, d + 0.5));
    }
    // The light copy and the dark one are each moved by one pixel and then mostly covered by the
    // face, which leaves just a thin edge of them showing. The face therefore has to be painted
    // last.
    p.setBrush(light);
    p.drawPath(path.translated(-1, -1));
    p.setBrush(dark);
    p.drawPath(path.translated(1, 1));
    // The gradient runs over the height of the ink itself, so the light top and dark bottom fit
    // the letters at whatever size they are set.
    const QRectF r = path.boundingRect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, light);
    g.setColorAt(0.45, face);
    g.setColorAt(1.0, dark);
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

// Plain letters with a soft glow of their own colour behind them.
void glowText(QPainter &p, const QPainterPath &path, QColor face, QColor glow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Strokes of width 5, 3 and 1 lie over one another, each faint. A pen is centred on the
    // outline, so the widest reaches 2.5 pixels out; near the letters the layers add up, farther
    // out one remains, and the glow fades.
    for (int w = 5; w >= 1; w -= 2) {
        QColor c = glow;
        c.setAlpha(40);
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // The face comes last, without a pen, and hides the half of each stroke that fell inside the
    // letters.
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawPath(path);
    p.restore();
}

// Centres the ink rather than the font's line box. A word with a descender is therefore placed by
// its own height: in a 276 x 49 box the middle of the ink lands on (138, 24.5) whatever the
// letters are.
QPainterPath centredText(const QFont &font, const QString &text, QRectF box)
{
    QPainterPath path = textPath(font, text, QPointF(0, 0));
    const QRectF r = path.boundingRect();
    return path.translated(box.center() - r.center());
}

// A path whose ink starts at x (not at the pen origin) and whose ink is
// vertically centred in [top, top+height).
QPainterPath leftText(const QFont &font, const QString &text, qreal x, qreal top, qreal height)
{
    // Laid out at the origin first, because the ink's position is known only after measuring.
    // Subtracting r.left() and r.top() cancels the font's own offsets; with x 10, top 3 and height
    // 35 the ink starts at 10 and is centred on y 20.5.
    QPainterPath path = textPath(font, text, QPointF(0, 0));
    const QRectF r = path.boundingRect();
    return path.translated(x - r.left(), top + (height - r.height()) / 2 - r.top());
}

// ---------------------------------------------------------------- pictures

// "Quillvane" with "1.0" under it; the same mark on the start page and on
// the player page, with its bottom-left corner at `at`.
void drawWordmark(QPainter &p, QPointF at)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = pixelFont("DejaVu Serif", 52, true, true);
    QPainterPath word = textPath(font, "Quillvane", QPointF(0, 0));
    const QRectF wr = word.boundingRect();
    // Leave room under the word for the flourish and the number; the top of
    // the word stays below the player page's video panel (y 392).
    word.translate(at.x() - wr.left(), at.y() - 30 - wr.bottom());
    // Measured again after the move, since the flourish and the number are placed from this
    // rectangle. For `at` (18, 470) the ink starts at x 18 and ends at y 440, the swash runs
    // around y 448, and the number's ink ends at y 466.
    const QRectF r = word.boundingRect();

    // Soft green halo so the mark lifts off the stars.
    for (int w = 9; w >= 3; w -= 3) {
        p.setPen(QPen(QColor(40, 255, 90, 28), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(word);
    }
    p.setPen(Qt::NoPen);
    // A dark copy three pixels down and right serves as the shadow. It goes over the halo but
    // under the face, so the order of these three layers matters.
    p.setBrush(QColor(0, 50, 10));
    p.drawPath(word.translated(3, 3));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(200, 255, 170));
    g.setColorAt(0.35, QColor(70, 230, 60));
    g.setColorAt(0.7, QColor(10, 150, 30));
    g.setColorAt(1.0, QColor(0, 90, 20));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 70, 15), 1.2));
    p.drawPath(word);

    // Flourish under the word: a thin swash ending in a quill tip.
    const qreal y = r.bottom() + 8;
    QPainterPath swash;
    swash.moveTo(r.left() + 6, y + 4);
    swash.cubicTo(r.left() + r.width() * 0.3, y - 6, r.left() + r.width() * 0.6, y + 10, r.right() - 10, y - 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 210, 70), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(swash);
    QPainterPath tip;
    tip.moveTo(r.right() - 14, y - 1);
    tip.lineTo(r.right() + 4, y - 8);
    tip.lineTo(r.right() - 8, y + 3);
    tip.closeSubpath();
    // The pen goes off for the tip and stays off for the number below, which is made of filled
    // shapes alone.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 240, 110));
    p.drawPath(tip);

    // The version number, small and red, under the end of the word.
    const QFont nf = pixelFont("DejaVu Sans", 15, true);
    QPainterPath num = textPath(nf, "1.0", QPointF(0, 0));
    const QRectF nr = num.boundingRect();
    // The number's ink starts 40 pixels before the right end of the word and stops 4 pixels above
    // `at`, so it stays under the word if the word's width changes.
    num.translate(r.right() - 40 - nr.left(), at.y() - 4 - nr.bottom());
    p.setBrush(QColor(90, 0, 0));
    p.drawPath(num.translated(1, 1));
    p.setBrush(QColor(240, 30, 30));
    p.drawPath(num);
    p.restore();
}

// Takes its random values in a fixed order, four per star: x, y, brightness, tint. No branch draws
// extra ones, so changing colours or the glint leaves the positions alone, while adding a draw
// moves the stars after it. The standard fixes the output of mt19937 but not of
// uniform_real_distribution, so another standard library may give another sky.
void drawStars(QPainter &p, int w, int h, std::mt19937 &rng, int count)
{
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), u01(0, 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double x = ux(rng), y = uy(rng);
        // The power pushes values towards zero, so dim stars far outnumber bright ones. A draw of
        // 0.5 gives b of about 0.18, hence a grey level of 102 and a radius of about 0.61.
        const double b = std::pow(u01(rng), 2.5);
        const int v = int(70 + 185 * b);
        const double tint = u01(rng);
        QColor c(v, v, v);
        // About 15 in 100 stars turn warm, the next 20 cool, and the rest stay grey. Integer
        // percentages lower the other channels: a warm star with v 200 becomes (200, 170, 140).
        if (tint < 0.15)
            c = QColor(v, v * 85 / 100, v * 70 / 100); // warm
        else if (tint < 0.35)
            c = QColor(v * 80 / 100, v * 88 / 100, v); // cool
        p.setBrush(c);
        const double r = 0.45 + 0.9 * b;
        p.drawEllipse(QPointF(x, y), r, r);
        // Because of the power above, b passes 0.93 only when the draw passes about 0.97, which is
        // some 20 stars out of 700.
        if (b > 0.93) { // the odd bright star gets a small cross glint
            QColor g = c;
            g.setAlpha(110);
            p.setPen(QPen(g, 0.8));
            p.drawLine(QPointF(x - 5, y), QPointF(x + 5, y));
            p.drawLine(QPointF(x, y - 5), QPointF(x, y + 5));
            // Without this the discs of the following stars would be outlined with the glint's
            // pen.
            p.setPen(Qt::NoPen);
        }
    }
    p.restore();
}

// Both ends of the gradient share one colour and differ in alpha alone, so the cloud thins out
// towards its edge without changing hue. It alters the painter's pen and brush and does not
// restore them; the caller wraps the calls in save and restore.
void nebula(QPainter &p, QPointF c, qreal r, QColor col)
{
    QRadialGradient g(c, r);
    QColor a = col, b = col;
    b.setAlpha(0);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void flareDisc(QPainter &p, QPointF c, qreal r, QColor col, bool ring)
{
    QRadialGradient g(c, r);
    QColor inner = col, rim = col, out = col;
    inner.setAlpha(col.alpha() / 3);
    rim.setAlpha(col.alpha());
    out.setAlpha(0);
    g.setColorAt(0.0, inner);
    g.setColorAt(ring ? 0.8 : 0.6, ring ? inner : rim);
    g.setColorAt(ring ? 0.93 : 0.85, rim);
    g.setColorAt(1.0, out);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// The corners start at 30 degrees and go on in steps of 60, so one points straight up and one
// straight down. The fill is faint in the middle and stronger outwards: a colour of alpha 55 ends
// as 9 at the centre, 36 at the corners and 27 on the outline.
void flareHexagon(QPainter &p, QPointF c, qreal r, QColor col)
{
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 6 + i * M_PI / 3;
        hex << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    QRadialGradient g(c, r);
    QColor in = col, out = col;
    in.setAlpha(col.alpha() / 4);
    g.setColorAt(0, in);
    g.setColorAt(1, out);
    p.setPen(QPen(QColor(col.red(), col.green(), col.blue(), col.alpha() / 2), 1));
    in.setAlpha(col.alpha() / 6);
    g.setColorAt(0, in);
    out.setAlpha(col.alpha() * 2 / 3);
    g.setColorAt(1, out);
    p.setBrush(g);
    p.drawPolygon(hex);
}

// A bright sun-like flare with rays and a halo ring.
void mainFlare(QPainter &p, QPointF c, qreal r)
{
    p.save();
    // Additive painting makes overlapping lights brighten towards white, as real ones do. The save
    // and restore around the function keep this mode from reaching what the caller paints next.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    QRadialGradient halo(c, r);
    halo.setColorAt(0.0, QColor(255, 245, 220, 255));
    halo.setColorAt(0.08, QColor(255, 210, 150, 240));
    halo.setColorAt(0.25, QColor(240, 90, 40, 150));
    halo.setColorAt(0.55, QColor(150, 20, 20, 70));
    halo.setColorAt(1.0, QColor(60, 0, 10, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r, r);

    // Rays: long thin streaks, a wide horizontal one first.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 12 + 0.13;
        const double len = (i % 3 == 0 ? 1.5 : 0.8) * r;
        QLinearGradient lg(c, c + QPointF(len * std::cos(a), len * std::sin(a)));
        lg.setColorAt(0, QColor(255, 200, 160, 120));
        lg.setColorAt(1, QColor(255, 80, 40, 0));
        p.setPen(QPen(QBrush(lg), 1.3));
        p.drawLine(c, c + QPointF(len * std::cos(a), len * std::sin(a)));
        // The opposite half needs a gradient of its own, because a gradient is fixed in picture
        // coordinates and has to start bright at the centre in both directions.
        QLinearGradient lg2(c, c - QPointF(len * std::cos(a), len * std::sin(a)));
        lg2.setColorAt(0, QColor(255, 200, 160, 120));
        lg2.setColorAt(1, QColor(255, 80, 40, 0));
        p.setPen(QPen(QBrush(lg2), 1.3));
        p.drawLine(c, c - QPointF(len * std::cos(a), len * std::sin(a)));
    }
    // An ellipse 2.2 times the radius to each side but just 3 pixels up and down: 330 pixels each
    // way for r 150. The part that falls outside the canvas is cut off.
    QLinearGradient streak(c - QPointF(r * 2.2, 0), c + QPointF(r * 2.2, 0));
    streak.setColorAt(0, QColor(255, 120, 80, 0));
    streak.setColorAt(0.5, QColor(255, 190, 150, 160));
    streak.setColorAt(1, QColor(255, 120, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(streak);
    p.drawEllipse(c, r * 2.2, 3.0);

    // Halo ring.
    QRadialGradient ring(c, r * 1.15);
    // Black with zero alpha adds nothing in this mode, so just the band between 0.86 and 1.0
    // shows. It peaks at 0.92 of 1.15 r, about 159 pixels out for r 150, a little beyond the halo.
    ring.setColorAt(0.0, QColor(0, 0, 0, 0));
    ring.setColorAt(0.86, QColor(0, 0, 0, 0));
    ring.setColorAt(0.92, QColor(255, 110, 60, 60));
    ring.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(ring);
    p.drawEllipse(c, r * 1.15, r * 1.15);

    QRadialGradient core(c, r * 0.12);
    core.setColorAt(0, QColor(255, 255, 255, 255));
    core.setColorAt(1, QColor(255, 230, 200, 0));
    p.setBrush(core);
    p.drawEllipse(c, r * 0.12, r * 0.12);
    p.restore();
}

// Paints from back to front: clouds, stars, the sun with its flares, and the wordmark last so that
// nothing washes over it.
QImage drawStartBackground()
{
    const int W = 749, H = 473;
    QImage img = blackCanvas(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The one random source of the picture, used by drawStars alone. Another seed gives another
    // sky.
    std::mt19937 rng(1999);

    // Faint gas clouds: deep blue and violet, kept dark so the buttons stand out.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    nebula(p, QPointF(520, 330), 260, QColor(20, 20, 70, 120));
    nebula(p, QPointF(300, 200), 200, QColor(45, 10, 60, 90));
    nebula(p, QPointF(680, 120), 150, QColor(10, 35, 60, 90));
    nebula(p, QPointF(150, 400), 180, QColor(10, 40, 30, 70));
    p.restore();

    drawStars(p, W, H, rng, 700);

    const QPointF sun(96, 78);
    mainFlare(p, sun, 150);

    // Secondary flares along the line from the sun through the centre.
    const QPointF centre(W / 2.0, H / 2.0);
    // From the sun at (96, 78) to the centre at (374.5, 236.5) the axis is (278.5, 158.5).
    const QPointF axis = centre - sun;
    // `t` is the place on the axis, 0 at the sun and 1 at the centre of the picture; `r` is the
    // radius; `kind` 0 is a disc, 1 a ring and 2 a hexagon. The ghost with t 1.80 lands near (597,
    // 363), beyond the centre.
    struct Ghost { double t, r; QColor c; int kind; };
    const Ghost ghosts[] = {
        {0.35, 10, QColor(255, 200, 80, 130), 0},
        {0.55, 26, QColor(90, 220, 120, 70), 1},
        {0.72, 7, QColor(180, 220, 255, 140), 0},
        {0.95, 44, QColor(60, 110, 255, 55), 2},
        {1.18, 16, QColor(200, 90, 255, 90), 1},
        {1.38, 30, QColor(255, 170, 60, 55), 2},
        {1.62, 62, QColor(80, 200, 255, 45), 1},
        {1.80, 12, QColor(120, 255, 160, 110), 0},
    };
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Ghost &g : ghosts) {
        const QPointF c = sun + axis * g.t;
        if (g.kind == 2)
            flareHexagon(p, c, g.r, g.c);
        else
            flareDisc(p, c, g.r, g.c, g.kind == 1);
    }
    p.restore();

    drawWordmark(p, QPointF(18, 470));
    p.end();
    return img;
}

QImage drawWideButton(const QString &text)
{
    QImage img = blackCanvas(276, 49);
    QPainter p(&img);
    const QPainterPath path = centredText(pixelFont("DejaVu Sans", 34, true), text, QRectF(0, 0, 276, 49));
    bevelText(p, path, QColor(170, 200, 255), QColor(40, 90, 240), QColor(0, 20, 120), 2);
    return img;
}

// About and Quit: the word at the left end of a 200 x 55 strip; only the
// top-left part of it shows in its control.
QImage drawLeftWord(const QString &text, int px, QRectF box, QColor face, QColor glow)
{
    // Only the left, top and height of `box` count, which is why main passes boxes of width 0.
    // With (8, 4, 0, 46) the ink starts at x 8 and is centred on y 27.
    QImage img = blackCanvas(200, 55);
    QPainter p(&img);
    const QPainterPath path = leftText(pixelFont("DejaVu Sans", px, true), text, box.left(), box.top(), box.height());
    glowText(p, path, face, glow);
    return img;
}

QImage drawAbout()
{
    const int W = 768, H = 556;
    QImage img = blackCanvas(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture's control is 745 x 489, so everything that must be seen
    // stays inside that rectangle; the back button sits at (320, 50).
    const QRectF visible(0, 0, 745, 489);

    // Centred on the visible width, so its middle is x 372.5 and not 384, the middle of the whole
    // image. Centring on W would look off to the right in the window.
    QPainterPath title = centredText(pixelFont("DejaVu Sans", 92, true), "QUILLVANE", QRectF(0, 92, visible.width(), 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 0, 0));
    p.drawPath(title.translated(4, 4));
    // The two credit lines hang from the bottom of this rectangle, so they follow if the title's
    // font or place changes.
    const QRectF tr = title.boundingRect();
    QLinearGradient g(tr.topLeft(), tr.bottomLeft());
    g.setColorAt(0.0, QColor(255, 110, 90));
    g.setColorAt(0.4, QColor(235, 20, 20));
    g.setColorAt(1.0, QColor(150, 0, 0));
    p.setBrush(g);
    p.drawPath(title);

    const QColor green(40, 220, 60);
    QFont credit = pixelFont("DejaVu Sans", 20, false, true);
    p.setFont(credit);
    // drawText colours the letters with the pen, which was off for the title, so it must be set
    // again before any text.
    p.setPen(green);
    p.drawText(QRectF(0, tr.bottom() + 24, visible.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
               "Written and drawn by the Quillvane developers");
    QFont line2 = pixelFont("DejaVu Sans", 15);
    p.setFont(line2);
    p.setPen(QColor(30, 170, 50));
    p.drawText(QRectF(0, tr.bottom() + 60, visible.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
               "Editor  \u00b7  File coder  \u00b7  Processor information  \u00b7  Media player");

    QFont small = pixelFont("DejaVu Sans", 14);
    p.setFont(small);
    p.setPen(green);
    // With a point instead of a rectangle, the y value is the baseline. 472 leaves 17 pixels for
    // descenders above the visible bottom at 489.
    p.drawText(QPointF(16, 452), "Copyright \u00a9 Quillvane developers. All rights reserved.");
    p.drawText(QPointF(16, 472), "Quillvane 1.0 \u2014 no part of this program may be copied without permission.");
    return img;
}

QImage drawBack()
{
    QImage img = blackCanvas(93, 20);
    QPainter p(&img);
    const QPainterPath path = centredText(pixelFont("DejaVu Sans", 15, true), "<<Back", QRectF(0, 0, 93, 20));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 0));
    p.drawPath(path);
    return img;
}

// Shared by the heading of the player page and the picture that opens it, so that the two names
// cannot drift apart.
const char *const PlayerTitle = "Quillvane Player";

// Canvas size and wordmark position are the same as in drawStartBackground, so the mark stays
// still when the window moves from one page to the other. Change both together.
QImage drawPlayerBackground()
{
    const int W = 749, H = 473;
    QImage img = blackCanvas(W, H);
    QPainter p(&img);
    const QPainterPath title = centredText(pixelFont("DejaVu Sans", 26, true), PlayerTitle, QRectF(0, 4, W, 32));
    glowText(p, title, QColor(255, 225, 0), QColor(255, 160, 0));
    drawWordmark(p, QPointF(18, 470));
    return img;
}

// The ink is centred between rows 3 and 30, that is on y 16.5, the middle of the 33 visible rows
// rather than of the 36 in the image.
QImage drawOpenPlayer()
{
    QImage img = blackCanvas(365, 36);
    QPainter p(&img);
    // Its control is 33 pixels high, so the letters keep out of the last rows.
    const QPainterPath path = leftText(pixelFont("DejaVu Sans", 25, true),
                                       QString("Open ") + PlayerTitle, 8, 3, 27);
    glowText(p, path, QColor(40, 230, 60), QColor(0, 200, 40));
    return img;
}

// ---------------------------------------------------------------- pixel drawing

// Classic 16-colour toolbar palette.
const QColor K(0, 0, 0), W(255, 255, 255), LG(192, 192, 192), DG(128, 128, 128),
    Y(255, 255, 0), DY(128, 128, 0), B(0, 0, 255), N(0, 0, 128), C(0, 255, 255), T(0, 128, 128),
    R(255, 0, 0), M(128, 0, 0), G(0, 128, 0), L(0, 255, 0), P(128, 0, 128);

// Pixel helpers with inclusive coordinates, so the drawings below read like
// the pixel grid they are.
struct Pix {
    // A reference, so the helpers and the drawing code that uses `p` directly share one state. The
    // painter must outlive the Pix.
    QPainter &p;
    void dot(int x, int y, QColor c) { p.fillRect(x, y, 1, 1, c); }
    // Both ends are painted, hence the + 1: from 4 to 9 is six pixels. fillRect ignores the pen
    // and brush but follows the composition mode.
    void h(int x1, int x2, int y, QColor c) { p.fillRect(x1, y, x2 - x1 + 1, 1, c); }
    void v(int x, int y1, int y2, QColor c) { p.fillRect(x, y1, 1, y2 - y1 + 1, c); }
    void fill(int x1, int y1, int x2, int y2, QColor c) { p.fillRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1, c); }
    void frame(int x1, int y1, int x2, int y2, QColor c)
    {
        h(x1, x2, y1, c);
        h(x1, x2, y2, c);
        v(x1, y1, y2, c);
        v(x2, y1, y2, c);
    }
    // The edge lies inside the given corners and replaces the outermost pixels of the fill. A box
    // from (1, 2) to (11, 14) is 11 x 13 pixels with an interior of 9 x 11.
    void box(int x1, int y1, int x2, int y2, QColor inside, QColor edge)
    {
        fill(x1, y1, x2, y2, inside);
        frame(x1, y1, x2, y2, edge);
    }
    // Leaves its colour behind as the painter's pen. The line falls on whole pixels only while
    // antialiasing is off.
    void line(int x1, int y1, int x2, int y2, QColor c)
    {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    }
};

// Corners are inclusive. With zero alpha in `lines` the sheet stays blank, as glyphNew asks;
// otherwise there is a text row on every second line from y1 + 5 down to y2 - 2, and alternate
// rows end one pixel earlier to look ragged.
void sheet(Pix &d, int x1, int y1, int x2, int y2, QColor lines)
{
    // Sheet with a dog-eared top-right corner.
    d.fill(x1, y1, x2, y2, W);
    // In the normal mode a transparent colour changes nothing; Source mode overwrites the pixels
    // and really clears them. It would clear shapes underneath as well, but in glyphPaste and
    // glyphCopy the cut corner lies outside what was drawn before. The image needs an alpha
    // channel.
    d.p.setCompositionMode(QPainter::CompositionMode_Source);
    d.h(x2 - 2, x2, y1, Qt::transparent);
    d.h(x2 - 1, x2, y1 + 1, Qt::transparent);
    d.dot(x2, y1 + 2, Qt::transparent);
    d.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    d.h(x1, x2 - 3, y1, K);
    d.v(x1, y1, y2, K);
    d.h(x1, x2, y2, K);
    d.v(x2, y1 + 3, y2, K);
    d.dot(x2 - 2, y1 + 1, K);
    d.dot(x2 - 1, y1 + 2, K);
    // The folded-over flap.
    d.v(x2 - 3, y1, y1 + 3, K);
    d.h(x2 - 3, x2, y1 + 3, K);
    d.dot(x2 - 2, y1 + 2, LG);
    if (lines.alpha() != 0)
        for (int y = y1 + 5; y <= y2 - 2; y += 2)
            d.h(x1 + 2, x2 - 2 - ((y / 2) % 2), y, lines);
}

// ---------------------------------------------------------------- icons

// The program icon, drawn on a 256 grid and scaled down.
QImage drawProgramIcon(int n)
{
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // This branch works in fixed 16-pixel coordinates and does not scale, so a smaller n would
    // crop it. 16 is the smallest size main asks for.
    if (n <= 16) {
        // Pixel by pixel: at this size a scaled drawing turns to mush.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(0, 0, 16, 16, QColor(160, 160, 160));
        p.fillRect(0, 0, 13, 1, QColor(224, 224, 224));
        p.fillRect(0, 0, 1, 16, QColor(224, 224, 224));
        p.fillRect(0, 15, 13, 1, QColor(96, 96, 96));
        p.fillRect(13, 0, 3, 16, QColor(0, 64, 224));
        p.fillRect(15, 0, 1, 16, QColor(0, 32, 128));
        // Emblem: a raised octagon with a quill engraved across it.
        Pix d{p};
        const QColor face(200, 200, 200), hi(255, 255, 255), lo(64, 64, 64);
        d.fill(3, 2, 10, 13, face);
        // Two overlapping rectangles give the octagon: one is wider, the other taller, and
        // together they miss a single pixel at each corner.
        d.fill(2, 3, 11, 12, face);
        d.h(4, 9, 2, hi);
        d.v(2, 4, 11, hi);
        d.dot(3, 3, hi);
        d.h(4, 9, 13, lo);
        d.v(11, 4, 11, lo);
        d.dot(10, 12, lo);
        d.dot(10, 3, DG);
        d.dot(3, 12, DG);
        // Quill: a dark shaft with a light edge below it.
        d.line(4, 11, 9, 4, lo);
        d.line(5, 11, 9, 5, W);
        d.dot(8, 4, lo);
        d.dot(7, 5, DG);
        d.dot(6, 7, DG);
        return img;
    }

    // Below here the units are 1/256 of the icon. At n 32 the factor is 0.125, so the 6-unit
    // border comes out 0.75 pixel wide.
    p.scale(n / 256.0, n / 256.0);
    // Grey field, rounded, with a blue band down its right edge.
    QPainterPath field;
    field.addRoundedRect(QRectF(4, 4, 248, 248), 22, 22);
    QLinearGradient fg(0, 0, 0, 256);
    fg.setColorAt(0, QColor(200, 200, 200));
    fg.setColorAt(1, QColor(140, 140, 140));
    p.fillPath(field, fg);
    // The clip keeps the blue band inside the rounded corners. It has to be lifted before the
    // border is drawn, because half of that stroke lies outside the field; the 4-unit margin
    // leaves room for its 3 units.
    p.save();
    p.setClipPath(field);
    QLinearGradient bg(208, 0, 252, 0);
    bg.setColorAt(0, QColor(30, 90, 235));
    bg.setColorAt(1, QColor(0, 30, 140));
    p.fillRect(QRectF(212, 0, 44, 256), bg);
    p.restore();
    p.setPen(QPen(QColor(70, 70, 70), 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(field);

    // Bevelled emblem: an octagon plate with a quill engraved in it.
    const QPointF c(108, 116);
    // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. `r` is the
    // distance to the corners.
    auto octagon = [&](qreal r) {
        QPolygonF o;
        for (int i = 0; i < 8; ++i) {
            const double a = M_PI / 8 + i * M_PI / 4;
            o << c + QPointF(r * std::cos(a), r * std::sin(a));
        }
        return o;
    };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50, 160));
    p.drawPolygon(octagon(96).translated(7, 7));
    // The jump from light to dark between 0.48 and 0.52 runs across the plate's diagonal. The
    // smaller octagon then covers the middle, and the rim that is left looks lit from the upper
    // left.
    QLinearGradient eg(c - QPointF(70, 70), c + QPointF(70, 70));
    eg.setColorAt(0, QColor(255, 255, 255));
    eg.setColorAt(0.48, QColor(215, 215, 215));
    eg.setColorAt(0.52, QColor(120, 120, 120));
    eg.setColorAt(1, QColor(60, 60, 60));
    p.setBrush(eg);
    p.drawPolygon(octagon(96));
    QLinearGradient ig(c - QPointF(70, 70), c + QPointF(70, 70));
    ig.setColorAt(0, QColor(205, 205, 205));
    ig.setColorAt(1, QColor(165, 165, 165));
    p.setBrush(ig);
    p.drawPolygon(octagon(76));

    QPainterPath quill;
    quill.moveTo(62, 178);
    quill.cubicTo(84, 120, 118, 78, 168, 48);
    quill.cubicTo(156, 102, 122, 146, 76, 172);
    quill.closeSubpath();
    p.setBrush(QColor(245, 245, 245));
    p.drawPath(quill.translated(4, 4));
    p.setBrush(QColor(85, 85, 85));
    p.drawPath(quill);
    p.setPen(QPen(QColor(245, 245, 245), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(58, 192), QPointF(146, 78));
    p.setPen(QPen(QColor(60, 60, 60), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(54, 188), QPointF(142, 74));

    // "Edit" across the emblem.
    QPainterPath edit = centredText(pixelFont("DejaVu Sans", 80, true), "Edit", QRectF(8, 150, 224, 80));
    // Half of this 12-unit stroke falls inside the letters. Filling them afterwards without a pen
    // covers that half and leaves a 6-unit dark rim that keeps the word readable over the quill.
    p.setPen(QPen(QColor(0, 40, 70), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edit);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 240, 255));
    p.drawPath(edit);
    return img;
}

// The icon for coded ".qvk" files: a sheet held in a small press.
QImage drawCodedFileIcon(int n)
{
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);

    if (n <= 16) {
        Pix d{p};
        // Zero alpha leaves out the sheet's own text rows, since the press and its squeezed lines
        // take their place.
        sheet(d, 2, 0, 13, 15, QColor(0, 0, 0, 0));
        const QColor steel(0, 64, 176);
        // Press: two jaws squeezing a few tight lines, the red squeeze mark on top.
        d.fill(4, 6, 11, 7, steel);
        d.fill(4, 12, 11, 13, steel);
        d.v(11, 6, 13, steel);
        d.h(5, 10, 9, DG);
        d.h(5, 10, 10, DG);
        d.h(6, 9, 3, QColor(200, 30, 30));
        d.h(7, 8, 4, QColor(200, 30, 30));
        d.h(7, 8, 5, DG);
        return img;
    }

    p.setRenderHint(QPainter::Antialiasing);
    p.scale(n / 256.0, n / 256.0);
    // Sheet with a folded corner.
    QPainterPath sheet;
    // From here on the local path hides the function `sheet`, which the small branch above uses.
    sheet.moveTo(40, 12);
    sheet.lineTo(168, 12);
    sheet.lineTo(220, 64);
    sheet.lineTo(220, 244);
    sheet.lineTo(40, 244);
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(sheet.translated(6, 6));
    QLinearGradient sg(40, 0, 220, 256);
    sg.setColorAt(0, QColor(255, 255, 255));
    sg.setColorAt(1, QColor(222, 228, 236));
    p.setBrush(sg);
    p.setPen(QPen(QColor(60, 60, 70), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(168, 12);
    fold.lineTo(168, 64);
    fold.lineTo(220, 64);
    fold.closeSubpath();
    p.setBrush(QColor(190, 196, 206));
    p.drawPath(fold);

    // Text lines at the top, loose.
    p.setPen(QPen(QColor(140, 150, 170), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(64, 44, 148, 44);
    p.drawLine(64, 68, 150, 68);

    // The press: a frame with a screw, the jaws squeezing tight lines.
    const QColor steel(20, 70, 170), steelLight(90, 150, 240);
    p.setPen(Qt::NoPen);
    QLinearGradient jg(0, 0, 0, 1);
    // Object mode measures the gradient from 0 to 1 over each shape, so one brush shades both jaws
    // from light to dark although they lie at different heights.
    jg.setCoordinateMode(QGradient::ObjectMode);
    jg.setColorAt(0, steelLight);
    jg.setColorAt(1, steel);
    p.setBrush(jg);
    p.drawRoundedRect(QRectF(60, 118, 136, 24), 6, 6);
    p.drawRoundedRect(QRectF(60, 196, 136, 24), 6, 6);
    // Frame on the right joining the jaws.
    p.setBrush(steel);
    // Flush with the jaws: its right edge is 60 + 136 = 196 and its bottom 196 + 24 = 220. If a
    // jaw moves, this has to move too.
    p.drawRect(QRectF(184, 118, 12, 102));
    // Squeezed content.
    p.setBrush(QColor(90, 90, 100));
    // The bars start at y 150, 161, 172 and 183 and the last ends at 189, so they fit between the
    // jaws, from 142 to 196.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(72, 150 + i * 11, 104, 6));
    // Screw and handle on top, with the red arrow of the squeeze.
    p.setBrush(QColor(120, 120, 130));
    p.drawRect(QRectF(122, 92, 12, 26));
    p.setBrush(QColor(200, 30, 30));
    QPolygonF arrow({QPointF(96, 84), QPointF(160, 84), QPointF(128, 112)});
    p.drawPolygon(arrow);
    // The handle is painted after the arrow and covers its flat top, so the arrow seems to come
    // out from under it.
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(92, 80, 72, 10), 4, 4);
    return img;
}

// ---------------------------------------------------------------- glyphs

void glyphPaste(Pix &d)
{
    // Board.
    d.box(1, 2, 11, 14, QColor(160, 110, 40), K);
    d.h(2, 10, 3, QColor(200, 150, 70));
    // Clip.
    d.box(4, 1, 8, 4, LG, K);
    d.h(5, 7, 0, K);
    d.dot(6, 2, DG);
    // Sheet over the lower right.
    sheet(d, 6, 6, 14, 15, N);
}

void glyphScissors(Pix &d)
{
    // Blades crossing at the pivot, each a dark edge with a light one.
    d.line(4, 0, 9, 9, K);
    d.line(5, 0, 9, 8, LG);
    d.line(11, 0, 6, 9, K);
    d.line(10, 0, 6, 8, DG);
    d.dot(7, 6, N);
    d.dot(8, 6, N);
    // Handles: two rings.
    auto ring = [&](int x) {
        // Leaving out the corner pixels makes the 5 x 7 outline look round. The two blue dots sit
        // just inside opposite corners.
        d.h(x + 1, x + 3, 9, N);
        d.h(x + 1, x + 3, 15, N);
        d.v(x, 10, 14, N);
        d.v(x + 4, 10, 14, N);
        d.dot(x + 1, 10, B);
        d.dot(x + 3, 14, B);
    };
    ring(2);
    ring(9);
}

void glyphNew(Pix &d) { sheet(d, 3, 1, 12, 14, QColor(0, 0, 0, 0)); }

void glyphOpen(Pix &d)
{
    // Back of the folder with its tab.
    d.box(0, 5, 11, 14, DY, K);
    d.h(1, 4, 4, K);
    d.dot(0, 5, K);
    d.dot(5, 5, K);
    d.h(1, 10, 6, Y);
    // Front flap, swung open.
    QPainter &p = d.p;
    p.setPen(K);
    p.setBrush(Y);
    p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(12, 14), QPoint(0, 14)}));
    // Arrow arching over the folder and pointing down into it at the right.
    d.v(6, 3, 4, K);
    d.dot(7, 2, K);
    d.h(8, 10, 1, K);
    d.dot(11, 2, K);
    d.h(10, 14, 3, K);
    d.h(11, 13, 4, K);
    d.dot(12, 5, K);
}

// The sheets are the same size, the second 5 pixels right and down. Its white fill hides what it
// overlaps, so the order of the calls decides which is in front.
void glyphCopy(Pix &d)
{
    sheet(d, 1, 0, 9, 10, N);
    sheet(d, 6, 5, 14, 15, N);
}

// The shape shared by the save and save-as glyphs, which differ in the colours of the label alone.
void floppy(Pix &d, QColor label, QColor labelLines)
{
    d.box(1, 1, 14, 14, DG, K);
    d.dot(14, 1, Qt::transparent);
    // Source mode is what clears the corner pixel, as in `sheet`. The two black dots after it
    // carry the outline across the bevel.
    d.p.setCompositionMode(QPainter::CompositionMode_Source);
    d.dot(14, 1, Qt::transparent);
    d.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    d.dot(13, 1, K);
    d.dot(14, 2, K);
    d.h(2, 12, 2, QColor(170, 170, 170));
    // Metal shutter with its slot.
    d.box(4, 1, 11, 6, LG, K);
    d.fill(8, 2, 9, 5, DG);
    // Label.
    d.box(3, 8, 12, 14, label, K);
    d.h(4, 11, 10, labelLines);
    d.h(4, 11, 12, labelLines);
}

void glyphSave(Pix &d) { floppy(d, W, LG); }
void glyphSaveAs(Pix &d) { floppy(d, QColor(0, 176, 0), QColor(200, 255, 200)); }

void glyphFont(Pix &d)
{
    // Large blue T.
    d.fill(0, 1, 9, 2, B);
    d.dot(0, 3, B);
    d.dot(9, 3, B);
    d.fill(4, 1, 5, 12, B);
    d.h(3, 6, 12, B);
    // Smaller dark-red T in front of it.
    d.fill(7, 6, 15, 7, M);
    d.dot(7, 8, M);
    d.dot(15, 8, M);
    d.fill(10, 6, 12, 15, M);
    d.h(9, 13, 15, M);
}

// Painted from back to front: the body covers the last row of the paper going in, and the paper
// coming out covers part of the body's rows 11 and 12.
void glyphPrinter(Pix &d)
{
    // Paper going in.
    d.box(4, 0, 11, 6, W, K);
    d.h(6, 9, 2, DG);
    d.h(6, 9, 4, DG);
    // Body.
    d.box(0, 6, 15, 12, LG, K);
    d.h(1, 14, 7, W);
    d.h(1, 14, 11, DG);
    d.dot(13, 9, L);
    d.dot(12, 9, G);
    // Paper coming out.
    d.box(2, 11, 13, 15, W, K);
    d.h(4, 11, 13, DG);
}

void glyphUndo(Pix &d)
{
    QPainter &p = d.p;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(12.5, 14.5);
    path.cubicTo(15.5, 9.5, 13.5, 4.5, 8.0, 4.5);
    // The shaft ends at x 5, inside the arrowhead that spans 0.5 to 6.5, so no gap shows where
    // they join.
    path.lineTo(5.0, 4.5);
    p.setPen(QPen(N, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(N);
    p.drawPolygon(QPolygonF({QPointF(0.5, 4.5), QPointF(6.5, -0.5), QPointF(6.5, 9.5)}));
    // Switched off again because the Pix helpers count on whole pixels; a call after this one
    // would otherwise draw blurred lines.
    p.setRenderHint(QPainter::Antialiasing, false);
}

void lens(QPainter &p, QPointF c, qreal r, QPointF handleEnd)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Unit vector from the lens to the handle's end, so the two points must differ. For glyphFind
    // the difference is (8.2, 8.2), giving about (0.71, 0.71), and the handle starts 5.1 from the
    // centre. The lens is painted next and hides the handle's rounded inner end.
    const QPointF dir = (handleEnd - c) / std::hypot(handleEnd.x() - c.x(), handleEnd.y() - c.y());
    p.setPen(QPen(QColor(110, 60, 20), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + dir * (r + 0.5), handleEnd);
    p.setPen(QPen(K, 1.4));
    p.setBrush(QColor(170, 230, 255));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(W);
    p.drawEllipse(c + QPointF(-r * 0.35, -r * 0.35), r * 0.3, r * 0.3);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void glyphFind(Pix &d) { lens(d.p, QPointF(6.0, 6.0), 4.6, QPointF(14.2, 14.2)); }

void glyphFindSheet(Pix &d)
{
    sheet(d, 1, 0, 11, 14, DG);
    lens(d.p, QPointF(9.5, 9.5), 3.6, QPointF(15.0, 15.0));
}

void glyphAboutBox(Pix &d)
{
    d.box(1, 1, 14, 14, C, K);
    d.h(2, 13, 2, W);
    d.v(2, 2, 13, W);
    d.h(2, 13, 13, T);
    d.v(13, 2, 13, T);
    // Dark-blue mark: a bold "i".
    d.fill(7, 4, 8, 5, N);
    d.fill(7, 7, 8, 11, N);
    d.h(6, 9, 11, N);
    d.dot(6, 7, N);
}

void glyphDrum(Pix &d)
{
    QPainter &p = d.p;
    const QColor y2(220, 180, 0);
    // Body with horizontal stripes.
    d.fill(2, 3, 13, 13, Y);
    for (int y = 5; y <= 12; y += 3)
        d.h(2, 13, y, y2);
    d.v(2, 3, 13, K);
    d.v(13, 3, 13, K);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(K, 1));
    p.setBrush(y2);
    // drawChord takes sixteenths of a degree and turns anticlockwise, so this is the lower half of
    // the ellipse: the rounded bottom of the drum.
    p.drawChord(QRectF(2.5, 10.5, 11, 4.5), 180 * 16, 180 * 16);
    p.setBrush(QColor(255, 255, 150));
    p.drawEllipse(QRectF(2.5, 1.0, 11, 4.5));
    p.setRenderHint(QPainter::Antialiasing, false);
}

void glyphHandCard(Pix &d)
{
    // Card, slightly above the hand.
    d.box(5, 0, 15, 8, W, K);
    d.h(7, 13, 2, R);
    d.h(7, 11, 4, DG);
    d.h(7, 12, 6, DG);
    // Hand: palm and fingers under the card, thumb over its edge.
    const QColor skin(255, 200, 150), shade(200, 130, 80);
    QPainter &p = d.p;
    p.setPen(K);
    p.setBrush(skin);
    p.drawPolygon(QPolygon({QPoint(0, 10), QPoint(4, 7), QPoint(9, 7), QPoint(12, 9), QPoint(12, 12), QPoint(8, 15),
                            QPoint(0, 15)}));
    d.h(5, 11, 10, shade);
    d.h(5, 10, 12, shade);
    // Thumb pressing the card's lower edge.
    d.box(6, 6, 9, 8, skin, K);
    d.h(7, 8, 7, skin);
}

// A raised panel, light at the top and left, dark at the bottom and right. The dark lines come
// last and win the two corners they share with the light ones. glyphDesktop uses it for the
// computer's case as well.
void monitor(Pix &d, int x1, int y1, int x2, int y2)
{
    d.box(x1, y1, x2, y2, LG, K);
    d.h(x1 + 1, x2 - 1, y1 + 1, W);
    d.v(x1 + 1, y1 + 1, y2 - 1, W);
    d.h(x1 + 1, x2 - 1, y2 - 1, DG);
    d.v(x2 - 1, y1 + 1, y2 - 1, DG);
}

void glyphComputerBlocks(Pix &d)
{
    monitor(d, 1, 0, 14, 11);
    d.box(3, 2, 12, 9, K, K);
    d.fill(4, 3, 6, 5, R);
    d.fill(8, 3, 11, 5, L);
    d.fill(4, 7, 7, 8, Y);
    d.fill(9, 7, 11, 8, B);
    d.fill(6, 12, 9, 12, DG);
    d.box(3, 13, 12, 15, LG, K);
}

void glyphDesktop(Pix &d)
{
    monitor(d, 3, 0, 12, 8);
    d.box(5, 2, 10, 6, T, K);
    d.h(6, 8, 3, C);
    d.fill(6, 9, 9, 9, DG);
    // Desktop case with a drive slot and a lamp.
    monitor(d, 0, 10, 15, 15);
    d.h(9, 13, 12, K);
    d.dot(2, 12, L);
}

void glyphHelpBook(Pix &d)
{
    // Cover with the page edges showing at the bottom.
    d.box(2, 0, 13, 13, P, K);
    d.v(4, 1, 12, QColor(80, 0, 80));
    d.box(3, 13, 13, 15, W, K);
    d.h(4, 12, 14, LG);
    // Yellow question mark.
    d.h(7, 10, 2, Y);
    d.dot(6, 3, Y);
    d.dot(11, 3, Y);
    d.dot(11, 4, Y);
    d.dot(10, 5, Y);
    d.dot(9, 6, Y);
    d.v(8, 6, 8, Y);
    d.v(9, 7, 7, Y);
    // Row 9 stays empty between the stem and this dot; without the gap the mark would not read as
    // a question mark.
    d.fill(8, 10, 9, 11, Y);
    d.dot(7, 3, Y);
    d.dot(10, 3, Y);
}

void glyphChip(Pix &d)
{
    d.box(3, 3, 12, 12, QColor(32, 32, 32), K);
    d.h(4, 11, 4, QColor(80, 80, 80));
    d.dot(5, 6, DG);
    // `i` takes 4, 6, 8 and 10, giving four pins a side. Using it as both column and row keeps the
    // chip symmetrical, and the three-pixel pins just touch the body at 3 and 12.
    for (int i = 4; i <= 11; i += 2) {
        d.v(i, 0, 2, Y);
        d.v(i, 13, 15, Y);
        d.h(0, 2, i, Y);
        d.h(13, 15, i, Y);
    }
    d.h(7, 10, 9, DG);
}

void glyphScattered(Pix &d)
{
    // Three loose sheets lying askew over one another.
    auto leaf = [&](int x1, int y1, int x2, int y2, QColor lines) {
        d.box(x1, y1, x2, y2, W, K);
        for (int y = y1 + 2; y <= y2 - 2; y += 2)
            d.h(x1 + 2, x2 - 2, y, lines);
    };
    leaf(0, 0, 6, 8, N);
    leaf(9, 1, 15, 9, M);
    QPainter &p = d.p;
    p.save();
    // The top sheet tilted a little, still on whole pixels.
    p.setPen(K);
    p.setBrush(W);
    p.drawPolygon(QPolygon({QPoint(4, 7), QPoint(10, 5), QPoint(12, 13), QPoint(6, 15)}));
    p.restore();
    d.line(6, 9, 9, 8, G);
    d.line(7, 11, 10, 10, G);
    d.line(7, 13, 10, 12, G);
}

void glyphGlobe(Pix &d)
{
    QPainter &p = d.p;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ball(0.8, 0.8, 14.4, 14.4);
    QRadialGradient sea(QPointF(5.5, 5.0), 10);
    sea.setColorAt(0, QColor(110, 180, 255));
    sea.setColorAt(1, QColor(0, 50, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(ball);
    QPainterPath clip;
    clip.addEllipse(ball);
    p.save();
    // Some corners of the land shapes, and both ends of the equator, lie outside the ball and are
    // cut off here. The rim is drawn after the restore, because the clip would take away its outer
    // half.
    p.setClipPath(clip);
    p.setBrush(QColor(30, 170, 40));
    p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(8, 1.5), QPointF(9, 4), QPointF(7, 6), QPointF(7.5, 8.5),
                             QPointF(5, 10), QPointF(3.5, 7.5), QPointF(1, 6)}));
    p.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(14.5, 6.5), QPointF(15, 10), QPointF(12.5, 14),
                             QPointF(10.5, 12)}));
    p.drawPolygon(QPolygonF({QPointF(4, 12.5), QPointF(7, 12), QPointF(8, 15), QPointF(4.5, 15)}));
    // Lines of latitude and longitude.
    p.setPen(QPen(QColor(200, 230, 255, 110), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4.5, 0.8, 7, 14.4));
    p.drawLine(QPointF(0, 8), QPointF(16, 8));
    p.restore();
    p.setPen(QPen(N, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ball);
    p.setRenderHint(QPainter::Antialiasing, false);
}

using GlyphFn = void (*)(Pix &);

// Indices are fixed: the menu bar, the tool bar and the actions refer to
// glyphs by number.
const GlyphFn Glyphs[24] = {
    glyphPaste,      // 0
    glyphScissors,   // 1
    glyphNew,        // 2
    glyphOpen,       // 3
    glyphCopy,       // 4
    glyphSave,       // 5
    glyphSaveAs,     // 6
    glyphPaste,      // 7
    glyphScissors,   // 8
    glyphCopy,       // 9
    glyphFont,       // 10
    glyphPrinter,    // 11
    glyphUndo,       // 12
    glyphFind,       // 13
    glyphFindSheet,  // 14
    glyphAboutBox,   // 15
    glyphDrum,       // 16
    glyphHandCard,   // 17
    glyphComputerBlocks, // 18
    glyphDesktop,    // 19
    glyphHelpBook,   // 20
    glyphChip,       // 21
    glyphScattered,  // 22
    glyphGlobe,      // 23
};

// `i` indexes the table unchecked, so it must be from 0 to 23, as in main's loop. Antialiasing is
// left at its default, off, which the pixel drawings rely on; those that switch it on switch it
// off again.
QImage drawGlyph(int i)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of the new image; what a glyph leaves unpainted stays
    // see-through on the tool bar.
    img.fill(Qt::transparent);
    QPainter p(&img);
    Pix d{p};
    Glyphs[i](d);
    return img;
}

} // namespace

// Exit status 0 means everything was written, 2 a wrong call, and 1, through `fail`, a folder or
// picture that could not be made.
int main(int argc, char **argv)
{
    // Text needs a font database, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reads the platform name when constructed, so the environment has to be set before it. It
    // also removes the options Qt knows from argc and argv, which is why the arguments are counted
    // afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawassets <assets-dir>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // mkpath makes missing parents too and succeeds if the folder is already there, so a redraw
    // can go over an existing set.
    for (const char *sub : {"pictures", "icon", "glyphs"})
        if (!QDir().mkpath(g_out + "/" + sub))
            fail(QString("cannot create ") + g_out + "/" + sub);

    // The file names follow the picture controls declared in TForm1, which go from Image6 straight
    // to Image9, so the gap in the numbers is intended.
    saveJpeg(drawStartBackground(), "Image1.jpg");
    saveJpeg(drawWideButton("Open Editor"), "Image2.jpg");
    saveJpeg(drawLeftWord("About", 36, QRectF(8, 4, 0, 46), QColor(130, 210, 255), QColor(60, 160, 255)), "Image3.jpg");
    saveJpeg(drawLeftWord("Quit", 30, QRectF(10, 3, 0, 35), QColor(255, 235, 0), QColor(255, 180, 0)), "Image4.jpg");
    saveJpeg(drawAbout(), "Image5.jpg");
    saveJpeg(drawBack(), "Image6.jpg");
    saveJpeg(drawPlayerBackground(), "Image9.jpg");
    saveJpeg(drawWideButton("Open File"), "Image10.jpg");
    saveJpeg(drawOpenPlayer(), "Image11.jpg");

    // Both icons are drawn anew for each size instead of being scaled from the largest, which lets
    // 16 have its own pixel drawing.
    for (int n : {16, 32, 48, 64, 128, 256}) {
        savePng(drawProgramIcon(n), "icon", QString("quillvane-%1.png").arg(n));
        savePng(drawCodedFileIcon(n), "icon", QString("qvk-file-%1.png").arg(n));
    }
    // The limit has to match the length of Glyphs. Numbers are padded to two digits, so 7 becomes
    // glyph07.png.
    for (int i = 0; i < 24; ++i)
        savePng(drawGlyph(i), "glyphs", QString("glyph%1.png").arg(i, 2, 10, QChar('0')));
    return 0;
}
