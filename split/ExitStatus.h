#pragma once
// The exit statuses of a split or a join from the command line, the same for vorel-cli and for
// `vorel FILE...` / `vorel --join`, and of a check. One differs: a join that the window's
// progress box stopped ends kExitJoinFailed (nothing joined), as no signal stopped it.
#include <cstddef>

#include "split/JoinOutcome.h"
#include "split/SplitOutcome.h"

namespace vorel {

inline constexpr int kExitSplit = 0;      // every file was split
inline constexpr int kExitSkipped = 1;    // at least one was refused, declined or skipped
inline constexpr int kExitFailure = 2;    // a file failure ended the run
inline constexpr int kExitUsage = 64;     // the command line could not be run
inline constexpr int kExitStopped = 130;  // a stop ended the run (128 + SIGINT, unless told else)

inline constexpr int kExitJoinedVerified = 0;    // joined, and checked against the checksum file
// Joined; the set had nothing to check against (a note says so): the file is there, as cat
// or an archiver that restored it would say.
inline constexpr int kExitJoinedUnverified = 0;
// Nothing joined (a check failed, no, or a file failure), or a file of the set that was to be
// removed was kept.
inline constexpr int kExitJoinFailed = 2;

inline constexpr int kExitCheckGood = 0;     // every piece matches the checksum file
inline constexpr int kExitCheckNothing = 1;  // the set is complete, but has no checksum file
inline constexpr int kExitCheckBad = 2;      // a piece is damaged or missing, or could not be read

// The status of a run over named files (outcomes for those it reached): 128 + stopSignal when a
// signal stopped it, kExitStopped for another stop, kExitFailure for a failure, kExitSplit when
// every one of them was split with every output, else kExitSkipped.
inline int SplitExitStatus(const SplitOutcomes& outcomes, std::size_t named, int stopSignal) {
    if (stopSignal != 0) return 128 + stopSignal;
    std::size_t split = 0;
    for (const SplitOutcome& outcome : outcomes) {
        if (outcome.result == SplitResult::stopped) return kExitStopped;
        if (outcome.result == SplitResult::failed) return kExitFailure;
        if (outcome.result == SplitResult::split && !outcome.outputMissing) ++split;
    }
    return split == named ? kExitSplit : kExitSkipped;
}

// The status of a join that returned outcome (one that threw a file failure ends kExitJoinFailed).
constexpr int JoinExitStatus(JoinOutcome outcome) {
    switch (outcome) {
    case JoinOutcome::verified:
        return kExitJoinedVerified;
    case JoinOutcome::unverified:
        return kExitJoinedUnverified;
    case JoinOutcome::stopped:
        return kExitStopped;
    case JoinOutcome::refused:
    case JoinOutcome::declined:
    case JoinOutcome::setKept:
        break;
    }
    return kExitJoinFailed;
}

// The status of a check that returned outcome (one that threw a file failure ends kExitCheckBad).
constexpr int CheckExitStatus(CheckOutcome outcome) {
    switch (outcome) {
    case CheckOutcome::good:
        return kExitCheckGood;
    case CheckOutcome::nothingToCheck:
        return kExitCheckNothing;
    case CheckOutcome::stopped:
        return kExitStopped;
    case CheckOutcome::bad:
    case CheckOutcome::refused:
        break;
    }
    return kExitCheckBad;
}

}  // namespace vorel
