#pragma once
#include <string>
#include <string_view>

#include "platform/MessageService.h"

namespace vorel {

// The start of the recovery files' names of the set that the bare name (a piece, the script, the
// checksum file or .crc, or a recovery file) belongs to: the name without its piece number or
// extension (NAME.c03, NAME.bat, NAME.EXT.001, NAME.vol00+08.par2 give NAME, NAME.EXT). Pure.
std::string RecoveryStemOf(std::string_view name);

// Before a join or a check of the set that path (absolute) belongs to: where PAR2 recovery files
// beside it describe its pieces and one is damaged or missing, rebuilds it from them (checked
// against the recovery files' MD5 and its line in STEM.sha256, then put in place) and tells the
// user which were rebuilt. Returns false when the join must not go on: there are too few recovery
// blocks (the user has been told how many more are needed; nothing was written). Throws
// CFileException on a failed read or write.
bool RepairBeforeJoin(const std::string& path, MessageService& messages);

}  // namespace vorel
