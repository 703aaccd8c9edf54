#include "Platform/ExitSignals.hpp"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavrix::app {

namespace {

sigset_t exitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void ExitSignals::block() {
    sigset_t set = exitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    sigset_t set = exitSignals();
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        while (::read(fd_, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
            emit exitRequested(static_cast<int>(info.ssi_signo));
        }
    });
}

ExitSignals::~ExitSignals() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tavrix::app
