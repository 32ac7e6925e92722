// The desktop program as the window tests under a real X server run it: the window itself,
// linked with the fault stand-in for its system calls so that a test can slow a copy down, with
// the files given on its command line listed at start, as if they had been dropped on it, or
// with "--join FILE" the join of vorel --join, ending with its exit status. It takes the faults
// of fixtures/FaultsFromEnvironment.h (slowed reads and syncs, failing writes) from its
// environment, and:
//
//   VOREL_TEST_MESSAGE_LOG=FILE              the boxes answer themselves and are logged there;
//                                            without it they are shown
//
// It speaks the language the locale asks for, as the program does.
//
// "--at-once FILE..." splits the files as `vorel FILE...` does, without the window, and ends with
// that exit status.
#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "SelfAnsweringMessages.h"
#include "app/ServiceOverride.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "fixtures/FaultsFromEnvironment.h"
#include "platform/Language.h"

int main(int argc, char** argv) {
    vorel::language::SetCurrent(vorel::language::UserLanguage());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("vorel"));

    vorel::fault::InstallFaultsNamedInEnvironment();

    const char* logPath = std::getenv("VOREL_TEST_MESSAGE_LOG");
    vorel::SelfAnsweringMessages answering(logPath != nullptr ? logPath : "");
    std::optional<vorel::ServiceOverride<vorel::MessageService>> answeringBoxes;
    if (logPath != nullptr && *logPath != '\0') answeringBoxes.emplace(answering);

    vorel::CSplitApp program;
    if (argc == 3 && std::string(argv[1]) == "--join") {
        program.fileToJoin = argv[2];
        program.InitInstance();
        return program.exitStatus;
    }

    if (argc >= 2 && std::string(argv[1]) == "--at-once") {
        program.filesToSplit.assign(argv + 2, argv + argc);
        program.InitInstance();
        return program.exitStatus;
    }

    QList<QUrl> files;
    for (int i = 1; i < argc; ++i) files.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    if (!files.isEmpty()) {
        QTimer::singleShot(0, [files, &program] {
            vorel::CSplitDlg* window = program.m_pMainWnd;
            if (window == nullptr) return;
            QMimeData drop;
            drop.setUrls(files);
            window->Dispatch([&] { window->OnDropFiles(drop); });
        });
    }
    program.InitInstance();
    return 0;
}
