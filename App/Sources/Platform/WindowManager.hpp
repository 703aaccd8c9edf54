#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <map>
#include <optional>

class QQmlEngine;

namespace tavrix::app {

/// The app's windows, keyed "onboarding", "whats-new", "main" and "settings": each is made the first time it
/// is opened (never restored from an earlier run), with its title and size, and its view loaded from the QML
/// module when the module has it (an empty window otherwise). Main thread only.
class WindowManager : public QObject {
    Q_OBJECT
public:
    struct Scene {
        QString title;
        int width = 0;
        int height = 0;
        bool fixedSize = false;
        QString view; ///< the view's QML type in the module; empty: an empty window
    };

    explicit WindowManager(QQmlEngine& engine, QObject* parent = nullptr);
    /// Destroys the windows it made and their views, while what the views reach (the monitor, the scheduler)
    /// still exists; left to the engine, their views would end after it.
    ~WindowManager() override;

    /// The scene of an id; absent for an unknown id.
    static std::optional<Scene> scene(const QString& id);

    /// Opens the window (made on first use) and shows it; an open window is left as it is.
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void close(const QString& id);
    /// Raises and activates every window whose id begins with "main", restoring a minimised one, on the
    /// current desktop.
    Q_INVOKABLE void bringMainToFront();
    bool isOpen(const QString& id) const;
    QQuickWindow* window(const QString& id) const;

    /// Properties every view gets as its initial properties (the app model, the settings…).
    void setContext(QVariantMap context) { context_ = std::move(context); }
    /// Properties only the view of window `id` gets, beside the shared ones.
    void setWindowContext(const QString& id, QVariantMap extra) { extras_[id] = std::move(extra); }

signals:
    void opened(const QString& id);

private:
    QQuickWindow* make(const QString& id, const Scene& scene);

    QQmlEngine& engine_;
    QVariantMap context_;
    std::map<QString, QVariantMap> extras_;
    std::map<QString, QPointer<QQuickWindow>> windows_;
};

} // namespace tavrix::app
