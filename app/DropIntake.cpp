#include "app/DropIntake.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/SplitDlg.h"
#include "platform/File.h"
#include "split/Messages.h"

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

void CSplitDlg::OnDropFiles(const QMimeData& drop) { ListFiles(DroppedLocalPaths(drop)); }

int CSplitDlg::ListFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        // An item whose status cannot be read counts as not a file, like a directory. The split
        // reads each source's status again when it comes to it.
        CFileStatus status;
        if (CFile::GetStatus(path, status) && (status.m_attribute & CFile::directory) == 0)
            files.push_back(path);
    }
    const int leftOut = job.SetFileList(files);

    if (!files.empty()) ShowGoButton(true);
    if (leftOut != 0) messages::Warn(*this, messages::TooManyFiles(kMaxListedFiles, leftOut));
    return static_cast<int>(files.size()) - leftOut;
}

}  // namespace vorel
