#pragma once
#include <cerrno>
#include <cstdint>
#include <string>

// The test seam under the file service: every system call the file service makes passes
// through here, so a test can make a chosen call fail without a real full disk or a missing
// permission. Nothing is injected unless a test installs a rule.
namespace vorel::fault {

enum class Op { Open, Read, Write, Seek, Close, Stat, Chmod, SetTimes };

struct Rule {
    Op op;
    int nth = 1;                 // the nth matching call after Install fails (1: the next one)
    int error = EIO;             // errno the failing call reports
    std::string pathContains;    // only calls on a path containing this (empty: any path);
                                 // for fd calls, the path the file was opened with
    bool shortRead = false;      // Read: deliver half the bytes asked for, and the file then ends
                                 // there for this descriptor (as if it had shrunk)
    std::uint64_t fakeSize = 0;  // Stat: succeed but report this size instead of failing
    bool sticky = false;         // keep failing every matching call from the nth on
    std::uint32_t delayMicroseconds = 0;  // instead of failing, the call waits this long and
                                          // then runs as usual (a slow disk)
};

void Install(const Rule& rule);
void Clear();
// How many calls of op the file service made since the last Clear (injected ones included).
int CallCount(Op op);

// Clears every rule and count when it goes out of scope.
class Scope {
public:
    Scope() { Clear(); }
    ~Scope() { Clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace vorel::fault
