// The programs' choice of system calls: the plain ones. Kept out of the engine so that the
// tests can link their stand-in in its place.
#include "platform/posix/SysCalls.h"

namespace vorel::sys {

const SysCalls& Calls() { return kPosixCalls; }

}  // namespace vorel::sys
