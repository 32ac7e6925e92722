#pragma once

namespace vorel {

// What became of a join. Every outcome but verified, unverified and setKept leaves nothing under
// the restored file's name (a stream keeps what it had already sent).
enum class JoinOutcome {
    verified,    // joined, and every byte checked against NAME.sha256 or NAME.crc
    unverified,  // joined; the set has nothing to check against
    refused,     // a check failed; the user has been told which; nothing was kept
    declined,    // the restored file exists and the user said no
    stopped,     // progress asked to stop before the rename; nothing was kept
    // Joined and checked, but a file of the set that was to be removed had changed since its
    // check and was kept; the user has been told which.
    setKept,
};

// What a check of a set found.
enum class CheckOutcome {
    good,            // every piece matches NAME.sha256 or NAME.crc
    bad,             // a piece or the whole does not match; the user has been told which
    nothingToCheck,  // the set is complete but has no checksum file
    refused,         // the set cannot be joined (the plan's refusal was shown)
    stopped,         // progress asked to stop
};

}  // namespace vorel
