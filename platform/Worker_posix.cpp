/*
 * Puts the worker's thread-start question to the linked system-call table.
 */
#include "platform/Worker.h"
#include "platform/posix/SysCalls.h"

namespace vorel::detail {

int RefusedThreadStart() { return sys::ThreadStart(); }

}  // namespace vorel::detail
