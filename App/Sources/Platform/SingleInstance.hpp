#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace tavrix::platform {
class BusActivation;
}

namespace tavrix::app {

/// One running copy per user. The first start takes every lock it can: an exclusive lock on a file beside the
/// history, one on a file in the user-only runtime folder, and a name of the user's in the abstract socket
/// space (the kernel drops all three when the process ends, also after a kill); it listens on a socket in the
/// runtime folder and on the abstract name. A later start that finds any of them held sends "activate" over the
/// folder's socket, or over the name when the folder cannot be reached, and should exit (`error()` says why when
/// neither reached the first copy); one that can have none should not run. Only a peer of our own user id is heard, and
/// only the one fixed message counts.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { first, second, failed };

    /// `lockPath`: the lock file; `socketFolder`: the folder of the activation socket (made 0700 when missing).
    SingleInstance(QString lockPath, QString socketFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock. As the first copy, starts listening; as a second copy, tells the first to activate.
    Role claim();
    /// The well-known session bus name the first copy owns and a later start calls when both sockets fail (empty:
    /// none). Set before `claim`.
    void setBusName(QString name) { busName_ = std::move(name); }
    /// Why `claim` failed, when it did.
    QString error() const { return error_; }

    static constexpr const char* kMessage = "activate\n";
    static constexpr const char* kSocketName = "tavrix.sock";
    /// The lock in the runtime folder, for when the one beside the history cannot be had.
    static constexpr const char* kLockName = "tavrix.lock";

signals:
    /// Another start asked this copy to come forward.
    void activateRequested();

private:
    enum class Lock { taken, heldElsewhere, unavailable };
    Lock lockFile(const QString& path, int& fd, QString& error);
    Lock lockName(QString& error);
    QByteArray abstractName() const;
    void release();
    /// Hears the starts that knock at a listening socket (the runtime folder's, or the abstract name).
    void acceptPending(int listening);
    bool tellFirst();

    QString lockPath_;
    QString socketFolder_;
    QString error_;
    int lockFd_ = -1;
    int fallbackFd_ = -1;
    int nameFd_ = -1;
    std::unique_ptr<QSocketNotifier> nameNotifier_;
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QString busName_;
    std::unique_ptr<platform::BusActivation> bus_;
};

} // namespace tavrix::app
