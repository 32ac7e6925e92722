#include "cli/Terminal.h"

#include <cstdlib>
#include <algorithm>
#include <array>
#include <istream>
#include <ostream>
#include <streambuf>
#include <type_traits>

#include "platform/File.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Text.h"

#include <windows.h>
#include <shellapi.h>

namespace vorel::cli {
namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// How many bytes at the start of text form whole UTF-8 characters: a character cut by the end
// of the buffer waits for its other bytes.
std::size_t WholeCharacters(const char* text, std::size_t size) {
    std::size_t start = size;
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[start - 1]);
        if ((byte & 0xC0) != 0x80) {  // a lead byte or a single one
            const std::size_t need = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return start - 1 + need <= size ? size : start - 1;
        }
        --start;
    }
    return size;
}

// Output to a standard handle: a console is written in UTF-16 with WriteConsoleW, anything
// else (a file, a pipe) gets the bytes as they are.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(DWORD which) : m_handle(::GetStdHandle(which)), m_console(IsConsole(m_handle)) {
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }

protected:
    int_type overflow(int_type c) override {
        if (!Drain(false)) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Drain(true) ? 0 : -1; }

private:
    // Writes what is buffered; a partial character stays for the next call unless all is asked.
    bool Drain(bool all) {
        const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t ready = m_console && !all ? WholeCharacters(pbase(), used) : used;
        const bool ok = Write(pbase(), ready);
        const std::size_t rest = used - ready;
        for (std::size_t i = 0; i < rest; ++i) m_buffer[i] = pbase()[ready + i];
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        pbump(static_cast<int>(rest));
        return ok;
    }

    bool Write(const char* bytes, std::size_t size) {
        if (size == 0) return true;
        if (m_handle == INVALID_HANDLE_VALUE || m_handle == nullptr) return false;
        if (m_console) {
            const std::wstring wide = win32::Widen({bytes, size}).value_or(L"\uFFFD");
            std::size_t done = 0;
            while (done < wide.size()) {
                DWORD written = 0;
                if (!::WriteConsoleW(m_handle, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                                     &written, nullptr) || written == 0)
                    return false;
                done += written;
            }
            return true;
        }
        std::size_t done = 0;
        while (done < size) {
            DWORD written = 0;
            if (!::WriteFile(m_handle, bytes + done, static_cast<DWORD>(size - done), &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }

    HANDLE m_handle;
    bool m_console;
    std::array<char, 4096> m_buffer;
};

// Input from standard input: a console is read in UTF-16 with ReadConsoleW, anything else as bytes.
class InputBuffer : public std::streambuf {
public:
    InputBuffer() : m_handle(::GetStdHandle(STD_INPUT_HANDLE)), m_console(IsConsole(m_handle)) {
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (m_handle == INVALID_HANDLE_VALUE || m_handle == nullptr) return traits_type::eof();
        if (m_console) {
            std::array<wchar_t, 512> wide;
            DWORD got = 0;
            if (!::ReadConsoleW(m_handle, wide.data(), static_cast<DWORD>(wide.size()), &got, nullptr) || got == 0)
                return traits_type::eof();
            m_text = win32::Narrow({wide.data(), got});
            if (m_text.empty()) return traits_type::eof();
            setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        } else {
            DWORD got = 0;
            if (!::ReadFile(m_handle, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &got, nullptr) || got == 0)
                return traits_type::eof();
            setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + got);
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE m_handle;
    bool m_console;
    std::array<char, 4096> m_bytes;
    std::string m_text;
};

// A stream over its buffer that hands out what is left when the program ends.
template <typename Buffer, typename Stream>
struct StandardStream {
    template <typename... Args>
    explicit StandardStream(Args... args) : buffer(args...), stream(&buffer) {}
    ~StandardStream() {
        if constexpr (std::is_base_of_v<std::ostream, Stream>) stream.flush();
    }
    Buffer buffer;
    Stream stream;
};

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }

bool StandardOutputIsTerminal() { return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

bool StandardErrorIsTerminal() { return IsConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

int StandardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

std::vector<std::string> CommandLineArguments(int, char**) {
    // The arguments as the system keeps them, in UTF-16: argv holds them in the ANSI code page,
    // which loses every character outside it.
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) return result;
    for (int i = 1; i < count; ++i) result.push_back(win32::Narrow(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::ostream& StandardOutput() {
    static StandardStream<OutputBuffer, std::ostream> out(STD_OUTPUT_HANDLE);
    return out.stream;
}

std::ostream& StandardError() {
    static StandardStream<OutputBuffer, std::ostream> err(STD_ERROR_HANDLE);
    return err.stream;
}

std::istream& StandardInput() {
    static StandardStream<InputBuffer, std::istream> in;
    return in.stream;
}

// A pipe's reader that has gone is only told by the next write, whose failure is reported.
bool StandardOutputIsAClosedPipe() { return false; }

void EndAsOnAClosedPipe() { std::_Exit(2); }

void WriteStandardOutputBytes(const void* bytes, std::size_t count) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!::WriteFile(out, next, want, &put, nullptr) || put == 0)
            CFileException::ThrowOsError(win32::ErrnoFromError(::GetLastError()), language::Tr(kStandardOutputLabel));
        next += put;
        count -= put;
    }
}

std::optional<std::uint32_t> ReadStandardInputBytes(void* bytes, std::uint32_t count) {
    DWORD got = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), bytes, count, &got, nullptr)) return got;
    const DWORD error = ::GetLastError();
    // The writer closed its end of the pipe: the data is complete.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    CFileException::ThrowOsError(win32::ErrnoFromError(error), language::Tr(kStandardInputLabel));
}

}  // namespace vorel::cli
