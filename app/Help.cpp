#include "app/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "app/MessageBoxes.h"
#include "app/Resource.h"
#include "app/SplitDlg.h"
#include "platform/File.h"
#include "platform/Runtime.h"

namespace vorel {

namespace {

bool IsFile(const std::string& path) {
    CFileStatus status;
    return !path.empty() && CFile::GetStatus(path, status) &&
           (status.m_attribute & CFile::directory) == 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

// Help's warnings go over the main window, or stand alone when there is none.
MessageService& HelpMessages() {
    if (CSplitDlg* main = AfxGetApp().m_pMainWnd) return *main;
    static struct Ownerless : MessageService {
        int MessageBox(const std::string& text, const std::string& caption,
                       unsigned type) override {
            return ShowMessageBox(nullptr, text, caption, type);
        }
    } ownerless;
    return ownerless;
}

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
    std::vector<std::string> found;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString prefixed = QDir::cleanPath(programDir.absoluteFilePath(
        QStringLiteral("../") + InstalledHelpSubdir() + QStringLiteral("/help.html")));
    found.push_back(prefixed.toStdString());

    const QString buildTree = QFileInfo(QStringLiteral(VOREL_BUILD_TREE)).canonicalFilePath();
    const QString programPath = QFileInfo(programDir.absolutePath()).canonicalFilePath();
    if (!buildTree.isEmpty() &&
        (programPath == buildTree || programPath.startsWith(buildTree + QLatin1Char('/')))) {
        found.push_back(VOREL_SOURCE_HELP_DOCUMENT);
    }
    return found;
}

std::string NoProgramText(const std::string& path) {
    return path + " について。\r\n"
                  "HTML 文書を開くプログラムが見つかりません。\r\n"
                  "ブラウザーを既定のプログラムとして設定してください。";
}

bool OpenHelpDocument(const std::string& path, const std::string& startDir,
                      MessageService& messages) {
    if (!IsFile(path)) {
        messages.MessageBox("ヘルプ ファイル help.html が見つかりません。\r\n"
                            "Vorel を起動したフォルダー (" + startDir +
                                ") に help.html を置いてください。",
                            "警告", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!AfxGetApp().Opener().Open(path)) {
        messages.MessageBox(NoProgramText(path), "警告", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void DefaultHelpEngine::WinHelp(unsigned long, unsigned command) {
    if (command == HELP_QUIT) m_quitRequested = true;
}

bool DefaultDocumentOpener::Open(const std::string& path) {
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // Where the desktop opens documents through xdg-open, it is run here rather than through
    // QDesktopServices: only its exit status tells that no program could take the document,
    // and that comes after the call has returned.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));

    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({absolute});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, path](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) return;
                         HelpMessages().MessageBox(NoProgramText(path), "警告",
                                                   MB_OK | MB_ICONEXCLAMATION);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

void CSplitApp::SetHelpEngine(std::unique_ptr<HelpEngine> help) {
    m_help = help ? std::move(help) : std::make_unique<DefaultHelpEngine>();
}

void CSplitApp::SetDocumentOpener(std::unique_ptr<DocumentOpener> opener) {
    m_opener = opener ? std::move(opener) : std::make_unique<DefaultDocumentOpener>();
}

void CSplitApp::OnHelp() {
    const std::string startDir = m_pMainWnd ? m_pMainWnd->job.startDir : crt::_getcwd();
    const std::string document = FindHelpDocument(startDir, InstalledHelpDocuments());
    OpenHelpDocument(document, startDir, HelpMessages());
}

}  // namespace vorel
