#include "Platform/SingleInstance.hpp"

#include "TavrixKit/Platform/Linux/LinuxBusActivation.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrix::app {

namespace {

bool socketAddress(const QString& folder, sockaddr_un& address) {
    const QByteArray path = (folder + "/" + SingleInstance::kSocketName).toLocal8Bit();
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// The folder must be ours and closed to others; one we make is 0700.
bool userOnlyFolder(const QString& folder, QString& error) {
    const QByteArray path = folder.toLocal8Bit();
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = QString("cannot make %1: %2").arg(folder, std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = QString("%1 is not a folder").arg(folder);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = QString("%1 belongs to another user").arg(folder);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        error = QString("cannot close %1 to other users").arg(folder);
        return false;
    }
    return true;
}

} // namespace

SingleInstance::Lock SingleInstance::lockFile(const QString& path, int& fd, QString& error) {
    fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = QString("cannot open the lock %1: %2").arg(path, std::strerror(errno));
        return Lock::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    const int reason = errno;
    ::close(fd);
    fd = -1;
    if (reason == EWOULDBLOCK) return Lock::heldElsewhere;
    error = QString("cannot lock %1: %2").arg(path, std::strerror(reason));
    return Lock::unavailable;
}

SingleInstance::Lock SingleInstance::lockName(QString& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = abstractName();
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    nameFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (nameFd_ < 0) {
        error = QString("cannot make a socket: %1").arg(std::strerror(errno));
        return Lock::unavailable;
    }
    if (::bind(nameFd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(nameFd_, 8) == 0) {
        // The name is a second way in: a later start that cannot reach the runtime folder's socket asks here (one
        // that only checks who holds the name sends nothing and is let go).
        nameNotifier_ = std::make_unique<QSocketNotifier>(nameFd_, QSocketNotifier::Read);
        connect(nameNotifier_.get(), &QSocketNotifier::activated, this, [this] { acceptPending(nameFd_); });
        return Lock::taken;
    }
    const int reason = errno;
    ::close(nameFd_);
    nameFd_ = -1;
    if (reason != EADDRINUSE) {
        error = QString("cannot hold the name %1: %2").arg(QString::fromLocal8Bit(name), std::strerror(reason));
        return Lock::unavailable;
    }
    // Anyone may take a name in this space: it counts only when a process of our own user holds it.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return Lock::unavailable;
    ucred peer{};
    socklen_t size = sizeof(peer);
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0;
    const bool ours =
        connected && ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
    ::close(probe);
    if (ours) return Lock::heldElsewhere;
    error = QString("the name %1 is held by another user").arg(QString::fromLocal8Bit(name));
    return Lock::unavailable;
}

QByteArray SingleInstance::abstractName() const {
    // The user's, and the lock file's: copies started with other data folders (other homes) are not one.
    const QByteArray where =
        QCryptographicHash::hash(QFileInfo(lockPath_).absoluteFilePath().toLocal8Bit(), QCryptographicHash::Sha256);
    return "tavrix-" + QByteArray::number(::geteuid()) + "-" + where.toHex().left(16);
}

void SingleInstance::release() {
    nameNotifier_.reset();
    for (int* fd : {&lockFd_, &fallbackFd_, &nameFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

SingleInstance::SingleInstance(QString lockPath, QString socketFolder, QObject* parent)
    : QObject(parent), lockPath_(std::move(lockPath)), socketFolder_(std::move(socketFolder)) {}

SingleInstance::~SingleInstance() {
    bus_.reset();
    notifier_.reset();
    if (listenFd_ >= 0) {
        sockaddr_un address;
        if (socketAddress(socketFolder_, address)) ::unlink(address.sun_path);
        ::close(listenFd_);
    }
    release();
}

SingleInstance::Role SingleInstance::claim() {
    // Every lock that can be had is taken, so that copies which see different folders writable still meet
    // at one of them: the file beside the history, one in the private runtime folder, and a name of our user
    // in the abstract socket space. One held by another copy makes this the second; none at all, a failure.
    QStringList reasons;
    bool held = false;
    auto tally = [&](Lock result, const QString& reason) {
        if (result == Lock::heldElsewhere) held = true;
        if (result == Lock::unavailable) reasons << reason;
    };
    QString reason;
    tally(lockFile(lockPath_, lockFd_, reason), reason);
    QString folderError;
    if (userOnlyFolder(socketFolder_, folderError)) {
        const QString fallback = socketFolder_ + "/" + kLockName;
        if (QFileInfo(fallback).absoluteFilePath() != QFileInfo(lockPath_).absoluteFilePath()) {
            tally(lockFile(fallback, fallbackFd_, reason), reason);
        }
    } else {
        reasons << folderError;
    }
    tally(lockName(reason), reason);
    if (held) {
        release();
        if (!tellFirst()) error_ = "another copy is running, but it could not be asked to come forward: " + error_;
        return Role::second;
    }
    if (lockFd_ < 0 && fallbackFd_ < 0 && nameFd_ < 0) {
        error_ = "no lock against a second copy can be had: " + reasons.join("; ");
        return Role::failed;
    }

    if (!busName_.isEmpty()) {
        QPointer<SingleInstance> self(this);
        bus_ = std::make_unique<platform::BusActivation>(busName_.toStdString(), [self] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self) emit self->activateRequested();
                },
                Qt::QueuedConnection);
        });
    }
    if (!userOnlyFolder(socketFolder_, error_)) return Role::first; // runs on, just cannot be called forward
    sockaddr_un address;
    if (!socketAddress(socketFolder_, address)) {
        error_ = "the socket path is too long";
        return Role::first;
    }
    ::unlink(address.sun_path); // a socket left by a copy that was killed; we hold the lock, so it is stale
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 4) != 0) {
        error_ = QString("cannot listen for activation: %1").arg(std::strerror(errno));
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return Role::first;
    }
    ::chmod(address.sun_path, 0600);
    notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { acceptPending(listenFd_); });
    return Role::first;
}

