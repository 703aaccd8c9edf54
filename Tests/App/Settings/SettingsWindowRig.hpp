#pragma once

#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Settings/LoginItemSwitch.hpp"
#include "Settings/SettingsWindow.hpp"
#include "SettingsModel.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeScreens.hpp"
#include "Theme.hpp"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <filesystem>
#include <future>

namespace tavrix::test {

/// The settings window on fakes: a monitor with an alert centre, memory settings, fake screens (a notch
/// screen when asked), links kept in a list, a temporary history folder, jobs run in place.
struct SettingsWindowRig {
    explicit SettingsWindowRig(bool notch = false) {
        appearance.setAnimationsEnabled(false);
        app::Theme::setShared(&theme);
        rig.build(true);
        model = std::make_unique<app::SettingsModel>(*rig.settings);
        app::SettingsModel::setShared(model.get());
        if (notch)
            screens.list = {app::notchedScreen("built-in", QRectF(0, 0, 1512, 982), QSizeF(200, 32))};
        else
            screens.list = {plainScreen(QRectF(0, 0, 1920, 1080))};
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-settings-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        app::SettingsWindow::Services s;
        s.screens = &screens;
        s.alerts = rig.alerts.get();
        s.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        s.layoutNotch = [this] { ++layouts; };
        s.historyFile = folder / "history.sqlite";
        s.deleteHistory = [this] {
            ++deletions;
            std::promise<void> done;
            done.set_value();
            return done.get_future();
        };
        s.background = [](std::function<void()> job) { job(); };
        s.supportAddress = "help@example.org";
        window.setServices(std::move(s));
        app::prepareEngine(engine);
    }
    ~SettingsWindowRig() {
        app::SettingsModel::setShared(nullptr);
        app::Theme::setShared(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    /// Loads the window on the stored tab, 520 wide and as tall as it asks, and shows it.
    std::unique_ptr<ViewHost> open() {
        auto host = std::make_unique<ViewHost>(engine);
        if (!host->load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SettingsView.qml"),
                        {{"monitor", QVariant::fromValue(rig.monitor.get())}}))
            return nullptr;
        fit(*host);
        host->render(0);
        return host;
    }
    static void fit(ViewHost& host) {
        host.root()->setWidth(520);
        host.root()->setHeight(host.root()->implicitHeight());
    }

    /// An item of the window by its object name, searched through the visual tree (panes are made by a
    /// loader and popups live in the window's overlay).
    static QQuickItem* find(ViewHost& host, const QString& name) { return findIn(host.window()->contentItem(), name); }
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name)) return found;
        return nullptr;
    }

    /// Presses `item` as a person would (see `press`): the test fails when it does not show, is disabled,
    /// lies outside the window or is covered.
    void click(ViewHost&, QQuickItem* item, QPointF at = QPointF(-1, -1)) { press(item, at); }

    platform::FakeAppearance appearance;
    app::Theme theme{&appearance};
    MonitorRig rig;
    std::unique_ptr<app::SettingsModel> model;
    FakeScreens screens;
    app::SettingsWindow window{app::SettingsWindow::Services{}};
    std::vector<QUrl> opened;
    int layouts = 0;
    int deletions = 0;
    std::filesystem::path folder;
    QQmlEngine engine;
};

} // namespace tavrix::test
