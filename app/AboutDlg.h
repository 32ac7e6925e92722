#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vorel {

// The version box: name and version, what the program does, its icon and its licence.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box modally; IDOK for OK or Enter, IDCANCEL for Esc or the close box.
    int DoModal();

    QPushButton* okButton;
    QLabel* firstText;
    QLabel* iconLabel;
    QLabel* secondText;
    QFrame* rule;
};

}  // namespace vorel
