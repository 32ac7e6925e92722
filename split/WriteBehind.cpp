/*
 * Paces a copy against the disk with three offsets that, while waiting works, keep m_settled <=
 * m_started <= m_written. Wrote advances them a window at a time, and Settle or StartRest deals
 * with the tail. After a failed wait in Wrote, m_settled just follows m_written.
 */
#include "split/WriteBehind.h"

namespace vorel {

WriteBehind::WriteBehind(CFile& file, Durability durability, std::uint64_t from)
    : m_file(file), m_synced(durability == Durability::synced), m_written(from), m_started(from),
      m_settled(from) {}

void WriteBehind::Wrote(std::uint64_t end) {
    m_written = end;
    if (!m_synced || !m_waits) {
        m_settled = m_written;
        return;
    }
    if (m_written - m_started < kWriteBehindWindow) return;
    m_file.StartWriteBack(m_started, m_written - m_started);
    // The window before the one just started: the copy goes on while the disk writes this one.
    if (m_started > m_settled && !m_file.WaitWriteBack(m_settled, m_started - m_settled)) {
        m_waits = false;
        m_settled = m_written;
    } else {
        // From 0 with 8 MiB windows: at 8 nothing is waited for and this stays 0; at 16 it becomes
        // 8.
        m_settled = m_started;
    }
    m_started = m_written;
}

void WriteBehind::Settle() {
    if (!m_synced || !m_waits || m_written == m_settled) return;
    if (m_written > m_started) m_file.StartWriteBack(m_started, m_written - m_started);
    m_started = m_written;
    if (m_file.WaitWriteBack(m_settled, m_written - m_settled)) m_settled = m_written;
}

void WriteBehind::StartRest() noexcept {
    if (!m_synced || !m_waits || m_written <= m_started) return;
    m_file.StartWriteBack(m_started, m_written - m_started);
    m_started = m_written;
}

}  // namespace vorel
