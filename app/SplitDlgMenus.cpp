// The main window's menus and the commands they issue: the right-click popup, the window's own
// system menu, iconify, the settings dialog, the version box and the help document.
#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPoint>
#include <QWindow>
#include <memory>

#include "app/AboutDlg.h"
#include "app/Help.h"
#include "app/ModalLoop.h"
#include "app/PopupMenu.h"
#include "app/Resource.h"
#include "app/SplitDlg.h"
#include "app/StringTable.h"
#include "app/SystemMenu.h"
#include "platform/Runtime.h"
#include "app/DivSizeDlg.h"
#include "settings/DivSizeFile.h"

namespace vorel {

void CSplitDlg::OnRButtonUp(const QPoint& point) {
    const std::unique_ptr<QMenu> popup(MakeMenu(PopupMenuItems(), this));
    const int id = CommandId(TrackPopupMenu(*popup, mapToGlobal(point)));
    // The chosen command arrives once this handler has returned, as if the menu had posted it.
    if (id != 0) {
        QMetaObject::invokeMethod(this, [this, id] { OnCommand(static_cast<Command>(id)); }, Qt::QueuedConnection);
    }
}

void CSplitDlg::ShowSystemMenu() {
    const std::unique_ptr<QMenu> menu(
        MakeMenu(SystemMenuItems(LoadResourceString(IDS_ABOUTBOX), isMinimized()), this));
    const int id = CommandId(TrackPopupMenu(*menu, mapToGlobal(QPoint(0, 0))));
    if (id != 0) {
        const auto command = static_cast<SysCommand>(id);
        QMetaObject::invokeMethod(
            this, [this, command] { Dispatch([this, command] { OnSysCommand(command); }); },
            Qt::QueuedConnection);
    }
}

void CSplitDlg::OnSysCommand(SysCommand id) {
    // The low four bits of a system command are the system's own.
    const auto command = static_cast<SysCommand>(static_cast<unsigned>(id) & 0xFFF0u);
    if (command == SysCommand::aboutBox) {
        OnMenuVersion();
        return;
    }
    switch (command) {
        case SysCommand::restore:
            showNormal();
            break;
        case SysCommand::move:
            if (QWindow* window = windowHandle()) window->startSystemMove();
            break;
        case SysCommand::minimize:
            showMinimized();
            break;
        case SysCommand::close:
            close();
            break;
        default:
            break;
    }
}

void CSplitDlg::OnMenuIconify() {
    showMinimized();
    lower();
}

void CSplitDlg::OnMenuVersion() {
    CAboutDlg box(this);
    box.DoModal();
}

void CSplitDlg::OnHelpHtml() {
    crt::_chdir(job.startDir);
    OpenHelpDocument(kHelpDocumentName, job.startDir, *this);
}

void CSplitDlg::OnMenuSettings() {
    CDivSizeDlg dialog(this);
    dialog.selectedSize = job.divSize;
    if (dialog.DoModal() == Answer::ok) {
        job.divSize = dialog.selectedSize;
        SaveDivSize(job.divSize, {job.startDir, job.settingsDir, job.noSettingsFile});
    }
}

}  // namespace vorel
