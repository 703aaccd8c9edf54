#include "QmlHarness.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace tavrix::test {

namespace {
QMutex messagesMutex;
QStringList* collected = nullptr;
} // namespace

MessageCollector::MessageCollector() {
    QMutexLocker lock(&messagesMutex);
    collected = new QStringList;
    previous_ = qInstallMessageHandler(&MessageCollector::handle);
}

MessageCollector::~MessageCollector() {
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&messagesMutex);
    delete collected;
    collected = nullptr;
}

QStringList MessageCollector::messages() const {
    QMutexLocker lock(&messagesMutex);
    return collected ? *collected : QStringList();
}

void MessageCollector::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    QMutexLocker lock(&messagesMutex);
    if (collected)
        collected->append(
            QStringLiteral("%1 (%2)").arg(message, QString::fromUtf8(context.category ? context.category : "")));
}

ViewHost::ViewHost(QQmlEngine& engine) : engine_(engine), window_(std::make_unique<QQuickWindow>()) {}

ViewHost::~ViewHost() {
    delete root_;
}

bool ViewHost::load(const QString& url, const QVariantMap& properties) {
    QQmlComponent component(&engine_, QUrl(url));
    return create(component, properties);
}

bool ViewHost::create(QQmlComponent& component, const QVariantMap& properties) {
    if (component.isError()) {
        for (const auto& error : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        for (const auto& error : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    root_ = qobject_cast<QQuickItem*>(object);
    if (!root_) {
        delete object;
        return false;
    }
    root_->setParentItem(window_->contentItem());
    return true;
}

bool ViewHost::loadText(const QByteArray& qml, const QVariantMap& properties) {
    QQmlComponent component(&engine_);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    return create(component, properties);
}

QImage ViewHost::render(int settleMs) {
    if (!root_) return {};
    window_->resize(qCeil(root_->width()), qCeil(root_->height()));
    window_->show();
    pump(settleMs);
    window_->resize(qCeil(root_->width()), qCeil(root_->height()));
    pump(50);
    return window_->grabWindow();
}

namespace {

QString describe(const QQuickItem* item) {
    if (!item) return QStringLiteral("(none)");
    QString name = item->objectName();
    if (name.isEmpty()) name = QString::fromUtf8(item->metaObject()->className());
    return name;
}

// The topmost item at `scenePoint` under `item` (itself included) that takes a mouse press and shows, in the
// order the scene draws them: later and higher children first.
QQuickItem* topmostTaker(QQuickItem* item, QPointF scenePoint) {
    if (!item->isVisible() || item->opacity() <= 0) return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* hit = topmostTaker(*it, scenePoint)) return hit;
    // The popups' layer passes a press on to the window while no modal popup asks for it.
    if (item->inherits("QQuickOverlay")) return nullptr;
    if (item->acceptedMouseButtons() != Qt::NoButton && item->isEnabled() && item->contains(local)) return item;
    return nullptr;
}

} // namespace

QString whyNotPressable(QQuickItem* item, QPointF at) {
    if (!item) return QStringLiteral("there is no such item");
    const QString name = describe(item);
    QQuickWindow* window = item->window();
    if (!window || !window->isVisible()) return name + QStringLiteral(" is in no shown window");
    if (!item->isVisible()) return name + QStringLiteral(" is not visible");
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->opacity() <= 0) return name + QStringLiteral(" is transparent (opacity 0 on %1)").arg(describe(up));
    if (!item->isEnabled()) return name + QStringLiteral(" is disabled");
    if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
    const QPointF p = item->mapToScene(at);
    if (p.x() < 0 || p.y() < 0 || p.x() >= window->width() || p.y() >= window->height())
        return name + QStringLiteral(" lies outside its window at (%1, %2) of %3 × %4")
                          .arg(p.x())
                          .arg(p.y())
                          .arg(window->width())
                          .arg(window->height());
    // Clipped away by an ancestor (a scroll area's visible part).
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() && !up->contains(up->mapFromScene(p)))
            return name + QStringLiteral(" is clipped away by %1").arg(describe(up));
    QQuickItem* top = topmostTaker(window->contentItem(), p);
    // The press reaches the item, a part of it, or the control it is part of.
    if (top && top != item && !item->isAncestorOf(top) && !top->isAncestorOf(item))
        return name + QStringLiteral(" is covered by %1").arg(describe(top));
    return {};
}

