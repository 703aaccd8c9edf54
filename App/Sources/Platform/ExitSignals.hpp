#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavrix::app {

/// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread. The signals stay unblocked everywhere (a
/// blocked mask would be inherited by every program the app or a library starts, which could then not be
/// ended): a handler, on whichever thread the kernel picks, only writes the signal's number into a pipe that
/// the main thread reads. Call `install()` first thing in main, so that a signal during start-up waits in the
/// pipe.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

    /// Sets the handlers (once per process); false when the pipe or a handler could not be had.
    static bool install();
    bool isValid() const { return notifier_ != nullptr; }

signals:
    void exitRequested(int signal);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrix::app
