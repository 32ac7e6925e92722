#include "platform/FileRemover.h"

#include "platform/File.h"

namespace vorel {

// Deleting a file frees its room here, and a file kept open would keep its name from the new
// one: nothing is left for a worker.
FileRemover::~FileRemover() = default;

bool FileRemover::Remove(const std::string& path) { return CFile::Remove(path); }

bool FileRemover::GiveBackNow() { return false; }

}  // namespace vorel
