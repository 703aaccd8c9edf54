#include "QmlHarness.hpp"

#include "Support/AllowedCuts.hpp"
#include "Theme.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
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
    viewName_ = url.section(QLatin1Char('/'), -1);
    if (properties.contains(QStringLiteral("page")))
        viewName_ += QLatin1Char(' ') + properties.value(QStringLiteral("page")).toString();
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
    viewName_.clear();
    QQmlComponent component(&engine_);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    return create(component, properties);
}

QImage ViewHost::render(int settleMs) {
    if (!root_) return {};
    window_->resize(qCeil(root_->width()), qCeil(root_->height()));
    window_->show();
    pump(settleMs);
    // The window follows its view, which may still grow as late content arrives (a slow machine): look only once
    // the two agree, as they do on screen.
    for (int tries = 0; tries < 40; ++tries) {
        const QSize size(qCeil(root_->width()), qCeil(root_->height()));
        if (tries > 0 && window_->size() == size) break;
        window_->resize(size);
        pump(50);
    }
    QImage frame = window_->grabWindow();
    // A view with no size yet shows nothing to look at.
    if (checkLook_ && root_->width() > 0 && root_->height() > 0) expectLooksRight(root_, viewName_);
    return frame;
}

namespace {

// The name of the QML type an item was declared as ("DeviceCard" for "DeviceCard_QMLTYPE_12"), else empty.
QString componentName(const QQuickItem* item) {
    const QString name = QString::fromUtf8(item->metaObject()->className());
    const qsizetype at = name.indexOf(QStringLiteral("_QMLTYPE_"));
    return at > 0 ? name.left(at) : QString();
}

// An item's name in messages: its objectName, else the QML type it was declared as, else its class inside the
// nearest item that has one of those.
QString describe(const QQuickItem* item) {
    if (!item) return QStringLiteral("(none)");
    if (!item->objectName().isEmpty()) return item->objectName();
    if (const QString type = componentName(item); !type.isEmpty()) return type;
    QString name = QString::fromUtf8(item->metaObject()->className());
    if (const qsizetype at = name.indexOf(QStringLiteral("_QML_")); at > 0) name = name.left(at);
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (!up->objectName().isEmpty() || !componentName(up).isEmpty()) return describe(up) + QLatin1Char('/') + name;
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

// The part of `item` a person sees, in scene coordinates.
QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// `p` moved the least into `area` (a point just inside its far edges stays inside).
QPointF clampedInto(QPointF p, const QRectF& area) {
    const qreal right = std::max(area.left(), area.right() - 0.5);
    const qreal bottom = std::max(area.top(), area.bottom() - 0.5);
    return {std::clamp(p.x(), area.left(), right), std::clamp(p.y(), area.top(), bottom)};
}

// Why a person could not bring `item`'s centre into view and point at it, or an empty text. A scroll area
// (any Flickable: a list, a pager, a scrolled pane) brings what lies in its content into its visible part, so
// past one the point that counts is the nearest one in that visible part; a clip that does not scroll, and the
// window itself, cut off for good.
QString whyUnreachable(const QQuickItem* item, const QQuickWindow* window) {
    QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable")) {
            const auto* content = up->property("contentItem").value<QQuickItem*>();
            const bool inContent = content && (content == item || content->isAncestorOf(item));
            // A plain Flickable scrolls only over its content's extent (lists and pagers lay their
            // delegates out inside theirs by construction, and only estimate its size).
            if (inContent && !up->inherits("QQuickItemView") && !up->inherits("QQuickPathView")) {
                const QRectF extent(up->property("originX").toReal(), up->property("originY").toReal(),
                                    std::max(up->property("contentWidth").toReal(), up->width()),
                                    std::max(up->property("contentHeight").toReal(), up->height()));
                if (!extent.contains(content->mapFromScene(p)))
                    return QStringLiteral(" (outside the content of %1)").arg(describe(up));
            }
            if (inContent) {
                p = clampedInto(p, sceneRect(up));
                continue;
            }
        }
        if (up->clip() && !sceneRect(up).contains(p)) return QStringLiteral(" (clipped by %1)").arg(describe(up));
    }
    if (p.x() < 0 || p.y() < 0 || p.x() >= window->width() || p.y() >= window->height())
        return QStringLiteral(" (outside its window at (%1, %2) of %3 × %4)")
            .arg(p.x())
            .arg(p.y())
            .arg(window->width())
            .arg(window->height());
    return {};
}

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

