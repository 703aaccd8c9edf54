#pragma once

#include "QmlHarness.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <functional>

#include <gtest/gtest.h>

namespace tavrix::test {

/// The first item under `root` (itself included) whose objectName is `name`.
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

/// Every item under `root` for which `match` holds, in tree order.
inline QList<QQuickItem*> findItems(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
    QList<QQuickItem*> out;
    if (!root) return out;
    if (match(root)) out.append(root);
    for (QQuickItem* child : root->childItems())
        out += findItems(child, match);
    return out;
}

inline QPointF centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

inline void moveMouse(QQuickWindow* window, QPointF p) {
    QMouseEvent move(QEvent::MouseMove, p, window->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    pump(20);
}

/// Presses and releases the left button at `p`, with no pointer move there first (nothing hovers).
inline void pressAndRelease(QQuickWindow* window, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

inline void clickAt(QQuickWindow* window, QPointF p) {
    moveMouse(window, p);
    pressAndRelease(window, p);
    pump(30);
}

/// Presses `item` at its centre as a person would; the test fails when a person could not (see `press`).
inline void click(QQuickWindow* window, QQuickItem* item) {
    if (!item) {
        ADD_FAILURE() << "no item to press";
        return;
    }
    if (item->window() != window) ADD_FAILURE() << "the item is in another window";
    press(item);
}

inline void pressKey(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(window, &release);
    pump(30);
}

/// The folder for one view family's pictures, made when missing.
inline QString screenshotSubfolder(const QString& name) {
    QString folder = screenshotFolder() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

} // namespace tavrix::test
