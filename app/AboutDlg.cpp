#include "app/AboutDlg.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "Version.h"
#include "app/DialogUnits.h"
#include "app/ModalLoop.h"
#include "app/ProgramImages.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "app/UiText.h"

namespace vorel {

namespace {

constexpr int kIconPixels = 32;

QLabel* MakeText(const QString& text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogUnits units =
        SetUpFromTemplate(*this, QStringLiteral("Version Info Vorel.exe"), 167, 143);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(units.Rect(109, 114, 35, 15));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    firstText = MakeText(QStringLiteral("          Vorel.exe   Ver ") + QString::fromUtf8(kVersion) +
                             UiText("\n"
                                    "\n"
                                    "ファイルを決めた大きさの\n"
                                    "構成ファイルに分け、元に戻す\n"
                                    "バッチファイルを作ります。"),
                         units.Rect(14, 10, 110, 44), this);

    // A static icon control takes the size of its icon, from its top-left corner.
    iconLabel = new QLabel(this);
    iconLabel->setGeometry(QRect(units.Rect(129, 47, 18, 20).topLeft(),
                                 QSize(kIconPixels, kIconPixels)));
    iconLabel->setPixmap(ProgramIcon().pixmap(QSize(kIconPixels, kIconPixels), devicePixelRatioF()));

    secondText = MakeText(UiText("Vorel はフリーソフトウェアです。\n"
                                 "MIT ライセンスのもとで、自由に使用、\n"
                                 "改変、再配布することができます。"),
                          units.Rect(14, 79, 144, 26), this);

    // A flat box without a title: it draws as a rule between the two texts.
    rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(units.Rect(13, 59, 89, 5));

    // A translation longer than the Japanese widens its text, the icon beside the first text and
    // the OK button below them move right, and the box widens by as much.
    const int firstGrown = WidthLacking(*firstText);
    const int secondGrown = WidthLacking(*secondText);
    firstText->resize(firstText->width() + firstGrown, firstText->height());
    iconLabel->move(iconLabel->pos() + QPoint(firstGrown, 0));
    secondText->resize(secondText->width() + secondGrown, secondText->height());
    const int grown = std::max(firstGrown, secondGrown);
    okButton->move(okButton->pos() + QPoint(grown, 0));
    setFixedSize(width() + grown, height());
}

CAboutDlg::~CAboutDlg() = default;

Answer CAboutDlg::DoModal() { return RunModal(*this) == QDialog::Accepted ? Answer::ok : Answer::cancel; }

}  // namespace vorel
