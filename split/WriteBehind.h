#pragma once
#include <cstdint>

#include "platform/File.h"

namespace vorel {

// The most of one file's data a copy leaves waiting in memory while it goes on: writeback of
// each window is started once the copy has written it, and the copy waits for the window before
// it, so that no more than about two windows are unwritten at a time.
inline constexpr std::uint64_t kWriteBehindWindow = 8u << 20;

// Keeps a file that a copy is writing on its way to the disk, and counts what has reached it.
// With Durability::leftToSystem it only counts what was written.
class WriteBehind {
public:
    // For file, open for writing, whose first from bytes were written before (they count as
    // on the disk once Finish has synced the file).
    WriteBehind(CFile& file, Durability durability, std::uint64_t from = 0);

    // The copy has written the file up to end, counted from its start. Starts the writeback of
    // a full window, and waits for the one before it. Throws when data could not be written.
    void Wrote(std::uint64_t end);
    // The copy has ended: writes back what is left and waits for it, so that Settled() counts it
    // (where the system cannot wait for a part, the caller's sync must). Making the file's
    // length and place durable, a sync, is the caller's: a few files share one. Throws.
    void Settle();
    // The copy has ended and the file's sync comes later, with others': starts the writeback of
    // what is left without waiting for it.
    void StartRest() noexcept;
    // Bytes from the start that the copy wrote.
    std::uint64_t Written() const { return m_written; }
    // Bytes from the start that are on the disk (where the system cannot tell: that were written).
    std::uint64_t Settled() const { return m_settled; }

private:
    CFile& m_file;
    bool m_synced;
    bool m_waits = true;         // false once the system showed it cannot wait for a part
    std::uint64_t m_written;     // end of what the copy wrote
    std::uint64_t m_started;     // end of what writeback was started for
    std::uint64_t m_settled;     // end of what is on the disk
};

}  // namespace vorel
