#pragma once
// Shared set-up of the main window tests (QtTestApp.cpp makes the QApplication): a window
// started in a fresh temporary directory with its message boxes recorded, and drops built from
// file names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BitmapButton.h"
#include "app/Help.h"
#include "app/ModalLoop.h"
#include "app/Resource.h"
#include "app/SplitApp.h"
#include "app/ServiceOverride.h"
#include "app/SplitDlg.h"
#include "fixtures/Outcomes.h"
#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "platform/Runtime.h"

namespace vorel::testing {

// A modal driver or popup chooser made of a function, in force while it lives.
class ScopedModalDriver : public ModalDriver {
public:
    explicit ScopedModalDriver(std::function<void(QDialog&)> drive) : m_drive(std::move(drive)) {}
    void Drive(QDialog& dialog) override { m_drive(dialog); }

private:
    std::function<void(QDialog&)> m_drive;
    ServiceOverride<ModalDriver> m_override{*this};
};

class ScopedPopupChooser : public PopupChooser {
public:
    explicit ScopedPopupChooser(std::function<QAction*(QMenu&, const QPoint&)> choose)
        : m_choose(std::move(choose)) {}
    QAction* Choose(QMenu& menu, const QPoint& at) override { return m_choose(menu, at); }

private:
    std::function<QAction*(QMenu&, const QPoint&)> m_choose;
    ServiceOverride<PopupChooser> m_override{*this};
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

// A drop of the given paths (or URLs, when they hold "://") as the desktop delivers it.
inline std::unique_ptr<QMimeData> DropOf(const std::vector<std::string>& items) {
    QList<QUrl> urls;
    for (const std::string& item : items) {
        const QString text = QString::fromStdString(item);
        urls.push_back(item.find("://") != std::string::npos ? QUrl(text)
                                                             : QUrl::fromLocalFile(text));
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// Sends the drop through the window's own drop event, as a drag from another program ends, and
// lets the window take it once the drag is over.
inline void Drop(CSplitDlg& dlg, const QMimeData& mime) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &drop);
    ASSERT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
}

// A main window of the test's own application object, in a fresh temporary directory, which is
// the start directory.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDir = std::filesystem::current_path();
        ASSERT_EQ(crt::_chdir(dir.path().string()), 0);
        startDir = std::filesystem::current_path().string();
        dlg = std::make_unique<CSplitDlg>();
        app.m_pMainWnd = dlg.get();
    }
    void TearDown() override {
        app.m_pMainWnd = nullptr;
        dlg.reset();
        std::filesystem::current_path(m_previousDir);
    }

    std::string File(const std::string& name, const std::string& bytes = "data") {
        const std::string path = dir / name;
        WriteFile(path, bytes);
        return path;
    }
    std::string Folder(const std::string& name) {
        const std::string path = dir / name;
        std::filesystem::create_directory(path);
        return path;
    }
    // The listed paths, up to the end marker.
    std::vector<std::string> Listed() const {
        return dlg->job.fileList;
    }
    bool GoShown() const { return !dlg->goButton->isHidden(); }
    bool PictureShown() const { return !dlg->goPicture->isHidden(); }

    TempDir dir;
    std::string startDir;
    RecordingMessages messages;
    ServiceOverride<MessageService> recordedBoxes{messages};
    CSplitApp app;
    std::unique_ptr<CSplitDlg> dlg;

private:
    std::filesystem::path m_previousDir;
};

}  // namespace vorel::testing