namespace {

// A text item's name for the table of allowed cuts: its objectName, else the name or QML type of the nearest
// item that has one, followed by "/Text".
QString textName(const QQuickItem* item) {
    if (!item->objectName().isEmpty()) return item->objectName();
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (!up->objectName().isEmpty() || !componentName(up).isEmpty()) return describe(up) + QStringLiteral("/Text");
    return QStringLiteral("Text");
}

QList<QQuickItem*> cutTextItems(QQuickItem* root) {
    QList<QQuickItem*> out;
    if (!root) return out;
    walk(root, [&](QQuickItem* item) {
        if (item->inherits("QQuickText") && shows(item) && item->property("truncated").toBool()) out << item;
    });
    return out;
}

const AllowedCut* allowedCut(const QString& view, const QString& text) {
    for (const AllowedCut& cut : allowedCuts) {
        if (!QRegularExpression(QString::fromUtf8(cut.view)).match(view).hasMatch()) continue;
        if (QRegularExpression(QString::fromUtf8(cut.fault)).match(text).hasMatch()) return &cut;
    }
    return nullptr;
}

} // namespace

QStringList cutTexts(QQuickItem* root) {
    QStringList out;
    for (QQuickItem* item : cutTextItems(root))
        out << QStringLiteral("%1: %2").arg(textName(item), item->property("text").toString());
    return out;
}

QStringList lookFaults(QQuickItem* root, const QString& view) {
    QStringList out;
    for (QQuickItem* item : cutTextItems(root)) {
        const QString text = QStringLiteral("%1: %2").arg(textName(item), item->property("text").toString());
        if (!allowedCut(view, text))
            out << QStringLiteral("text cut short at %1 px wide: %2").arg(qRound(item->width())).arg(text);
    }
    for (const QString& control : unreachableControls(root))
        if (!allowedCut(view, QStringLiteral("control ") + control))
            out << QStringLiteral("control out of reach: ") + control;
    return out;
}

QString viewName(QQuickItem* root, const QString& view) {
    QString name = view;
    if (name.isEmpty() && root) name = root->objectName();
    if (name.isEmpty()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        name = test ? QStringLiteral("inline view of %1.%2").arg(test->test_suite_name(), test->name())
                    : QStringLiteral("inline view");
    }
    if (root && root->window())
        name += QStringLiteral(" %1 × %2").arg(root->window()->width()).arg(root->window()->height());
    if (const app::Theme* theme = app::Theme::shared()) name += theme->dark() ? " dark" : " light";
    return name;
}

bool expectLooksRight(QQuickItem* root, const QString& view) {
    const QString name = viewName(root, view);
    const QStringList faults = lookFaults(root, name);
    if (faults.isEmpty()) return true;
    ADD_FAILURE() << "what a person sees of " << name.toStdString() << " is not right:\n"
                  << faults.join('\n').toStdString();
    return false;
}

QStringList unreachableControls(QQuickItem* root) {
    QStringList out;
    if (!root || !root->window()) return out;
    QQuickWindow* window = root->window();
    walk(root, [&](QQuickItem* item) {
        if (item->acceptedMouseButtons() == Qt::NoButton || !item->isEnabled() || !shows(item)) return;
        if (item->width() <= 0 || item->height() <= 0) return;
        if (const QString why = whyUnreachable(item, window); !why.isEmpty()) out << describe(item) + why;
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
