#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "app/SplitApp.h"
#include "app/SplitDlg.h"
#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "platform/Runtime.h"

namespace vorel::testing {

// A main window of the test's own application object whose boxes are recorded, with startDir in
// a fresh directory and the documents it would open recorded. The process's directory is
// restored afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedCwd = crt::_getcwd();
        window = std::make_unique<CSplitDlg>();
        window->job.startDir = dir.path().string();
        app.m_pMainWnd = window.get();
    }

    void TearDown() override {
        app.m_pMainWnd = nullptr;
        window.reset();
        crt::_chdir(m_savedCwd);
    }

    // Runs the commands that handlers posted.
    static void RunPosted() { QApplication::processEvents(); }

    TempDir dir;
    RecordingMessages boxes;
    ServiceOverride<MessageService> recordedBoxes{boxes};
    RecordingOpener opened;
    ServiceOverride<DocumentOpener> recordedOpenings{opened};
    RecordingOpener* opener_ = &opened;
    CSplitApp app;
    std::unique_ptr<CSplitDlg> window;

private:
    std::string m_savedCwd;
};

}  // namespace vorel::testing
