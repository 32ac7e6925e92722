#include "app/SplitProgressDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdint>

#include "app/DialogPlacement.h"
#include "app/DialogUnits.h"
#include "app/UiText.h"
#include "split/Messages.h"

namespace vorel {

CSplitProgressDlg::CSplitProgressDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_PROGRESS"));
    const DialogUnits units = SetUpFromTemplate(*this, UiText("分割中…"), 200, 66);

    nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("IDC_PROGRESS_NAME"));
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setGeometry(units.Rect(7, 7, 186, 9));

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("IDC_PROGRESS_COUNT"));
    countLabel->setTextFormat(Qt::PlainText);
    countLabel->setGeometry(units.Rect(7, 18, 186, 9));

    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("IDC_PROGRESS_BAR"));
    bar->setRange(0, kBarRange);
    bar->setTextVisible(false);
    bar->setGeometry(units.Rect(7, 28, 186, 8));

    statsLabel = new QLabel(this);
    statsLabel->setObjectName(QStringLiteral("IDC_PROGRESS_STATS"));
    statsLabel->setTextFormat(Qt::PlainText);
    statsLabel->setGeometry(units.Rect(7, 37, 186, 9));

    cancelButton = new QPushButton(UiText("中止"), this);
    cancelButton->setObjectName(QStringLiteral("IDCANCEL"));
    cancelButton->setGeometry(units.Rect(75, 47, 50, 14));
    // Neither the default nor in the focus: an Enter meant for the box before it (a file's
    // completion) or a Space must not throw the work away. Only a click cancels at once.
    cancelButton->setAutoDefault(false);
    cancelButton->setDefault(false);
    cancelButton->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton, &QPushButton::clicked, this, &CSplitProgressDlg::cancelRequested);
}

void CSplitProgressDlg::ShowFile(int index, int count, const QString& name) {
    // A long name is cut in its middle, so that both its start and its extension show.
    nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle,
                                                           nameLabel->width()));
    nameLabel->setToolTip(name);
    countLabel->setText(m_joining ? UiText("構成ファイルを結合して、ファイルを復元しています。")
                                  : UiText("%1 / %2 個目のファイルを分割しています。")
                                        .arg(index + 1)
                                        .arg(count));
    bar->setValue(0);
    statsLabel->setText(StatsText(0, 1, 0));
    m_fileTime.start();
    cancelButton->setEnabled(true);
}

void CSplitProgressDlg::ShowBytes(std::uint64_t done, std::uint64_t size) {
    bar->setValue(BarValue(done, size));
    statsLabel->setText(StatsText(done, size, m_fileTime.isValid() ? m_fileTime.elapsed() / 1000.0 : 0));
}

QString CSplitProgressDlg::StatsText(std::uint64_t done, std::uint64_t size, double seconds) {
    const int percent = BarValue(done, size) / (kBarRange / 100);
    // Too early to tell a speed from: the per cent alone.
    if (seconds < 1.0 || done == 0) return QStringLiteral("%1%").arg(percent);
    const double rate = static_cast<double>(done) / seconds;  // bytes a second
    const auto left = static_cast<std::uint64_t>(static_cast<double>(size > done ? size - done : 0) / rate + 0.5);
    // m:ss, or h:mm:ss from an hour on.
    const QString seconds2 = QStringLiteral("%1").arg(left % 60, 2, 10, QLatin1Char('0'));
    const QString time = left >= 3600 ? QStringLiteral("%1:%2:%3")
                                            .arg(left / 3600)
                                            .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                                            .arg(seconds2)
                                      : QStringLiteral("%1:%2").arg(left / 60).arg(seconds2);
    return UiText("{percent}%  {rate} MB/s  残り {left}")
        .replace(QStringLiteral("{percent}"), QString::number(percent))
        .replace(QStringLiteral("{rate}"), QString::number(rate / 1e6, 'f', 1))
        .replace(QStringLiteral("{left}"), time);
}

void CSplitProgressDlg::ShowStopping() {
    cancelButton->setEnabled(false);
    countLabel->setText(m_joining ? UiText("復元を中止しています…") : UiText("分割を中止しています…"));
}

void CSplitProgressDlg::ShowFinishing() {
    // The bar stays where the disk is: it fills when the last of the data has been written.
    countLabel->setText(QString::fromUtf8(messages::Tr(messages::kFinishingText)));
}

void CSplitProgressDlg::SetJoining() {
    m_joining = true;
    setWindowTitle(UiText("復元中…"));
}

int CSplitProgressDlg::BarValue(std::uint64_t done, std::uint64_t size) {
    if (size == 0 || done >= size) return kBarRange;
    // done * 1000 could overflow for the largest sizes; dividing first loses nothing visible.
    if (size > UINT64_MAX / kBarRange)
        return std::min(kBarRange, static_cast<int>(done / (size / kBarRange)));
    return static_cast<int>(done * kBarRange / size);
}

void CSplitProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOverOwner(*this);
}

void CSplitProgressDlg::reject() { emit closeRequested(); }

void CSplitProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

}  // namespace vorel
