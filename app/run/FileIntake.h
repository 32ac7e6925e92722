#pragma once
#include <string>
#include <vector>

namespace vorel {
class SplitJob;
}

namespace vorel::run {

// Lists paths for the next split as a drop does: directories and items whose status cannot be
// read are skipped, at most kMaxListedFiles are kept and the user is warned of the rest (through
// the job's message service). The list replaces the job's last one. Returns how many were listed:
// the window shows its Go button when that is not 0.
int ListFiles(SplitJob& job, const std::vector<std::string>& paths);

}  // namespace vorel::run