void SingleInstance::acceptPending(int listening) {
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // The message follows the connection at once; read it when it is there, without waiting here.
        auto* reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd] {
            char buffer[32] = {};
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            reader->setEnabled(false);
            reader->deleteLater();
            ::close(fd);
            if (n == static_cast<ssize_t>(std::strlen(kMessage)) &&
                std::memcmp(buffer, kMessage, static_cast<std::size_t>(n)) == 0) {
                emit activateRequested();
            }
        });
    }
}

namespace {

/// Sends the activation message over a new connection to `address`, to a process of our own user only; 0, else
/// the error.
int sendActivation(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int error = 0;
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        error = errno;
    else if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        error = errno;
    else if (peer.uid != ::geteuid())
        error = EPERM;
    else if (::send(fd, SingleInstance::kMessage, std::strlen(SingleInstance::kMessage), MSG_NOSIGNAL) !=
             static_cast<ssize_t>(std::strlen(SingleInstance::kMessage)))
        error = errno ? errno : EIO;
    ::close(fd);
    return error;
}

} // namespace

bool SingleInstance::tellFirst() {
    // The socket in the runtime folder first; the name in the abstract space when that folder cannot be reached
    // (not writable, not ours, gone), since the first copy answers there too.
    QString why;
    sockaddr_un address;
    if (!socketAddress(socketFolder_, address)) {
        why = "the socket path is too long";
    } else if (int error = sendActivation(address, sizeof(address))) {
        why = QString("%1/%2: %3").arg(socketFolder_, kSocketName, std::strerror(error));
    } else {
        return true;
    }
    sockaddr_un named{};
    named.sun_family = AF_UNIX;
    const QByteArray name = abstractName();
    std::memcpy(named.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (int error = sendActivation(named, length)) {
        error_ = why + "; the name " + QString::fromLocal8Bit(name) + ": " + std::strerror(error);
        // The session bus last: it reaches the first copy across runtime folders and network namespaces.
        if (busName_.isEmpty()) return false;
        const std::string busError = platform::BusActivation::activate(busName_.toStdString());
        if (busError.empty()) {
            error_.clear();
            return true;
        }
        error_ += "; the session bus name " + busName_ + ": " + QString::fromStdString(busError);
        return false;
    }
    return true;
}

} // namespace tavrix::app
