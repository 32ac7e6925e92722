#include <QApplication>

#include "app/SplitApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("vorel"));
    vorel::AfxGetApp().InitInstance();
    return 0;
}
