/*
 * Finds the help page, passes it to an opener and turns failures into warnings. FindHelpDocument
 * picks a path, with the list from InstalledHelpDocuments serving as fallbacks, and
 * OpenHelpDocument takes that path, including the empty one a failed search returns. Failure to
 * open shows in two ways: at once, as false from Open, or later from the event loop, when xdg-open
 * exits and the warning goes through HelpMessages.
 */
#include "app/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "app/MessageBoxes.h"
#include "app/ServiceOverride.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "platform/File.h"
#include "platform/Language.h"
#include "platform/Runtime.h"
#include "split/Messages.h"

namespace vorel {

namespace {

bool IsFile(const std::string& path) {
    CFileStatus status;
    return !path.empty() && CFile::GetStatus(path, status) &&
           (status.m_attribute & CFile::directory) == 0;
}

// An empty dir adds no slash, so the name stays relative to the current directory instead of
// landing in the root.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

}  // namespace

// The window is looked up at each call, so a late warning goes to whatever main window exists by
// then.
MessageService& HelpMessages() {
    if (const CSplitApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
        return *app->m_pMainWnd;
    // Static, because the reference returned below must outlive the call.
    static struct Ownerless : MessageService {
        Answer MessageBox(const std::string& text, const std::string& caption,
                       BoxType type) override {
            return ShowMessageBox(nullptr, text, caption, type);
        }
    } ownerless;
    return ownerless;
}

namespace {

// Below the prefix's directory: "share/vorel", as installed.
QString InstalledHelpSubdir() { return QStringLiteral(VOREL_HELP_INSTALL_DIR); }

}  // namespace

std::string FindHelpDocument(const std::string& startDir,
                             const std::vector<std::string>& installed) {
    const std::string local = JoinPath(startDir, kHelpDocumentName);
    if (IsFile(local)) return local;
    for (const std::string& candidate : installed) {
        if (IsFile(candidate)) return candidate;
    }
    return {};
}

std::vector<std::string> InstalledHelpDocuments() {
    // The path is taken from the program's own directory, not the current one: a program in
    // /usr/bin gives /usr/share/vorel/help.html.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const auto installed = [&](const char* name) {
        return QDir::cleanPath(programDir.absoluteFilePath(QStringLiteral("../") + InstalledHelpSubdir() +
                                                           QStringLiteral("/") + QLatin1String(name)))
            .toStdString();
    };
    // In English the English page, and the Japanese one should it be missing.
    if (language::Current() == language::Language::english)
        return {installed(kEnglishHelpDocumentName), installed(kHelpDocumentName)};
    return {installed(kHelpDocumentName)};
}

bool OpenHelpDocument(const std::string& path, const std::string& startDir,
                      MessageService& messages) {
    if (!IsFile(path)) {
        messages::Warn(messages, messages::HelpDocumentMissing(startDir));
        return false;
    }
    static DefaultDocumentOpener desktop;
    DocumentOpener* opener = ServiceOverride<DocumentOpener>::Current();
    if (!(opener != nullptr ? *opener : desktop).Open(path)) {
        messages::Warn(messages, messages::NoProgramFor(path));
        return false;
    }
    return true;
}

bool DefaultDocumentOpener::Open(const std::string& path) {
    // The opener gets a full path, so a name beginning with '-' cannot be read as an option.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // Where the desktop opens documents through xdg-open, it is run here rather than through
    // QDesktopServices: only its exit status tells that no program could take the document,
    // and that comes after the call has returned.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));

    // The process must outlive this call; it deletes itself once finished, or goes with the
    // application object.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({absolute});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Connected before the start so that a quick exit is not missed; path is captured by copy
    // because the caller's string may be gone by then.
    QObject::connect(process, &QProcess::finished, process,
                     [process, path](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) return;
                         messages::Warn(HelpMessages(), messages::NoProgramFor(path));
                     });
    process->start();
    // A process that never started emits no finished signal, so it is deleted here and the caller
    // gives the warning.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // True means only that xdg-open started.
    return true;
}

}  // namespace vorel
