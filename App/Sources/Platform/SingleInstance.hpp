#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace tavrix::app {

/// One running copy per user. The first start takes an exclusive lock on a file beside the history (the kernel
/// drops it when the process ends, also after a kill) and listens on a socket in a user-only runtime folder;
/// a later start finds the lock taken, sends "activate" over the socket and should exit. Only a peer of our
/// own user id is heard, and only the one fixed message counts.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { first, second, failed };

    /// `lockPath`: the lock file; `socketFolder`: the folder of the activation socket (made 0700 when missing).
    SingleInstance(QString lockPath, QString socketFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock. As the first copy, starts listening; as a second copy, tells the first to activate.
    Role claim();
    /// Why `claim` failed, when it did.
    QString error() const { return error_; }

    static constexpr const char* kMessage = "activate\n";
    static constexpr const char* kSocketName = "tavrix.sock";

signals:
    /// Another start asked this copy to come forward.
    void activateRequested();

private:
    void acceptPending();
    bool tellFirst();

    QString lockPath_;
    QString socketFolder_;
    QString error_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrix::app
