#include "cli/SplitCommand.h"

#include "platform/File.h"
#include "platform/Runtime.h"
#include "split/SplitJob.h"

namespace vorel::cli {

std::string FullPath(const std::string& name, const std::string& dir) {
    if (name.empty() || name.front() == '/' || dir.empty()) return name;
    std::string_view rest = name;
    while (rest.size() > 2 && rest.substr(0, 2) == "./") {
        rest.remove_prefix(2);
        while (rest.size() > 1 && rest.front() == '/') rest.remove_prefix(1);
    }
    std::string full = dir;
    if (full.back() != '/') full += '/';
    full += rest;
    return full;
}

int RunSplitCommand(const CliOptions& options, TerminalMessages& messages,
                    SplitProgress* progress) {
    SplitJob job(messages);
    job.progress = progress;
    try {
        job.startDir = crt::_getcwd();
        if (options.divSize) {
            job.divSize = *options.divSize;
            if (options.save) job.SaveDivSize();
        } else {
            job.LoadDivSize();
        }

        // Listed as a drop lists them: directories are left out, the rest keep their order.
        int listed = 0;
        int skipped = 0;
        for (const std::string& name : options.files) {
            const std::string path = FullPath(name, job.startDir);
            CFileStatus status;
            const bool exists = CFile::GetStatus(path, status);
            if (exists && (status.m_attribute & CFile::directory)) {
                messages.Note("skipped directory: " + name);
                ++skipped;
                continue;
            }
            if (exists) job.fileStatus = status;
            job.fileList[static_cast<std::size_t>(listed++)] = path;
        }
        job.fileList[static_cast<std::size_t>(listed)].clear();

        job.SplitFileList();
        return skipped == 0 && messages.Completions() == listed ? kExitSplit : kExitSkipped;
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
        return kExitFailure;
    }
}

}  // namespace vorel::cli
