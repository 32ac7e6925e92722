// The desktop program as the window tests under a real X server run it: the window itself,
// linked with the fault stand-in for its system calls so that a test can slow a copy down, with
// the files given on its command line listed at start, as if they had been dropped on it, or
// with "--join FILE" the join of vorel --join, ending with its exit status.
//
//   VOREL_TEST_SLOW_READS=TEXT:MICROSECONDS  every read of a file whose path contains TEXT
//                                            waits that long (the reads at an offset of a
//                                            join and of the checks too); a split copies it
//                                            through the buffer, 100,000 bytes a read
//   VOREL_TEST_SLOW_SYNCS=TEXT:MICROSECONDS  every fsync of a file or a folder whose path contains
//                                            TEXT waits that long (the last writes of a split)
//   VOREL_TEST_FAILING_WRITES=TEXT           every write to a file whose path contains TEXT
//                                            fails with EIO
//   VOREL_TEST_MESSAGE_LOG=FILE              the boxes answer themselves and are logged there;
//                                            without it they are shown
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
#include "app/MessageBoxes.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "fixtures/FaultInjection.h"

namespace {

// The TEXT and the MICROSECONDS of the variable name (TEXT:MICROSECONDS), when it is set.
std::optional<std::pair<std::string, std::uint32_t>> DelayRule(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::string rule = value;
    const auto colon = rule.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::pair{rule.substr(0, colon),
                     static_cast<std::uint32_t>(std::strtoul(rule.c_str() + colon + 1, nullptr, 10))};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("vorel"));

    if (const auto slow = DelayRule("VOREL_TEST_SLOW_READS")) {
        vorel::fault::Install({.op = vorel::fault::Op::CopyRange, .error = ENOSYS, .pathContains = slow->first,
                               .sticky = true});
        for (const auto op : {vorel::fault::Op::Read, vorel::fault::Op::ReadAt})
            vorel::fault::Install({.op = op, .pathContains = slow->first, .sticky = true, .delayMicroseconds = slow->second});
    }
    if (const auto slow = DelayRule("VOREL_TEST_SLOW_SYNCS"))
        vorel::fault::Install(
            {.op = vorel::fault::Op::Sync, .pathContains = slow->first, .sticky = true, .delayMicroseconds = slow->second});

    if (const char* failing = std::getenv("VOREL_TEST_FAILING_WRITES"))
        vorel::fault::Install({.op = vorel::fault::Op::Write, .error = EIO, .pathContains = failing, .sticky = true});

    const char* logPath = std::getenv("VOREL_TEST_MESSAGE_LOG");
    vorel::SelfAnsweringMessages answering(logPath != nullptr ? logPath : "");
    if (logPath != nullptr && *logPath != '\0') vorel::SetMessageBoxService(&answering);

    if (argc == 3 && std::string(argv[1]) == "--join") {
        vorel::AfxGetApp().fileToJoin = argv[2];
        vorel::AfxGetApp().InitInstance();
        return vorel::AfxGetApp().exitStatus;
    }

    if (argc >= 2 && std::string(argv[1]) == "--at-once") {
        vorel::AfxGetApp().filesToSplit.assign(argv + 2, argv + argc);
        vorel::AfxGetApp().InitInstance();
        return vorel::AfxGetApp().exitStatus;
    }

    QList<QUrl> files;
    for (int i = 1; i < argc; ++i) files.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    if (!files.isEmpty()) {
        QTimer::singleShot(0, [files] {
            vorel::CSplitDlg* window = vorel::AfxGetApp().m_pMainWnd;
            if (window == nullptr) return;
            QMimeData drop;
            drop.setUrls(files);
            window->Dispatch([&] { window->OnDropFiles(drop); });
        });
    }
    vorel::AfxGetApp().InitInstance();
    return 0;
}
