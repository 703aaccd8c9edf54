#pragma once

#include "Alerts/AlertCenter.hpp"
#include "Platform/Screens.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace tavrix::app {

/// What the settings window reaches beyond the settings: the screens (for the Notch tab), the alert
/// centre, the history files, the notch controller, links, the build's facts. The application installs
/// the services once; tests install fakes. Main thread only.
class SettingsWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(tavrix::app::AlertCenter* alerts READ alerts NOTIFY servicesChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString supportAddress READ supportAddress NOTIFY servicesChanged)
    Q_PROPERTY(QString donationPage READ donationPage NOTIFY servicesChanged)
    Q_PROPERTY(bool updatesConfigured READ updatesConfigured NOTIFY servicesChanged)
    Q_PROPERTY(QString networkUse READ networkUse NOTIFY servicesChanged)
    /// "x86_64 · Linux": what the build runs on.
    Q_PROPERTY(QString platformLine READ platformLine CONSTANT)
    Q_PROPERTY(bool shortcutAvailable READ shortcutAvailable NOTIFY servicesChanged)
    Q_PROPERTY(QString shortcutDetail READ shortcutDetail NOTIFY servicesChanged)

public:
    struct Services {
        Screens* screens = nullptr;
        AlertCenter* alerts = nullptr;
        /// Opens a link in the desktop's default app (browser, mail).
        std::function<void(const QUrl&)> openUrl;
        /// Lays the notch out again; absent until the notch controller has started with a monitor.
        std::function<void()> layoutNotch;
        /// The history database; its "-wal" and "-shm" files count too.
        std::filesystem::path historyFile;
        /// Deletes every recorded row; absent when the history store failed to open.
        std::function<std::future<void>()> deleteHistory;
        /// Runs a blocking job off the main thread.
        std::function<void(std::function<void()>)> background;
        bool updatesConfigured = false;
        /// Where "Email support" writes to and the donation page; empty hides the link or the row.
        std::string supportAddress;
        std::string donationPage;
        /// Whether the global shortcut can be grabbed here (X11).
        bool shortcutAvailable = true;
    };

    /// The services are installed with `setServices` (QML gets the window that took them last).
    explicit SettingsWindow(Services services, QObject* parent = nullptr);
    ~SettingsWindow() override;

    static SettingsWindow* shared();
    static SettingsWindow* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// Takes the services; this window's model becomes the one QML gets.
    void setServices(Services services);
    const Services& services() const { return services_; }

    /// The tabs as {title, symbol, value}, the Notch tab only while a screen has a notch.
    Q_INVOKABLE QVariantList tabs() const;
    /// The tab that shows for a stored "settingsTab": the stored value when a present tab carries it, else
    /// "general" (the stored value is left as it is).
    Q_INVOKABLE QString shownTab(const QString& stored) const;
    /// Whether a screen has a camera notch: one with a top inset and usable strips on both sides.
    bool hasNotchScreen() const;
    static bool hasNotchScreen(const std::vector<ScreenInfo>& screens);

    AlertCenter* alerts() const { return services_.alerts; }
    QString version() const;
    QString supportAddress() const;
    QString donationPage() const;
    bool updatesConfigured() const { return services_.updatesConfigured; }
    QString networkUse() const;
    QString platformLine() const;
    bool shortcutAvailable() const { return services_.shortcutAvailable; }
    QString shortcutDetail() const;

    /// A metric's title and symbol by its case name.
    Q_INVOKABLE QString metricTitle(const QString& metric) const;
    Q_INVOKABLE QString metricSymbol(const QString& metric) const;
    /// Whether the app's QML module holds a view of that name.
    Q_INVOKABLE bool hasView(const QString& name) const;

    /// Makes the item's window exactly `width` × `height` (the settings window follows its pane), shorter
    /// where the screen's free area is, and keeps it inside that area.
    Q_INVOKABLE void fitWindow(QQuickItem* item, int width, int height);

    Q_INVOKABLE void openUrl(const QString& url);
    Q_INVOKABLE void emailSupport();
    /// Lays the notch out again when its controller runs; nothing before that.
    Q_INVOKABLE void layoutNotch();
    /// Applies "theme" to every window now.
    Q_INVOKABLE void applyTheme();

signals:
    void servicesChanged();

private:
    Services services_;
};

} // namespace tavrix::app
