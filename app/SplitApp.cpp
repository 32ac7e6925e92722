#include "app/SplitApp.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/Resource.h"
#include "app/SplitDlg.h"

namespace vorel {

namespace {

// Test hook: with VOREL_TEST_MESSAGE_LOG naming a file, every message box of the main window
// is answered at once instead of being shown (Yes to questions, OK to the rest) and its caption
// and text are appended to that file. The end-to-end test under a real X server uses it to get
// through the completion messages; nothing else sets the variable.
class SelfAnsweringMessages : public MessageService {
public:
    explicit SelfAnsweringMessages(std::string logPath) : m_logPath(std::move(logPath)) {}

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        std::ofstream log(m_logPath, std::ios::app | std::ios::binary);
        log << "caption: " << caption << "\ntype: " << type << '\n';
        for (char c : text) {
            if (c != '\r') log << c;
        }
        log << "\n--\n";
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }

private:
    std::string m_logPath;
};

CSplitApp theApp;

}  // namespace

CSplitApp& AfxGetApp() { return theApp; }

CSplitApp::CSplitApp() {
    SetHelpEngine(nullptr);
    SetDocumentOpener(nullptr);
}

CSplitApp::~CSplitApp() = default;

BOOL CSplitApp::InitInstance() {
    CSplitDlg dlg;
    m_pMainWnd = &dlg;

    const char* logPath = std::getenv("VOREL_TEST_MESSAGE_LOG");
    SelfAnsweringMessages selfAnswering(logPath != nullptr ? logPath : "");
    if (logPath != nullptr && *logPath != '\0') dlg.messageHook = &selfAnswering;

    // Whichever way the window ended, the program ends with it.
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

bool CSplitApp::OnCmdMsg(int id) {
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

}  // namespace vorel
