#include "app/DropIntake.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/SplitDlg.h"
#include "platform/Runtime.h"

namespace vorel {

std::vector<std::string> DroppedLocalPaths(const QMimeData& drop) {
    std::vector<std::string> paths;
    if (!drop.hasUrls()) return paths;
    for (const QUrl& url : drop.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

std::string TooManyFilesWarning(int left) {
    return "一度に登録できるファイルは " + crt::_itoa(kMaxListedFiles) +
           " 個までです。\r\n\r\n最初の " + crt::_itoa(kMaxListedFiles) + " 個を登録し、残りの " +
           crt::_itoa(left) + " 個は登録しませんでした。";
}

void CSplitDlg::OnDropFiles(const QMimeData& drop) {
    std::vector<std::string> files;
    for (const std::string& path : DroppedLocalPaths(drop)) {
        // An item whose status cannot be read counts as not a file, like a directory; the
        // record then keeps what the last readable item left in it.
        const bool readable = CFile::GetStatus(path, job.fileStatus) != FALSE;
        if (readable && (job.fileStatus.m_attribute & CFile::directory) == 0) files.push_back(path);
    }
    const int leftOut = job.SetFileList(files);

    if (!files.empty()) ShowGoButton(1);
    if (leftOut != 0) MessageBox(TooManyFilesWarning(leftOut), "警告", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace vorel
