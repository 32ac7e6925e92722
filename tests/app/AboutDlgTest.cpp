/*
 * Checks the version box twice over: built directly, for its texts and layout, and opened from the
 * main window's menu handler, for its icon, parent and result. Expected places are converted by
 * DialogUnits from the dialog's own font, so they are not fixed pixel counts. The modal test needs
 * its driver set up before the handler runs.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>

#include "MenusTestSupport.h"
#include "app/AboutDlg.h"
#include "app/DialogUnits.h"

namespace vorel::testing {
namespace {

std::string FirstLine(const QLabel* label) {
    return label->text().section(QLatin1Char('\n'), 0, 0).toStdString();
}

TEST(AboutDlg, ShowsNameVersionWhatItDoesAndItsLicence) {
    CAboutDlg box;
    const DialogUnits units(DialogFont());
    EXPECT_EQ(box.windowTitle().toStdString(), "Version Info Vorel.exe");
    EXPECT_EQ(box.size(), units.Size(167, 143));

    EXPECT_EQ(FirstLine(box.firstText), "          Vorel.exe   Ver 2.05");
    EXPECT_TRUE(box.firstText->text().contains(QStringLiteral("分け"))) << "what it does";
    EXPECT_TRUE(box.secondText->text().contains(QStringLiteral("MIT ライセンス")));
    EXPECT_TRUE(box.secondText->text().contains(QStringLiteral("フリーソフトウェア")));

    EXPECT_EQ(box.okButton->text().toStdString(), "OK");
    EXPECT_TRUE(box.okButton->isDefault());
    EXPECT_EQ(box.okButton->geometry(), units.Rect(109, 114, 35, 15));
    EXPECT_EQ(box.firstText->geometry(), units.Rect(14, 10, 110, 44));
    EXPECT_EQ(box.secondText->geometry(), units.Rect(14, 79, 144, 26));
    EXPECT_EQ(box.rule->geometry(), units.Rect(13, 59, 89, 5));
    // Only the position is compared here; the width and height passed to Rect are not checked.
    EXPECT_EQ(box.iconLabel->pos(), units.Rect(129, 47, 18, 20).topLeft());
}

TEST(AboutDlg, TextsFitTheirPlaces) {
    CAboutDlg box;
    for (const QLabel* text : {box.firstText, box.secondText}) {
        SCOPED_TRACE(text->text().toStdString());
        // The size hint is what the label would need for its whole text, so a longer wording or a
        // wider font fails here instead of being cut off on screen.
        const QSize needed = text->sizeHint();
        EXPECT_LE(needed.width(), text->width());
        EXPECT_LE(needed.height(), text->height());
    }
}

TEST_F(MainWindowTest, VersionBoxShowsTheMainWindowsIconAndEndsWithOk) {
    window->appIcon = QIcon(QPixmap(32, 32));
    // Stays -1 if the driver's callback does not run, which then fails the check for Accepted.
    int result = -1;
    bool hasIcon = false;
    {
        ScopedModalDriver driver([&](QDialog& shown) {
            // The reference cast throws if some other dialog came up.
            auto& box = dynamic_cast<CAboutDlg&>(shown);
            hasIcon = box.iconLabel->pixmap().size() == QSize(32, 32);
            EXPECT_EQ(box.parentWidget(), window.get());
            QTest::keyClick(&box, Qt::Key_Return);
            result = box.result();
        });
        window->OnMenuVersion();
    }
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(result, QDialog::Accepted);
}

}  // namespace
}  // namespace vorel::testing
