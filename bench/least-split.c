/* The least a splitter of this format does: SOURCE cut into pieces of SIZE bytes, PREFIX00,
 * PREFIX01, ..., each copied inside the system with copy_file_range, and nothing else (no
 * checks, no script, no checksum), one piece after the other. bench/split-vs-coreutils times it as
 * the floor of a copy one piece at a time.
 *
 *   least-split SOURCE SIZE PREFIX
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 4) return 64;
    const int in = open(argv[1], O_RDONLY);
    const long long piece = atoll(argv[2]);
    struct stat info;
    if (in < 0 || piece <= 0 || fstat(in, &info) != 0) return 1;
    off_t offset = 0;
    for (int index = 0; offset < info.st_size; ++index) {
        char name[4096];
        snprintf(name, sizeof name, "%s%02d", argv[3], index);
        const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) return 1;
        long long left = info.st_size - offset < piece ? info.st_size - offset : piece;
        while (left > 0) {
            const ssize_t copied = copy_file_range(in, &offset, out, NULL, (size_t)left, 0);
            if (copied <= 0) return 1;
            left -= copied;
        }
        if (close(out) != 0) return 1;
    }
    return 0;
}
