#include "AppModel.hpp"
#include "MarkImages.hpp"
#include "Platform/AnimationPace.hpp"
#include "Platform/DisplayServer.hpp"
#include "Platform/ExitSignals.hpp"
#include "Platform/RendererChoice.hpp"
#include "Platform/SingleInstance.hpp"
#include "Platform/WaylandSeat.hpp"
#include "QmlSetup.hpp"
#include "TavrixKit/Platform/DesktopId.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Tavrix_UIPlugin)

int main(int argc, char** argv) {
    // First of all, so that an exit signal during start-up waits for the main thread instead of killing.
    tavrix::app::ExitSignals::install();

    // Without a display Qt would abort with advice about reinstalling: one plain line instead.
    if (const std::string missing = tavrix::app::DisplayServer::missingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "tavrix: %s\n", missing.c_str());
        return 1;
    }

    tavrix::app::WaylandSeat::avoidTextInputWithoutSeat();
    const bool socketImages = tavrix::app::sendImagesThroughSocket();
    QApplication app(argc, argv);
    tavrix::app::forgetImageTransfer(socketImages);
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    // The desktop files the app's windows under its desktop entry and shows its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(
        tavrix::platform::desktopId.data(), static_cast<qsizetype>(tavrix::platform::desktopId.size())));
    QApplication::setWindowIcon(tavrix::app::appIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per user: the lock sits beside the history; the second start asks the first to come forward.
    const tavrix::UserFolder dataFolder = tavrix::XDGFolders::data();
    const tavrix::UserFolder runtimeFolder = tavrix::XDGFolders::runtime();
    const QString data = dataFolder ? QString::fromStdString((dataFolder.path / "Tavrix").string())
                                    : QDir::tempPath() + "/Tavrix-" + QString::number(getuid());
    QDir().mkpath(data);
    // Without a runtime folder the socket goes beside the lock, in the user's own data folder.
    const QString runtime = runtimeFolder ? QString::fromStdString((runtimeFolder.path / "Tavrix").string()) : data;
    tavrix::app::SingleInstance instance(data + "/tavrix.lock", runtime);
    instance.setBusName(QString::fromUtf8(tavrix::platform::desktopId.data(),
                                          static_cast<qsizetype>(tavrix::platform::desktopId.size())));
    switch (instance.claim()) {
    case tavrix::app::SingleInstance::Role::second:
        if (instance.error().isEmpty()) return 0;
        std::fprintf(stderr, "tavrix: %s\n", qPrintable(instance.error()));
        return 1;
    case tavrix::app::SingleInstance::Role::failed:
        // Without a lock a second start could not tell this copy runs: rather none than two.
        std::fprintf(stderr, "tavrix: %s\n", qPrintable(instance.error()));
        return 1;
    case tavrix::app::SingleInstance::Role::first:
        if (!instance.error().isEmpty()) std::fprintf(stderr, "tavrix: %s\n", qPrintable(instance.error()));
        break;
    }

    // Before the first window: OpenGL drawn by the CPU costs more than the software scene graph, whose
    // animations then advance at half the screen's rate.
    const tavrix::app::Renderer renderer = tavrix::app::applyRendererChoice();
    tavrix::app::paceAnimations(
        tavrix::app::drawsOnCpu(renderer == tavrix::app::Renderer::software, qEnvironmentVariable("QT_QUICK_BACKEND")));

    QQmlEngine engine;
    tavrix::app::prepareEngine(engine);
    tavrix::app::AppModel model(engine);

    tavrix::app::ExitSignals exitSignals;
    QObject::connect(&exitSignals, &tavrix::app::ExitSignals::exitRequested, &app, [&] {
        model.shutdown();
        QApplication::exit(0);
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&] { model.shutdown(); });
    QObject::connect(&instance, &tavrix::app::SingleInstance::activateRequested, &model,
                     &tavrix::app::AppModel::activate);

    model.start();
    const int status = QApplication::exec();
    model.shutdown();
    return status;
}
