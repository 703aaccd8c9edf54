// A known CPU load for live tests.
// Usage: cpu_burner SHARE [CHILD_SHARE [SECONDS]]
// Burns SHARE of one core (1 = a busy loop). With CHILD_SHARE above 0 it first starts a child that burns that
// share and dies with it. Prints the child's pid (0 without one) on a line of its own, then burns for SECONDS
// (default 60) or until killed.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

volatile unsigned long sink = 0;

[[noreturn]] void burn(double share, double duration) {
    const double period = 0.02;
    const double end = seconds(CLOCK_MONOTONIC) + duration;
    for (double periodStart = seconds(CLOCK_MONOTONIC); periodStart < end; periodStart += period) {
        // Spin for the share of the period (in CPU time, so a busy machine stretches the period rather than
        // lowering the share), then sleep to the period's end.
        const double cpuStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        while (seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart < share * period &&
               seconds(CLOCK_MONOTONIC) < periodStart + period * (share >= 1 ? 1 : 4))
            for (int i = 0; i < 1000; ++i)
                sink = sink + static_cast<unsigned long>(i);
        double wake = periodStart + period;
        double now = seconds(CLOCK_MONOTONIC);
        if (wake > now && share < 1) {
            timespec t{static_cast<time_t>(wake - now),
                       static_cast<long>(((wake - now) - static_cast<time_t>(wake - now)) * 1e9)};
            nanosleep(&t, nullptr);
        } else if (now > wake) {
            periodStart = now - period; // fell behind: start afresh
        }
    }
    std::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cpu_burner SHARE [CHILD_SHARE [SECONDS]]\n");
        return 2;
    }
    const double share = std::atof(argv[1]);
    const double childShare = argc > 2 ? std::atof(argv[2]) : 0;
    const double duration = argc > 3 ? std::atof(argv[3]) : 60;

    pid_t child = 0;
    if (childShare > 0) {
        const pid_t parent = getpid();
        child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            burn(childShare, duration);
        }
    }
    std::printf("%d\n", static_cast<int>(child));
    std::fflush(stdout);
    signal(SIGTERM, [](int) {
        // The child dies with us (its parent-death signal).
        _exit(0);
    });
    if (share > 0) burn(share, duration);
    sleep(static_cast<unsigned>(duration));
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    return 0;
}
