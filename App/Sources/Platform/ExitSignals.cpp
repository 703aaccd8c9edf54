#include "Platform/ExitSignals.hpp"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavrix::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
std::atomic<pid_t> owner{0};

// Runs on any thread; only async-signal-safe calls. A child between its fork and its exec shares the
// handler and the pipe, so a signal there is not taken for ours.
void onSignal(int number) {
    const int saved = errno;
    if (::getpid() == owner.load(std::memory_order_relaxed)) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

bool ExitSignals::install() {
    if (pipeEnds[0] >= 0) return true;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    owner = ::getpid();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int number : kSignals) {
        ok = ::sigaction(number, &action, nullptr) == 0 && ok;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, number);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr); // a mask inherited from whoever started us goes too
    }
    return ok;
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    if (!install()) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) == 1)
            emit exitRequested(byte);
    });
}

ExitSignals::~ExitSignals() {
    notifier_.reset();
}

} // namespace tavrix::app
