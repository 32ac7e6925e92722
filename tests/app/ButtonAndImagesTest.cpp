// The Go button's four looks, the program's images, and where the minimised window's icon goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <string>
#include <QTest>
#include <set>

#include "app/BitmapButton.h"
#include "app/AboutDlg.h"
#include "app/DivSizeDlg.h"
#include "app/IconPlacement.h"
#include "app/MessageBoxes.h"
#include "app/ProgramImages.h"
#include "app/SplitDlg.h"
#include "app/SplitProgressDlg.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

// The rule is (client - icon + 1) / 2 on each axis, with C++ integer division, which drops the
// fraction toward zero. An icon larger than the client area therefore gets a negative position.
TEST(IconPosition, CentresTheIconAndTruncatesTowardZero) {
    struct Case {
        QSize client, icon;
        QPoint expected;
    };
    // Width 107 gives (107 - 32 + 1) / 2 = 38. In the last case width 32 gives 1 / 2 = 0, while
    // height 33 gives 2 / 2 = 1, so one spare pixel goes before the icon.
    for (const Case& c : {Case{{36, 36}, {32, 32}, {2, 2}},  // (36 - 32 + 1) / 2
                          Case{{0, 0}, {32, 32}, {-15, -15}},  // -31 / 2 is -15, not -16
                          Case{{107, 0}, {32, 32}, {38, -15}}, Case{{32, 33}, {32, 32}, {0, 1}}}) {
        EXPECT_EQ(IconPosition(c.client, c.icon), c.expected)
            << c.client.width() << "x" << c.client.height();
    }
}

// Brings each image to one format, because QImage's == treats images of different formats as
// unequal. A name that is not found gives a null image, not an error, so callers check a size or
// isNull before relying on the pixels.
QImage Resource(const char* name) {
    return QImage(QStringLiteral(":/images/") + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
}

bool IsGrey(QRgb pixel) { return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel); }

// Counts pixels whose red, green and blue differ. Fully transparent ones are left out, since their
// stored colour is not seen.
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

// The lookup goes by the button's caption: "Go" finds its images and the button grows from 10x10
// to their 43x43. With a caption that has no images, AutoLoad returns false and leaves the size
// alone, so a caller can keep its own layout.
TEST(BitmapButton, AutoLoadTakesTheImagesNamedAfterTheCaptionAndSizesToThem) {
    CBitmapButton go;
    go.setText(QStringLiteral("Go"));
    go.resize(10, 10);
    EXPECT_TRUE(go.AutoLoad());
    EXPECT_EQ(go.size(), QSize(43, 43));

    CBitmapButton unknown;
    unknown.setText(QStringLiteral("Nope"));
    unknown.resize(10, 10);
    EXPECT_FALSE(unknown.AutoLoad());
    EXPECT_EQ(unknown.size(), QSize(10, 10));
}

// Takes the button through its four faces and grabs what is drawn for each. The order matters: the
// pressed state is undone before the focus is given, and disabling comes last, so that each grab
// shows one state only.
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
    // Showing a window may hand the focus to its first button, so it is moved to the other one
    // before the normal face is read.
    other->setFocus();
    EXPECT_EQ(go->CurrentFace(), CBitmapButton::Face::Normal);
    const QImage normal = look();
    // The grab has whatever format the platform draws in, so the resource is converted to it
    // before the two are compared.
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
    // The focused look is left out because it has just been found equal to the normal one. The
    // loops compare each pair once: 0 with 1, 0 with 2 and 1 with 2.
    const std::vector<QImage> looks{normal, pressed, disabled};
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
    // GOX.png holds the same coloured picture as GOU.png, so the grey look is not simply that file
    // drawn as it is.
    EXPECT_EQ(ColouredPixels(disabled.convertToFormat(QImage::Format_ARGB32)), 0);
}

// On a screen of two or three device pixels a point, each pixel of a picture becomes a square of
// that many device pixels of its own colour: nothing is blended with its neighbours.
TEST(PixelArt, EveryPixelBecomesASquareOfItsOwnColour) {
    UseProgramResources();
    for (const char* name : {"picture.png", "GOU.png", "GOD.png", "vorel.png"}) {
        const QImage source = Resource(name);
        // A null source has no pixels, so the loops below would have nothing to compare.
        ASSERT_FALSE(source.isNull()) << name;
        for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(ratio));
            // The ratio is rounded up to a whole factor, as a pixel cannot become a square one and
            // a half pixels wide. At 1.5 the factor is 2, so a 43x43 picture is drawn as 86x86.
            const int factor = ratio <= 1.0 ? 1 : ratio <= 2.0 ? 2 : 3;
            const QPixmap art = PixelArt(QStringLiteral(":/images/") + QLatin1String(name), ratio);
            EXPECT_EQ(art.devicePixelRatio(), factor);
            EXPECT_EQ(art.deviceIndependentSize().toSize(), source.size()) << "the same size in points";
            const QImage drawn = art.toImage().convertToFormat(QImage::Format_ARGB32);
            // Has to hold before the loops run: they divide drawn positions by factor to find the
            // source pixel, and a larger image would read outside the source.
            ASSERT_EQ(drawn.size(), source.size() * factor);
            int wrong = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (drawn.pixel(x, y) != source.pixel(x / factor, y / factor)) ++wrong;
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PixelArt, TheIconDoublesItsPixelsToo) {
    const QImage source = Resource("vorel.png");
    // Asks for 32 points at two pixels a point, hence 64x64. Columns 10 and 11 of the result must
    // both equal column 5 of the source.
    const QImage doubled =
        ProgramIcon().pixmap(QSize(32, 32), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(doubled.size(), QSize(64, 64));
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (doubled.pixel(x, y) != source.pixel(x / 2, y / 2)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Every window, dialog and box of the program carries its icon, a box without an owner (vorel
// FILE, vorel --join) too.
TEST(ProgramIconOnEveryWindow, WindowDialogsProgressBoxAndMessageBoxes) {
    const QImage icon = Resource("vorel.png");
    const auto carries = [&](const QWidget& window) {
        return window.windowIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32) == icon;
    };
    CSplitDlg main;
    main.OnInitDialog();
    CDivSizeDlg settings(&main);
    CAboutDlg version(&main);
    EXPECT_TRUE(carries(main)) << "main window";
    EXPECT_TRUE(carries(settings)) << "settings dialog";
    EXPECT_TRUE(carries(version)) << "version box";
    EXPECT_TRUE(carries(*main.progressDialog)) << "progress box";
    for (QWidget* owner : {static_cast<QWidget*>(&main), static_cast<QWidget*>(nullptr)}) {
        if (owner != nullptr) owner->show();
        bool carried = false;
        // ShowMessageBox does not return until its box is closed, so the check is queued first and
        // runs from the box's own event loop. Closing the box there lets the test go on.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // This leaves only the lambda, not the test; carried then stays false and the check
            // after the call fails too.
            ASSERT_NE(box, nullptr);
            carried = carries(*box);
            box->close();
        });
        ShowMessageBox(owner, "text", "警告", BoxType::ok | BoxType::iconExclamation);
        EXPECT_TRUE(carried) << (owner != nullptr ? "a box over the window" : "a box on its own");
    }
}

}  // namespace
}  // namespace vorel::testing
