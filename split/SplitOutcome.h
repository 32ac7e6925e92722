#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace vorel {

// What became of one source of a split run.
enum class SplitResult {
    split,     // its pieces, checksum file and script are written (and on the disk where synced)
    refused,   // not split, for a reason the user was told; nothing of it was written
    declined,  // the user said No to replacing what has its outputs' names
    failed,    // a file failure ended the run in this source; what it made is gone
    stopped,   // a stop ended the run in this source, or between two (source empty)
};

struct SplitOutcome {
    std::string source;  // its full path
    SplitResult result = SplitResult::split;
    // failed: the exception that ended the run (a CFileException, naming the file, with its
    // clean-up text); stopped: the SplitStopped, which tells what went with the stop.
    std::exception_ptr end;
    // split: an output it writes could not be written (its checksum file's name is longer than
    // the system holds); the user was told, and the run's status says it.
    bool outputMissing = false;
};

// A run lists one outcome for each source it reached, in order; a failed or stopped outcome is
// the last. The front ends take their exit status and their last report from it.
using SplitOutcomes = std::vector<SplitOutcome>;

// The outcome that ended the run early (failed or stopped), or null when the run reached the end
// of its list.
inline const SplitOutcome* RunEnd(const SplitOutcomes& outcomes) {
    if (outcomes.empty()) return nullptr;
    const SplitOutcome& last = outcomes.back();
    return last.result == SplitResult::failed || last.result == SplitResult::stopped ? &last : nullptr;
}

// Throws again the exception that ended the run early, where one did; else returns outcomes.
inline SplitOutcomes RethrowRunEnd(SplitOutcomes outcomes) {
    if (const SplitOutcome* end = RunEnd(outcomes)) std::rethrow_exception(end->end);
    return outcomes;
}
inline SplitOutcome RethrowRunEnd(SplitOutcome outcome) {
    if (outcome.end) std::rethrow_exception(outcome.end);
    return outcome;
}

}  // namespace vorel
