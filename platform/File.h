#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>


namespace vorel {

// A failed file operation: what went wrong, the OS error number, and the file it concerned.
// Both backends report errno values (the Win32 one converts its errors first), so code() is
// that value in std::generic_category() everywhere, and a handler for std::system_error
// catches this too.
class CFileException : public std::system_error {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, int osError, std::string fileName);

    // Maps an errno value to its cause.
    static Cause CauseFromErrno(int osError);
    // Throws the exception for errno value osError on fileName.
    [[noreturn]] static void ThrowOsError(int osError, const std::string& fileName);
    // The system's name of osError ("ENOSPC"), or its number where it has none.
    static std::string OsErrorName(int osError);
    // The system's description of osError, in English.
    static std::string OsErrorText(int osError);

    // The file the failure concerns, as it was named.
    const std::string& Path() const noexcept { return m_strFileName; }
    // "NAME: cause (system text)", the system text left out when there is no error number.
    const char* what() const noexcept override;

    Cause m_cause;
    // The errno value, 0 where the failure has none (a source that shrank); code() holds it too,
    // so it is set once, by the constructor.
    const int m_lOsError;
    std::string m_strFileName;
    // What was done about the failure before it reached the user (system text), shown after
    // the reason; empty when nothing was.
    std::string m_strCleanUp;

private:
    std::string m_what;
};

// What the user is told about a failure, in Japanese: the file's name and the reason, lines
// separated by CR LF. The window and the CLI both show this text.
std::string DescribeFileFailure(const CFileException& failure);
// The reason alone, as that report gives it: "ディスクの空き容量が足りません。 (ENOSPC)".
std::string FileFailureReason(const CFileException& failure);
// The caption of that report.
inline constexpr const char* kFileFailureCaption = "Vorel";

// A point in time as the file system keeps it; known is false where the system gives none.
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    bool known = false;

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// A file's status by name: three time stamps, size, attribute byte, full name.
struct CFileStatus {
    FileTime m_ctime;  // creation (read where the file system records it; set on Windows only)
    FileTime m_mtime;  // last write
    FileTime m_atime;  // last access
    std::uint64_t m_size = 0;
    std::uint8_t m_attribute = 0;  // CFile::Attribute bits
    std::string m_szFullName;      // absolute path
};

// What a file is to the system: enough to tell two names of one file from two files, to see that
// a file changed, and to know what kind of thing a name is.
struct FileIdentity {
    enum Kind { regular, directory, symbolicLink, other };  // other: a FIFO, device or socket
    Kind kind = other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t permissions = 0;  // the permission bits, 0777 and the special bits above them
    std::uint32_t owner = 0;
    std::uint64_t size = 0;
    FileTime modified;  // last write
    FileTime changed;   // last change of the data or the status
    // Made up by the system as it is read (/proc, /sys): its size and content hold for no copy.
    // Known for an open file only.
    bool generated = false;

