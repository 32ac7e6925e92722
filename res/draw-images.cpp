// Draws the program's pictures: the Go button's faces, the idle picture and the program icon
// (vorel.png, 32 pixels, vorel-SIZE.png at the other sizes of an icon theme, and vorel.svg, the
// same drawing as vectors for a theme's scalable size).
// The PNG files it writes are kept in res/images and compiled into the program; run this again
// after changing the drawing:  vorel-draw-images res/images
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>
#include <string>

namespace {

constexpr int kButtonSize = 43;
constexpr int kIconSize = 32;

struct CatColours {
    QColor fur;
    QColor stripes;
    QColor outline;
    QColor chest;
    QColor innerEar;
    QColor eye;
    QColor pupil;
    QColor nose;
};

CatColours GingerCat() {
    return {QColor(0xf0, 0x8c, 0x28), QColor(0xb8, 0x5a, 0x10), QColor(0x4a, 0x26, 0x08),
            QColor(0xfb, 0xf1, 0xe0), QColor(0xf4, 0xa6, 0xb0), QColor(0x5c, 0xc0, 0x3c),
            QColor(0x10, 0x10, 0x10), QColor(0xe0, 0x60, 0x78)};
}

// A front-facing seated cat in a 32 x 32 design square, scaled to fit box: tail curled round
// on the right, two front paws, pointed ears, green eyes with slit pupils, whiskers.
void DrawCat(QPainter& p, const QRectF& box, const CatColours& c) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 32.0, box.height() / 32.0);
    p.setRenderHint(QPainter::Antialiasing, true);

    const QPen outline(c.outline, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Tail: from behind the right haunch, out and up, its tip curling inward.
    QPainterPath tail;
    tail.moveTo(21.0, 29.0);
    tail.cubicTo(29.0, 30.0, 31.0, 24.0, 29.0, 18.5);
    tail.cubicTo(28.0, 16.0, 25.5, 16.5, 26.5, 18.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.outline, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tail);
    p.setPen(QPen(c.fur, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tail);

    // Body: a pear, narrow at the neck and broad where the cat sits.
    QPainterPath body;
    body.moveTo(12.5, 14.0);
    body.cubicTo(8.0, 19.0, 6.0, 26.0, 8.0, 30.0);
    body.lineTo(24.0, 30.0);
    body.cubicTo(26.0, 26.0, 24.0, 19.0, 19.5, 14.0);
    body.closeSubpath();
    p.setPen(outline);
    p.setBrush(c.fur);
    p.drawPath(body);

    // Pale chest between the front legs.
    QPainterPath chest;
    chest.moveTo(13.5, 17.0);
    chest.cubicTo(12.0, 21.0, 13.0, 26.0, 16.0, 28.5);
    chest.cubicTo(19.0, 26.0, 20.0, 21.0, 18.5, 17.0);
    chest.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c.chest);
    p.drawPath(chest);

    // Stripes across the haunches.
    p.setPen(QPen(c.stripes, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.6, 22.5), QPointF(11.0, 23.0));
    p.drawLine(QPointF(8.2, 25.5), QPointF(11.0, 26.0));
    p.drawLine(QPointF(23.4, 22.5), QPointF(21.0, 23.0));
    p.drawLine(QPointF(23.8, 25.5), QPointF(21.0, 26.0));

    // Front legs and paws.
    p.setPen(QPen(c.outline, 0.7));
    p.drawLine(QPointF(14.0, 22.0), QPointF(14.0, 29.0));
    p.drawLine(QPointF(18.0, 22.0), QPointF(18.0, 29.0));
    p.setPen(outline);
    p.setBrush(c.chest);
    p.drawEllipse(QRectF(11.0, 27.6, 4.6, 3.0));
    p.drawEllipse(QRectF(16.4, 27.6, 4.6, 3.0));

    // Ears, then the head over their bases.
    QPainterPath leftEar;
    leftEar.moveTo(8.0, 9.0);
    leftEar.lineTo(8.6, 1.2);
    leftEar.lineTo(14.5, 5.0);
    leftEar.closeSubpath();
    QPainterPath rightEar;
    rightEar.moveTo(24.0, 9.0);
    rightEar.lineTo(23.4, 1.2);
    rightEar.lineTo(17.5, 5.0);
    rightEar.closeSubpath();
    p.setPen(outline);
    p.setBrush(c.fur);
    p.drawPath(leftEar);
    p.drawPath(rightEar);
    p.setPen(Qt::NoPen);
    p.setBrush(c.innerEar);
    QPainterPath leftInner;
    leftInner.moveTo(9.4, 7.5);
    leftInner.lineTo(9.8, 3.4);
    leftInner.lineTo(12.8, 5.4);
    leftInner.closeSubpath();
    QPainterPath rightInner;
    rightInner.moveTo(22.6, 7.5);
    rightInner.lineTo(22.2, 3.4);
    rightInner.lineTo(19.2, 5.4);
    rightInner.closeSubpath();
    p.drawPath(leftInner);
    p.drawPath(rightInner);

    p.setPen(outline);
    p.setBrush(c.fur);
    p.drawEllipse(QRectF(7.0, 3.6, 18.0, 13.8));

    // Tabby marks on the forehead.
    p.setPen(QPen(c.stripes, 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.0, 4.6), QPointF(16.0, 7.2));
    p.drawLine(QPointF(13.6, 5.0), QPointF(14.4, 7.0));
    p.drawLine(QPointF(18.4, 5.0), QPointF(17.6, 7.0));

    // Muzzle.
    p.setPen(Qt::NoPen);
    p.setBrush(c.chest);
    p.drawEllipse(QRectF(11.6, 11.0, 4.8, 4.2));
    p.drawEllipse(QRectF(15.6, 11.0, 4.8, 4.2));

    // Eyes with slit pupils.
    p.setPen(QPen(c.outline, 0.5));
    p.setBrush(c.eye);
    p.drawEllipse(QRectF(10.4, 7.4, 4.2, 3.6));
    p.drawEllipse(QRectF(17.4, 7.4, 4.2, 3.6));
    p.setPen(Qt::NoPen);
    p.setBrush(c.pupil);
    p.drawEllipse(QRectF(12.0, 7.6, 1.0, 3.2));
    p.drawEllipse(QRectF(19.0, 7.6, 1.0, 3.2));

    // Nose and mouth.
    QPainterPath nose;
    nose.moveTo(14.8, 11.0);
    nose.lineTo(17.2, 11.0);
    nose.lineTo(16.0, 12.4);
    nose.closeSubpath();
    p.setBrush(c.nose);
    p.drawPath(nose);
    p.setPen(QPen(c.outline, 0.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(16.0, 12.4), QPointF(16.0, 13.3));
    p.drawArc(QRectF(14.4, 12.2, 1.6, 1.6), 180 * 16, 180 * 16);
    p.drawArc(QRectF(16.0, 12.2, 1.6, 1.6), 180 * 16, 180 * 16);

    // Whiskers.
    p.setPen(QPen(c.outline, 0.45, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.0, 12.6), QPointF(4.5, 11.4));
    p.drawLine(QPointF(12.0, 13.6), QPointF(4.5, 14.2));
    p.drawLine(QPointF(20.0, 12.6), QPointF(27.5, 11.4));
    p.drawLine(QPointF(20.0, 13.6), QPointF(27.5, 14.2));

    p.restore();
}

// The raised double frame of a button face: white and black outside, light and dark grey
// inside. sunken swaps the light and the dark edges.
void DrawFrame(QImage& image, bool sunken) {
    const QColor white(0xff, 0xff, 0xff), light(0xdf, 0xdf, 0xdf), dark(0x80, 0x80, 0x80),
        black(0x00, 0x00, 0x00);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int last = image.width() - 1;
    auto ring = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
        const int a = inset, b = last - inset;
        p.setPen(topLeft);
        p.drawLine(a, a, b - 1, a);
        p.drawLine(a, a, a, b - 1);
        p.setPen(bottomRight);
        p.drawLine(a, b, b, b);
        p.drawLine(b, a, b, b);
    };
    if (sunken) {
        ring(0, black, white);
        ring(1, dark, light);
    } else {
        ring(0, white, black);
        ring(1, light, dark);
    }
}

