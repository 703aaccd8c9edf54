#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavrix::platform {
class LoginItem;
}

namespace tavrix::app {

/// The "Open at login" switch's state: whether the login item is enabled, read from the system when the
/// switch is made and again after each request, so the switch always ends showing what the system says.
/// The reads and requests run off the main thread; `enabled` follows when they are done.
class LoginItemSwitch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    /// Why the login item cannot be changed (a refused link, a failed write); empty when nothing is wrong.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    /// False until the first read has answered, and while a request runs.
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    using Runner = std::function<void(std::function<void()>)>;

    explicit LoginItemSwitch(QObject* parent = nullptr);
    ~LoginItemSwitch() override;

    /// The app's login item and where its blocking calls run; the application installs them. Without a
    /// login item the switch stays off and requests do nothing.
    static void setBackend(platform::LoginItem* item, Runner background);

    bool enabled() const { return enabled_; }
    bool settled() const { return pending_ == 0; }
    QString problem() const { return problem_; }

    /// Reads the state again.
    Q_INVOKABLE void refresh();
    /// Asks for the login item on or off, then reads the state again; a failure shows in `problem`.
    Q_INVOKABLE void request(bool on);

    void classBegin() override {}
    void componentComplete() override { refresh(); }

signals:
    void enabledChanged();
    void settledChanged();
    void problemChanged();

private:
    void run(std::function<bool(platform::LoginItem&)> job);

    bool enabled_ = false;
    QString problem_;
    int pending_ = 0;
};

} // namespace tavrix::app
