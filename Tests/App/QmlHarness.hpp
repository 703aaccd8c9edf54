#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tavrix::test {

/// Collects every warning, critical and fatal message Qt and QML log while it lives.
class MessageCollector {
public:
    MessageCollector();
    ~MessageCollector();
    QStringList messages() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler previous_;
};

/// One view loaded into an offscreen window.
class ViewHost {
public:
    explicit ViewHost(QQmlEngine& engine);
    ~ViewHost();

    /// Loads `url` with the initial properties; false (and the errors logged) when it does not load.
    bool load(const QString& url, const QVariantMap& properties);
    /// Loads a piece of QML text.
    bool loadText(const QByteArray& qml, const QVariantMap& properties = {});
    QQuickItem* root() const { return root_; }
    QQuickWindow* window() const { return window_.get(); }
    /// Sizes the window to the root, shows it, lets animations run for `settleMs` and grabs the frame.
    QImage render(int settleMs = 600);

private:
    bool create(QQmlComponent& component, const QVariantMap& properties);

    QQmlEngine& engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
};

/// Runs the event loop for `ms` milliseconds.
void pump(int ms);

/// The folder the views' pictures go to: $TAVRIX_SCREENSHOTS, else the build's screenshots folder.
QString screenshotFolder();

} // namespace tavrix::test
