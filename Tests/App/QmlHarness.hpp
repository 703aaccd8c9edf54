#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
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

/// Why a person could not press `item` at `at` (its own coordinates; its centre when not given), or an empty
/// text when they could: the item must show (visible, and opacity above 0 up its whole parent chain), be
/// enabled, lie with that point inside its shown window, and be the topmost thing there that takes a press
/// (itself or one of its children).
QString whyNotPressable(QQuickItem* item, QPointF at = QPointF(-1, -1));

/// Presses and releases the left button on `item` at `at` (its centre when not given) as a person would: a
/// pointer move there (waiting up to 1.5 s for what is still fading in or sliding into place), then the press
/// and the release, delivered to its window. When a person could not press
/// it the test fails and nothing is sent; answers whether it pressed.
bool press(QQuickItem* item, QPointF at = QPointF(-1, -1));

/// The texts a person sees cut short under `root`: shown text items (opacity above 0 up the chain) whose line
/// is elided or whose lines run past their maximum, as "objectName: text".
QStringList cutTexts(QQuickItem* root);

/// The controls under `root` a person could not reach: shown and enabled items that take a press whose centre
/// lies outside the window or outside the visible part of an area that clips them, as "objectName (why)".
QStringList unreachableControls(QQuickItem* root);

/// Runs the event loop for `ms` milliseconds.
void pump(int ms);

/// The folder the views' pictures go to: $TAVRIX_SCREENSHOTS, else the build's screenshots folder.
QString screenshotFolder();

} // namespace tavrix::test
