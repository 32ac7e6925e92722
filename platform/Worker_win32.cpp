#include "platform/Worker.h"

namespace vorel::detail {

// The Win32 services call the system directly: a refused start is tested on POSIX only.
int RefusedThreadStart() { return 0; }

}  // namespace vorel::detail
