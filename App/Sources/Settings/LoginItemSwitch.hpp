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

    /// Reads the state again.
    Q_INVOKABLE void refresh();
    /// Asks for the login item on or off, then reads the state again. A failure is not reported.
    Q_INVOKABLE void request(bool on);

    void classBegin() override {}
    void componentComplete() override { refresh(); }

signals:
    void enabledChanged();
    void settledChanged();

private:
    void run(std::function<bool(platform::LoginItem&)> job);

    bool enabled_ = false;
    int pending_ = 0;
};

} // namespace tavrix::app
