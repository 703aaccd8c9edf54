// Disk writes and memory on command, for live tests.
// Usage: io_writer FILE
// For every "w" read from its standard input it appends 256 KiB to FILE (created anew) and takes and touches
// 1 MiB more memory, then answers "k" on its standard output. It answers "k" once as well when it is ready.
// Between commands it waits without running. It ends at the end of its input.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int file = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return 1;
    static char block[256 * 1024];
    std::memset(block, 'x', sizeof block);
    if (::write(1, "k", 1) != 1) return 1;
    char command = 0;
    while (::read(0, &command, 1) == 1) {
        if (command != 'w') continue;
        if (::write(file, block, sizeof block) != static_cast<ssize_t>(sizeof block)) return 1;
        void* more = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (more == MAP_FAILED) return 1;
        std::memset(more, 1, 1 << 20);
        if (::write(1, "k", 1) != 1) return 1;
    }
    return 0;
}