QImage ButtonFace(bool pressed) {
    QImage image(kButtonSize, kButtonSize, QImage::Format_RGB32);
    image.fill(QColor(0xc0, 0xc0, 0xc0));
    // A pressed face moves its picture one pixel down and to the right, as the eye expects.
    const double shift = pressed ? 1.0 : 0.0;
    {
        QPainter p(&image);
        DrawCat(p, QRectF(5.0 + shift, 5.0 + shift, 33.0, 33.0), GingerCat());
    }
    DrawFrame(image, pressed);
    return image;
}

QImage Greyed(const QImage& source) {
    QImage grey = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                          : QImage::Format_RGB32);
}

// The program icon, size x size pixels: the cat drawn to that size, not a scaled picture.
QImage Icon(int size = kIconSize) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawCat(p, QRectF(0.0, 0.0, size, size), GingerCat());
    return image;
}

// The sizes a desktop asks an icon theme for, besides the 32 of vorel.png.
constexpr int kThemeIconSizes[] = {16, 22, 24, 48, 64, 128, 256};

// The program icon as an SVG drawing of the same shapes, 32 units wide.
bool SaveScalableIcon(const QDir& dir, const char* name) {
    QSvgGenerator svg;
    svg.setFileName(dir.filePath(QString::fromLatin1(name)));
    svg.setSize(QSize(kIconSize, kIconSize));
    svg.setViewBox(QRectF(0.0, 0.0, kIconSize, kIconSize));
    svg.setTitle(QStringLiteral("Vorel"));
    svg.setDescription(QStringLiteral("The Vorel program icon"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        return false;
    }
    DrawCat(p, QRectF(0.0, 0.0, kIconSize, kIconSize), GingerCat());
    return p.end();
}

bool Save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    const QImage up = ButtonFace(false);
    bool ok = Save(up, out, "GOU.png");
    ok = Save(ButtonFace(true), out, "GOD.png") && ok;
    ok = Save(Greyed(up), out, "picture.png") && ok;
    ok = Save(Icon(), out, "vorel.png") && ok;
    for (int size : kThemeIconSizes) {
        const std::string name = "vorel-" + std::to_string(size) + ".png";
        ok = Save(Icon(size), out, name.c_str()) && ok;
    }
    ok = SaveScalableIcon(out, "vorel.svg") && ok;
    return ok ? 0 : 1;
}
