// The start of both programs: a standard stream they were started without is the null device,
// never the next file they open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Runtime.h"

namespace vorel {
namespace {

// In a child with some of the standard streams closed (the bits: input, output, error):
// afterwards each is the null device, and a file opened then gets a number above them.
TEST(OpenClosedStandardStreams, EachClosedOneIsTheNullDeviceAndNoFileTakesItsPlace) {
    for (const int closed : {0b001, 0b011, 0b111, 0b100, 0b101}) {
        SCOPED_TRACE(closed);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int fd = 0; fd <= 2; ++fd)
                if ((closed & (0b100 >> fd)) != 0) ::close(fd);
            crt::OpenClosedStandardStreams();
            struct stat null {}, each {};
            int status = ::stat("/dev/null", &null) == 0 ? 0 : 10;
            for (int fd = 0; fd <= 2; ++fd)
                if (::fstat(fd, &each) != 0 || ((closed & (0b100 >> fd)) != 0 && each.st_rdev != null.st_rdev))
                    status = 20 + fd;
            if (::open("/dev/zero", O_RDONLY) <= 2) status = 30;
            ::_exit(status);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace vorel
