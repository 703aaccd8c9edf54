#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

class QQmlEngine;

namespace tavrix::app {

/// A tray item's panel: a frameless popup window hanging under the item (or at the pointer), kept on screen.
/// Escape, a click elsewhere or a second click on the item closes it. Its view is loaded from the QML module
/// when the module has it; otherwise the panel is empty.
class PanelPopup : public QObject {
    Q_OBJECT
public:
    PanelPopup(QQmlEngine& engine, QString view, QSize size, QObject* parent = nullptr);
    ~PanelPopup() override;

    /// Opens the panel at `anchor`, or closes it when it is open.
    void toggle(QPoint anchor);
    void close();
    bool isOpen() const;
    QQuickWindow* window() const { return window_; }

    void setContext(QVariantMap context) { context_ = std::move(context); }

    /// Where a panel of `size` hanging centred under `anchor` goes so that it stays inside `screen`.
    static QRect placement(QPoint anchor, QSize size, QRect screen);

signals:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();

    QQmlEngine& engine_;
    QString view_;
    QSize size_;
    QVariantMap context_;
    QPointer<QQuickWindow> window_;
};

} // namespace tavrix::app
