// The Go button's four looks, the program's images, and where the minimised window's icon goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <set>

#include "app/BitmapButton.h"
#include "app/IconPlacement.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

TEST(IconPosition, CentresTheIconAndTruncatesTowardZero) {
    struct Case {
        QSize client, icon;
        QPoint expected;
    };
    for (const Case& c : {Case{{36, 36}, {32, 32}, {2, 2}},  // (36 - 32 + 1) / 2
                          Case{{0, 0}, {32, 32}, {-15, -15}},  // -31 / 2 is -15, not -16
                          Case{{107, 0}, {32, 32}, {38, -15}}, Case{{32, 33}, {32, 32}, {0, 1}}}) {
        EXPECT_EQ(IconPosition(c.client, c.icon), c.expected)
            << c.client.width() << "x" << c.client.height();
    }
}

QImage Resource(const char* name) {
    return QImage(QStringLiteral(":/images/") + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
}

bool IsGrey(QRgb pixel) { return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel); }

int ColouredPixels(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0 && !IsGrey(image.pixel(x, y))) ++coloured;
    return coloured;
}

TEST(ProgramImages, ButtonFacesPictureAndIconHaveTheirSizesAndColours) {
    const QImage up = Resource("GOU.png"), down = Resource("GOD.png"),
                 picture = Resource("picture.png"), icon = Resource("vorel.png");
    for (const QImage* image : {&up, &down, &picture}) EXPECT_EQ(image->size(), QSize(43, 43));
    EXPECT_EQ(icon.size(), QSize(32, 32));

    // Focused and disabled faces are the normal image itself.
    EXPECT_EQ(Resource("GOF.png"), up);
    EXPECT_EQ(Resource("GOX.png"), up);

    // The cat is coloured on the faces and the icon, grey in the idle picture.
    EXPECT_GT(ColouredPixels(up), 200);
    EXPECT_GT(ColouredPixels(icon), 200);
    EXPECT_EQ(ColouredPixels(picture), 0);

    // Raised frame: light top-left, black bottom-right; the pressed face the other way round.
    EXPECT_EQ(up.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(up.pixel(42, 42), qRgb(0, 0, 0));
    EXPECT_EQ(down.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(down.pixel(42, 42), qRgb(255, 255, 255));

    // The icon's ground is transparent.
    for (QPoint corner : {QPoint(0, 31), QPoint(31, 0), QPoint(31, 31)})
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

TEST(BitmapButton, AutoLoadTakesTheImagesNamedAfterTheCaptionAndSizesToThem) {
    CBitmapButton go;
    go.setText(QStringLiteral("Go"));
    go.resize(10, 10);
    EXPECT_EQ(go.AutoLoad(), TRUE);
    EXPECT_EQ(go.size(), QSize(43, 43));

    CBitmapButton unknown;
    unknown.setText(QStringLiteral("Nope"));
    unknown.resize(10, 10);
    EXPECT_EQ(unknown.AutoLoad(), FALSE);
    EXPECT_EQ(unknown.size(), QSize(10, 10));
}

TEST(BitmapButton, PressedAndDisabledLookDifferentAndFocusDrawsNothingOverTheImage) {
    QWidget window;
    auto* go = new CBitmapButton(&window);
    go->setText(QStringLiteral("Go"));
    go->AutoLoad();
    auto* other = new CBitmapButton(&window);
    other->move(50, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto look = [&] { return go->grab().toImage(); };
    other->setFocus();
    EXPECT_EQ(go->CurrentFace(), CBitmapButton::Face::Normal);
    const QImage normal = look();
    EXPECT_EQ(normal, Resource("GOU.png").convertToFormat(normal.format()));

    go->setDown(true);
    EXPECT_EQ(go->CurrentFace(), CBitmapButton::Face::Pressed);
    const QImage pressed = look();
    go->setDown(false);

    go->setFocus();
    EXPECT_EQ(go->CurrentFace(), CBitmapButton::Face::Focused);
    const QImage focused = look();

    go->setEnabled(false);
    EXPECT_EQ(go->CurrentFace(), CBitmapButton::Face::Disabled);
    const QImage disabled = look();

    EXPECT_EQ(focused, normal) << "no focus rectangle over the image";
    const std::vector<QImage> looks{normal, pressed, disabled};
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
    EXPECT_EQ(ColouredPixels(disabled.convertToFormat(QImage::Format_ARGB32)), 0);
}

}  // namespace
}  // namespace vorel::testing