    bool SameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Whether what a run writes must be on the disk before the run says it is done, or may wait in
// memory until the system writes it on its own (scratch work, where a power cut may lose it).
enum class Durability { synced, leftToSystem };

// A binary file, closed explicitly or by its destructor. Every failing operation throws
// CFileException naming the file, Open included.
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
    };
    // Binary, create when missing but never truncate, shared, read access.
    static constexpr unsigned kReadMode = 0xB040;
    // Binary, create or truncate, shared, write access.
    static constexpr unsigned kWriteMode = 0x9041;
    // Binary, shared, read access, never created: for sources, which must exist.
    static constexpr unsigned kReadExistingMode = typeBinary | shareDenyNone | modeRead;

    enum Attribute : std::uint8_t {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        directory = 0x10,
        archive = 0x20,
    };

    enum SeekPosition { begin, current, end };

    CFile() = default;
    ~CFile();  // closes, ignoring errors
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens path with OpenFlags bits; throws when it cannot, and the object stays closed. An open
    // object is closed first.
    void Open(const std::string& path, unsigned openFlags);
    // Opens an existing path for reading without waiting: a FIFO or a device opens at once, so
    // that Identity can tell what it is before anything is read. Creates nothing; throws.
    void OpenToRead(const std::string& path);
    // Creates path as a new file, open for writing, with the given permission bits (the umask
    // still applies). Never follows a symbolic link and never opens what exists: throws
    // (EEXIST) when the name is taken, by anything.
    void CreateNew(const std::string& path, std::uint32_t permissions);
    // Creates a new file named prefix followed by six letters and digits that no name in its
    // folder has, open for writing, as CreateNew does, and returns its name. Throws naming the
    // prefix.
    std::string CreateUnique(const std::string& prefix, std::uint32_t permissions);
    // What the open file is (its status, not its name's). Throws.
    FileIdentity Identity() const;
    // Takes the exclusive lock every split takes on its source (advisory, released by Close);
    // false at once when another open file holds it, true where the file system has no locks.
    // Throws on any other failure.
    bool TryLock();
    // Makes the data written so far durable, with the file's status (fsync). Throws.
    void Flush();
    // Makes the data written so far durable, and of the status only what reading it back needs,
    // such as its length (fdatasync): for a file whose times do not matter. Throws.
    void SyncData();
    // Starts writing count bytes from offset to the disk without waiting, so that a later Flush
    // has less to wait for. A hint: where the system has no such call, or it fails, nothing happens.
    void StartWriteBack(std::uint64_t offset, std::uint64_t count) noexcept;
    // Writes count bytes from offset to the disk and waits until they are there (what was
    // started for them already included). True once they are; false where the system cannot
    // wait for a part of a file (nothing was waited for: SyncData still makes it durable).
    // Throws when the bytes could not be written.
    bool WaitWriteBack(std::uint64_t offset, std::uint64_t count);
    // Gives the open file the status's read-only bit and its access and write times, as the
    // static SetStatus does by name, but through the file itself: no name is looked up. Throws.
    void SetStatus(const CFileStatus& status);
    // Length in bytes (the full 64-bit size; callers decide what they accept).
    std::uint64_t GetLength() const;
    // Moves the file position; returns the new position from the beginning.
    std::uint64_t Seek(std::int64_t offset, SeekPosition from);
    std::uint64_t SeekToEnd();
    // Reads up to count bytes; fewer only at the end of the file. Throws on an error.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    // Reads up to count bytes at offset; fewer only at the end of the file. Several threads may
    // read one open file this way at once. The file position is left alone on POSIX but not on
    // Windows: a file shared between threads is read this way only. Throws on an error.
    std::uint32_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const;
    // Writes all count bytes or throws (a full disk is diskFull).
    void Write(const void* buffer, std::uint32_t count);
    // Copies up to count bytes of this file, from offset on, to target at its file position
    // (advanced by the copy), inside the system: no byte passes through the program, and a file
    // system that shares extents between files shares them. Returns the bytes copied, which
    // may be fewer than asked for and are 0 only at the end of this file; nullopt when the
    // system cannot copy between these two files (nothing was copied: the caller copies through
    // a buffer instead). Throws on any other failure, naming target when it ran out of room.
    std::optional<std::uint64_t> CopyRangeTo(CFile& target, std::uint64_t offset,
                                             std::uint64_t count);
    // Closes; throws when the system reports that the data could not be kept.
    void Close();
    // Closes and ignores any error; for cleanup on a failure path.
    void Abort() noexcept;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

    // True and status filled when path exists; false (status untouched) otherwise.
    static bool GetStatus(const std::string& path, CFileStatus& status);
    // Gives the file status's attribute byte (read-only bit; on Windows hidden, system and archive
    // too) and its last access and last write times, and on Windows its creation time; size and
    // name are not applied. Throws on failure.
    static void SetStatus(const std::string& path, const CFileStatus& status);
    // Sets or clears the read-only bit of path, as SetStatus does, and nothing else. A path that
    // cannot be looked up (a missing one) is left alone; throws when the bit cannot be changed.
    static void SetReadOnly(const std::string& path, bool readOnly);

    enum class Links { follow, dontFollow };
    // True and identity filled when path exists (with dontFollow: when the name exists, a
    // dangling link too); false otherwise.
    static bool GetIdentity(const std::string& path, FileIdentity& identity, Links links);
    // Removes the name path: a link goes, never what it points at. False when there was no such
    // name; throws on any other failure.
    static bool Remove(const std::string& path);
    // Moves the file named from to the name to in one step, replacing what to named (a link
    // itself, never its target). Throws naming to. On Windows the move is on the disk when
    // it returns; on POSIX only once SyncFolder has synced the folder.
    static void Rename(const std::string& from, const std::string& to);
    // Makes the names in the folder dir durable: files created, removed and renamed there are
    // found after a power cut as they are now (fsync of the folder). Nothing to do where the
    // system keeps names itself (Windows, whose renames are written through) or the file system
    // cannot sync a folder. Throws naming dir.
    static void SyncFolder(const std::string& dir);
    // SyncFolder of the folder that holds path ("." for a bare name).
    static void SyncFolderOf(const std::string& path);
    // Throws the failure an overwrite of path in place would meet, so that replacing a file as a
    // name allows no more than writing into it did: someone else's read-only file (EPERM), a
    // file this user may not write (EACCES). A missing name or a link passes.
    static void CheckMayReplace(const std::string& path);
    // The path that path's links lead to, absolute and without links; empty when it leads
    // nowhere (a dangling link, a missing component).
    static std::string ResolveLinks(const std::string& path);
    // Whether every symbolic link on the way from path to what it names is one no other user
    // can have made or put in place: the user's own, in a folder others may not write to, or a
    // sticky one (where only a name's owner may replace it). True where path is no link, and on
    // Windows, whose links are not checked.
    static bool LinksAreTheUsersOwn(const std::string& path);
    // Whether what identity describes belongs to another user than the program's (never on
    // Windows, where no owner is read).
    static bool OwnedByAnotherUser(const FileIdentity& identity);
    // Whether dir is a folder the system makes up rather than stores (the device folder, /proc,
    // /sys): nothing is ever written there. False where dir cannot be opened.
    static bool IsSystemFolder(const std::string& dir);

private:
    [[noreturn]] void ThrowNotOpen() const;

    std::intptr_t m_fd = -1;  // the descriptor on POSIX, the handle on Windows; -1 when closed
    std::string m_path;
};

// Makes everything written on one file system durable in one wait for the disk, where the system
// can (Linux's syncfs), in place of one sync per file and folder. It also writes what other
// programs left for the system to write there, so it is for many small files at once, where the
// waits of their own syncs would cost more than that.
class FileSystemSync {
public:
    // For the file system that holds the folder dir. Writes to it that fail from now on make
    // Sync fail, even where the system wrote them back on its own before. Throws nothing: where
    // dir cannot be opened, or the system has no such sync that reaches the disk (FUSE, FAT),
    // Sync never succeeds.
    explicit FileSystemSync(const std::string& dir) noexcept;
    ~FileSystemSync();
    FileSystemSync(const FileSystemSync&) = delete;
    FileSystemSync& operator=(const FileSystemSync&) = delete;

    // True once everything written on the file system is on the disk, the names of its files
    // included, and no write to it failed since the construction or the last Sync that
    // succeeded. False where it was not done or a write failed (Windows has no such sync): the
    // caller syncs its own files one at a time, which tells which of them failed.
    bool Sync() noexcept;

private:
    std::intptr_t m_fd = -1;
};

}  // namespace vorel
