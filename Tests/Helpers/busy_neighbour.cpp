// A busy program that holds many files, as a browser, an IDE or a database does: the neighbour that the
// benchmarks measure the app beside.
// Usage: busy_neighbour [FDS [SECONDS]]
// Opens FDS descriptors (default 5,000: files, pipes and socket pairs), prints its pid on a line of its own,
// then every second runs for about a millisecond and closes and opens a few of its sockets again, for SECONDS
// (default 3600) or until killed.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

volatile unsigned long sink = 0;

} // namespace

int main(int argc, char** argv) {
    const long wanted = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5000;
    const double duration = argc > 2 ? std::strtod(argv[2], nullptr) : 3600;
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(wanted) + 64) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted) + 64);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> sockets;
    long held = 0;
    for (int kind = 0; held < wanted; kind = (kind + 1) % 4) {
        int pair[2];
        if (kind == 0 || held + 2 > wanted) {
            int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            ++held;
        } else if (kind == 1) {
            if (pipe2(pair, O_CLOEXEC) != 0) break;
            held += 2;
        } else {
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) break;
            sockets.push_back(pair[0]);
            held += 2;
        }
    }
    std::printf("%d\n", static_cast<int>(getpid()));
    std::fflush(stdout);

    const double end = seconds(CLOCK_MONOTONIC) + duration;
    for (std::size_t turn = 0; seconds(CLOCK_MONOTONIC) < end; ++turn) {
        const double cpuStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        while (seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart < 0.001)
            for (int i = 0; i < 1000; ++i)
                sink = sink + static_cast<unsigned long>(i);
        // A few connections end and others begin: each takes the number the last one left.
        for (std::size_t i = 0; i < 4 && !sockets.empty(); ++i) {
            int& fd = sockets[(turn * 4 + i) % sockets.size()];
            int pair[2];
            close(fd);
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) continue;
            close(pair[1]);
            fd = pair[0];
        }
        timespec second{1, 0};
        nanosleep(&second, nullptr);
    }
    return 0;
}
