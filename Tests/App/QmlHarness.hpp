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
    /// Sizes the window to the root, shows it, lets animations run for `settleMs` and grabs the frame. The
    /// frame is then checked as a person would look at it (see `expectLooksRight`) unless `checkLook(false)`.
    QImage render(int settleMs = 600);
    /// Whether `render` checks what it drew: off for frames caught on purpose halfway through a change.
    void checkLook(bool on) { checkLook_ = on; }
    /// The view's name in the check's messages: its file's name (and the gallery's page), else empty.
    QString viewName() const { return viewName_; }

private:
    bool create(QQmlComponent& component, const QVariantMap& properties);

    QQmlEngine& engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
    QString viewName_;
    bool checkLook_ = true;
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
/// lies outside their window or outside a clip that does not scroll, as "objectName (why)". What a scroll area
/// (a list, a pager, a scrolled pane) has scrolled out of its visible part is reached by scrolling: past it, the
/// nearest point of that visible part counts.
QStringList unreachableControls(QQuickItem* root);

/// What a person would find wrong with the view under `root` as it shows now: texts cut short that the table
/// in Support/AllowedCuts.hpp does not allow for `view`, and controls out of reach (see `unreachableControls`).
QStringList lookFaults(QQuickItem* root, const QString& view);

/// `view` (or the root's name) with its window's size and the theme's scheme: "MainWindow.qml 1280 × 800 dark".
QString viewName(QQuickItem* root, const QString& view = {});

/// The screenshot check: fails the test naming the view, each text cut short where it may not be (with its
/// width) and each control a person could not reach; answers whether all was right.
bool expectLooksRight(QQuickItem* root, const QString& view = {});

/// Runs the event loop for `ms` milliseconds.
void pump(int ms);

/// The folder the views' pictures go to: $TAVRIX_SCREENSHOTS, else the build's screenshots folder.
QString screenshotFolder();

} // namespace tavrix::test