namespace {

bool shows(const QQuickItem* item) {
    if (!item->isVisible()) return false;
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->opacity() <= 0) return false;
    return true;
}

void walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    visit(item);
    for (QQuickItem* child : item->childItems())
        walk(child, visit);
}

} // namespace

QStringList cutTexts(QQuickItem* root) {
    QStringList out;
    if (!root) return out;
    walk(root, [&](QQuickItem* item) {
        if (!item->inherits("QQuickText") || !shows(item)) return;
        if (item->property("truncated").toBool())
            out << QStringLiteral("%1: %2").arg(describe(item), item->property("text").toString());
    });
    return out;
}

QStringList unreachableControls(QQuickItem* root) {
    QStringList out;
    if (!root || !root->window()) return out;
    walk(root, [&](QQuickItem* item) {
        if (item->acceptedMouseButtons() == Qt::NoButton || !item->isEnabled() || !shows(item)) return;
        if (item->width() <= 0 || item->height() <= 0) return;
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Inside a scrolling area a control is reached by scrolling: it must lie within the area's content.
        const QQuickItem* scroller = item->parentItem();
        while (scroller && !scroller->inherits("QQuickFlickable"))
            scroller = scroller->parentItem();
        if (scroller) {
            const auto* content = scroller->property("contentItem").value<QQuickItem*>();
            const QPointF inContent = content ? content->mapFromScene(p) : QPointF();
            if (content && (inContent.x() < 0 || inContent.y() < 0 ||
                            inContent.x() >= scroller->property("contentWidth").toReal() ||
                            inContent.y() >= scroller->property("contentHeight").toReal())) {
                out << describe(item) + QStringLiteral(" (outside the content of %1)").arg(describe(scroller));
                return;
            }
        } else {
            QQuickWindow* window = item->window();
            if (p.x() < 0 || p.y() < 0 || p.x() >= window->width() || p.y() >= window->height()) {
                out << describe(item) + QStringLiteral(" (outside the window)");
                return;
            }
        }
        for (const QQuickItem* up = item->parentItem(); up && up != scroller; up = up->parentItem())
            if (up->clip() && !up->contains(up->mapFromScene(p))) {
                out << describe(item) + QStringLiteral(" (clipped by %1)").arg(describe(up));
                return;
            }
    });
    return out;
}

bool press(QQuickItem* item, QPointF at) {
    // A person moves the pointer there first (what shows on hover then shows) and waits for what is still
    // coming in; what stays out of reach fails the test.
    QString why = whyNotPressable(item, at);
    if (item && item->window() && item->window()->isVisible()) {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        const QPointF p = item->mapToScene(local);
        QQuickWindow* window = item->window();
        QMouseEvent move(QEvent::MouseMove, p, window->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QElapsedTimer waited;
        waited.start();
        do {
            pump(20);
            why = whyNotPressable(item, at);
        } while (!why.isEmpty() && waited.elapsed() < 1500);
    }
    if (!why.isEmpty()) {
        ADD_FAILURE() << "a person could not press it: " << why.toStdString();
        return false;
    }
    if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
    const QPointF p = item->mapToScene(at);
    QQuickWindow* window = item->window();
    const QPointF global = window->mapToGlobal(p);
    QMouseEvent down(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
    pump(30);
    return true;
}

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < ms);
}

QString screenshotFolder() {
    QString folder = qEnvironmentVariable("TAVRIX_SCREENSHOTS");
    if (folder.isEmpty()) folder = QStringLiteral(TAVRIX_DEFAULT_SCREENSHOTS);
    QDir().mkpath(folder);
    return folder;
}

} // namespace tavrix::test
