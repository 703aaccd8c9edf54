#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavrix::app {

/// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread, through a signalfd: no code runs in a signal
/// handler. Call `block()` first thing in main, before any thread starts, so every thread inherits the mask
/// and the signals wait in the descriptor.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

    static void block();
    bool isValid() const { return fd_ >= 0; }

signals:
    void exitRequested(int signal);

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrix::app
