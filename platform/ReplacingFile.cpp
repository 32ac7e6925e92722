#include "platform/ReplacingFile.h"

#include <cerrno>
#include <chrono>
#include <random>

#include "platform/Runtime.h"

namespace vorel {

std::string TemporaryNameBeside(const std::string& target) {
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];

    std::string drive, dir, fname, ext;
    crt::_splitpath(target, &drive, &dir, &fname, &ext);
    dir.insert(0, drive);
    std::string name = dir + "." + fname + ext + suffix;
    if (!crt::PathFits(name)) name = dir + ".vorel" + suffix;
    return name;
}

ReplacingFile::ReplacingFile(std::string target, std::uint32_t permissions)
    : m_target(std::move(target)) {
    for (int attempt = 0;; ++attempt) {
        m_temporary = TemporaryNameBeside(m_target);
        try {
            m_file.CreateNew(m_temporary, permissions);
            return;
        } catch (const CFileException& failure) {
            if (failure.m_lOsError != EEXIST || attempt == 100) {
                m_temporary.clear();
                throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
            }
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (m_committed || m_temporary.empty()) return;
    m_file.Abort();
    try {
        CFile::Remove(m_temporary);
    } catch (const CFileException&) {
        // Nothing more can be done for a name that cannot be removed.
    }
}

void ReplacingFile::Fail(const CFileException& failure) {
    throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
}

void ReplacingFile::Write(const void* buffer, std::uint32_t count) {
    try {
        m_file.Write(buffer, count);
        m_written += count;
    } catch (const CFileException& failure) {
        Fail(failure);
    }
}

void ReplacingFile::StartWriteBack() noexcept {
    m_file.StartWriteBack(m_writtenBack, m_written - m_writtenBack);
    m_writtenBack = m_written;
}

void ReplacingFile::SetReadOnly() {
    CFileStatus status;  // no times: only the attribute is given
    status.m_attribute = CFile::readOnly;
    try {
        m_file.SetStatus(status);
    } catch (const CFileException& failure) {
        Fail(failure);
    }
}

void ReplacingFile::Commit() {
    try {
        m_file.Flush();
        m_file.Close();
        CFile::Rename(m_temporary, m_target);
    } catch (const CFileException& failure) {
        Fail(failure);
    }
    m_committed = true;
}

}  // namespace vorel
