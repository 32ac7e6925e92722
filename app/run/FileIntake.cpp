#include "app/run/FileIntake.h"

#include "platform/File.h"
#include "split/Messages.h"
#include "split/SplitJob.h"

namespace vorel::run {

int ListFiles(SplitJob& job, const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        // An item whose status cannot be read counts as not a file, like a directory. The split
        // reads each source's status again when it comes to it.
        CFileStatus status;
        if (CFile::GetStatus(path, status) && (status.m_attribute & CFile::directory) == 0)
            files.push_back(path);
    }
    const int leftOut = job.SetFileList(files);
    if (leftOut != 0) messages::Warn(job.Messages(), messages::TooManyFiles(kMaxListedFiles, leftOut));
    return static_cast<int>(files.size()) - leftOut;
}

}  // namespace vorel::run
