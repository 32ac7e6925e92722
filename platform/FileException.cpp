// The file failure as the user and the log see it: the cause's name and the reason, in the
// language the program speaks.
// The names of the system's error numbers come from the *_posix (or *_win32) side.
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/File.h"
#include "platform/Language.h"

namespace vorel {
namespace {

using language::N_;
using language::Tr;

// Turns a failed file operation into an exception and then into text. A caller hands an errno
// value to ThrowOsError, which derives the cause from it and throws. The constructor builds the
// untranslated line for what(), while DescribeFileFailure and FileFailureReason build the
// translated message later from the cause, error number and file name kept in the exception.
const char* CauseName(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::none: return "none";
        case CFileException::genericException: return "generic";
        case CFileException::fileNotFound: return "file not found";
        case CFileException::badPath: return "bad path";
        case CFileException::tooManyOpenFiles: return "too many open files";
        case CFileException::accessDenied: return "access denied";
        case CFileException::invalidFile: return "invalid file";
        case CFileException::removeCurrentDir: return "cannot remove current directory";
        case CFileException::directoryFull: return "directory full";
        case CFileException::badSeek: return "bad seek";
        case CFileException::hardIO: return "hardware I/O error";
        case CFileException::sharingViolation: return "sharing violation";
        case CFileException::lockViolation: return "lock violation";
        case CFileException::diskFull: return "disk full";
        case CFileException::endOfFile: return "end of file";
    }
    // Reached only by a value that matches no enumerator; with no default label, a compiler that
    // checks switches can point out a cause added later.
    return "unknown";
}

const char* Reason(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::fileNotFound: return Tr(N_("ファイルが見つかりません。"));
        case CFileException::badPath: return Tr(N_("パスが正しくないか、長すぎます。"));
        case CFileException::tooManyOpenFiles: return Tr(N_("開いているファイルが多すぎます。"));
        case CFileException::accessDenied: return Tr(N_("アクセスが拒否されました。読み書きの権限がありません。"));
        case CFileException::invalidFile: return Tr(N_("ファイルを開けませんでした。"));
        case CFileException::removeCurrentDir: return Tr(N_("現在のディレクトリは削除できません。"));
        case CFileException::directoryFull: return Tr(N_("ディレクトリにこれ以上ファイルを作れません。"));
        case CFileException::badSeek: return Tr(N_("ファイル内の位置を移動できませんでした。"));
        case CFileException::hardIO: return Tr(N_("ディスクの読み書きでエラーが発生しました。"));
        case CFileException::sharingViolation: return Tr(N_("ファイルは他のプログラムが使用中です。"));
        case CFileException::lockViolation: return Tr(N_("ファイルはロックされています。"));
        case CFileException::diskFull: return Tr(N_("ディスクの空き容量が足りません。"));
        case CFileException::endOfFile:
            return Tr(N_("読み込み中にファイルの大きさが変わりました。分割を始めた後でファイルが変更された可能性があります。"));
        case CFileException::none:
        // These two leave the switch for the general sentence below, as does a value outside the
        // enumeration.
        case CFileException::genericException: break;
    }
    return Tr(N_("ファイルの操作中にエラーが発生しました。"));
}

}  // namespace

CFileException::CFileException(Cause cause, int osError, std::string fileName)
    : std::system_error(osError, std::generic_category()),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)) {
    // The parameter has been moved from by now, so the text must come from the member. ENOENT on
    // a.bin gives "a.bin: file not found (...)", with the system's own text in the brackets.
    m_what = m_strFileName + ": " + CauseName(m_cause);
    if (m_lOsError != 0) m_what += " (" + OsErrorText(m_lOsError) + ")";
}

// The pointer stays valid only while this exception lives and m_what is unchanged.
const char* CFileException::what() const noexcept { return m_what.c_str(); }

std::string CFileException::OsErrorText(int osError) { return std::strerror(osError); }

std::string FileFailureReason(const CFileException& failure) {
    std::string text = Reason(failure.m_cause);
    // Zero means that no system error is behind the failure, so no name is added. Otherwise the
    // errno name follows the sentence, as in " (ENOENT)".
    if (failure.m_lOsError != 0) text += " (" + CFileException::OsErrorName(failure.m_lOsError) + ")";
    return text;
}

std::string DescribeFileFailure(const CFileException& failure) {
    std::string text = failure.m_strFileName + "\r\n" + FileFailureReason(failure);
    // The constructor leaves m_strCleanUp alone, so this shows whatever it holds at the time of
    // the call, set off by a blank line; what() does not carry it.
    if (!failure.m_strCleanUp.empty()) text += "\r\n\r\n" + failure.m_strCleanUp;
    return text;
}

// Both backends report errno values (the Win32 one converts its errors first), so the
// cause of a failure is found the same way everywhere.
CFileException::Cause CFileException::CauseFromErrno(int osError) {
    // No errno leads to removeCurrentDir, directoryFull, lockViolation or endOfFile: code that
    // means one of these has to construct the exception with that cause itself.
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return accessDenied;
        case EBADF: return invalidFile;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case ENOSPC:
#ifdef EDQUOT  // not every C library has the quota error
        case EDQUOT:
#endif
        // A file too large for its file system or limit is thus reported with the disk-full
        // sentence; the errno name in brackets tells the two apart.
        case EFBIG: return diskFull;
        case EIO: return hardIO;
        case ESPIPE:
        case EOVERFLOW: return badSeek;
        // EINVAL ends up here, which is why CFile::Seek picks badSeek for it before asking this
        // function.
        default: return genericException;
    }
}

// Never returns: CFile::TryLock and CFile::Remove end in this call without a return value of their
// own.
void CFileException::ThrowOsError(int osError, const std::string& fileName) {
    throw CFileException(CauseFromErrno(osError), osError, fileName);
}

}  // namespace vorel
