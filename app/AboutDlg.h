#pragma once
#include <QDialog>

#include "platform/MessageService.h"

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

    // Runs the box modally; Answer::ok for OK or Enter, Answer::cancel for Esc or the close box.
    Answer DoModal();

    QPushButton* okButton;
    QLabel* firstText;
    QLabel* iconLabel;
    QLabel* secondText;
    QFrame* rule;
};

}  // namespace vorel
