#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace vorel {

// The box over the main window while a long split runs: the file's name, which of the listed
// files it is, a bar, and the cancel button. It only shows what it is told and reports the
// cancel; the window decides when it appears and what a cancel does.
class CSplitProgressDlg : public QDialog {
    Q_OBJECT

public:
    explicit CSplitProgressDlg(QWidget* parent = nullptr);

    // The file being copied: index from 0 among count listed files, its name without folder.
    void ShowFile(int index, int count, const QString& name);
    // done of size bytes copied: the bar, and below it the per cent, the speed and the time left.
    void ShowBytes(std::uint64_t done, std::uint64_t size);
    // The line below the bar for done of size bytes after seconds of the file's copy: the per
    // cent, and once a second has passed the speed (MB/s, of 10^6 bytes) and the time left.
    static QString StatsText(std::uint64_t done, std::uint64_t size, double seconds);
    // After a cancel: the button is disabled and the line says the split is stopping.
    void ShowStopping();
    // Every byte is copied: the line says that the last data, the checksum file and the script
    // are being written; the bar keeps following what reached the disk.
    void ShowFinishing();
    // The box speaks of restoring a file instead of splitting files (vorel --join).
    void SetJoining();

    // The bar's range: per mille, so that sizes beyond an int's range fit.
    static constexpr int kBarRange = 1000;
    static int BarValue(std::uint64_t done, std::uint64_t size);

    QLabel* nameLabel = nullptr;
    QLabel* countLabel = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* statsLabel = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // A click on the cancel button: the run stops at once.
    void cancelRequested();
    // Escape or the box's close button: a key or a click that may have been meant for another
    // window, so the window asks before it stops anything.
    void closeRequested();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_joining = false;
    QElapsedTimer m_fileTime;  // since the file's copy began
};

}  // namespace vorel
