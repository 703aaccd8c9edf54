#include "QmlHarness.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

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
