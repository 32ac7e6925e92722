#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ModalLoop.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "platform/Runtime.h"

namespace vorel::testing {

// Puts a modal driver or popup chooser in place for one test.
class ScopedModalDriver {
public:
    explicit ScopedModalDriver(ModalDriver driver) { SetModalDriver(std::move(driver)); }
    ~ScopedModalDriver() { SetModalDriver({}); }
};

class ScopedPopupChooser {
public:
    explicit ScopedPopupChooser(PopupChooser chooser) { SetPopupChooser(std::move(chooser)); }
    ~ScopedPopupChooser() { SetPopupChooser({}); }
};

class RecordingOpener : public DocumentOpener {
public:
    bool Open(const std::string& path) override {
        paths.push_back(path);
        cwdAtOpen.push_back(crt::_getcwd());
        return succeed;
    }
    std::vector<std::string> paths;
    std::vector<std::string> cwdAtOpen;
    bool succeed = true;
};

class RecordingHelpEngine : public HelpEngine {
public:
    void WinHelp(unsigned long data, unsigned command) override {
        calls.emplace_back(data, command);
    }
    std::vector<std::pair<unsigned long, unsigned>> calls;
};

// A main window whose boxes are recorded, with startDir in a fresh directory and the help
// services replaced by recorders. The process's directory is restored afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedCwd = crt::_getcwd();
        auto opener = std::make_unique<RecordingOpener>();
        opener_ = opener.get();
        AfxGetApp().SetDocumentOpener(std::move(opener));
        auto help = std::make_unique<RecordingHelpEngine>();
        help_ = help.get();
        AfxGetApp().SetHelpEngine(std::move(help));

        window = std::make_unique<CSplitDlg>();
        window->messageHook = &boxes;
        window->job.startDir = dir.path().string();
        AfxGetApp().m_pMainWnd = window.get();
    }

    void TearDown() override {
        AfxGetApp().m_pMainWnd = nullptr;
        window.reset();
        AfxGetApp().SetDocumentOpener(nullptr);
        AfxGetApp().SetHelpEngine(nullptr);
        crt::_chdir(m_savedCwd);
    }

    // Runs the commands that handlers posted.
    static void RunPosted() { QApplication::processEvents(); }

    TempDir dir;
    RecordingMessages boxes;
    std::unique_ptr<CSplitDlg> window;
    RecordingOpener* opener_ = nullptr;
    RecordingHelpEngine* help_ = nullptr;

private:
    std::string m_savedCwd;
};

}  // namespace vorel::testing
