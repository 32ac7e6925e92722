#include "app/SplitApp.h"

#include <QApplication>
#include <memory>
#include <string>
#include <utility>

#include "app/Help.h"
#include "app/Resource.h"
#include "app/SplitDlg.h"
#include "platform/Runtime.h"

namespace vorel {

namespace {

CSplitApp theApp;

}  // namespace

CSplitApp& AfxGetApp() { return theApp; }

int RunProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("vorel"));
    AfxGetApp().InitInstance();
    return 0;
}

CSplitApp::CSplitApp() {
    SetHelpEngine(nullptr);
    SetDocumentOpener(nullptr);
}

CSplitApp::~CSplitApp() = default;

BOOL CSplitApp::InitInstance() {
    CSplitDlg dlg;
    m_pMainWnd = &dlg;
    // Whichever way the window ended, the program ends with it.
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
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

bool CSplitApp::OnCmdMsg(int id) {
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

}  // namespace vorel
