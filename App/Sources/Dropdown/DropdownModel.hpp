#pragma once

#include "Dropdown/BusiestRows.hpp"
#include "Dropdown/InlineQuitModel.hpp"

#include "Monitor.hpp"
#include <QList>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <functional>
#include <vector>

namespace tavrix::app {

/// The dropdown panel's state: the stored page and its layout settings, whether the pages can show, the
/// figures of the overview's cards and the apps using the most with their hover and quit question.
/// Reads and writes "dropdownTab", reads "dropdownStyle", "dropdownMaterial" and "cardDetails".
class DropdownModel : public InlineQuitModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    /// The window opener: anything with open(QString) and bringMainToFront().
    Q_PROPERTY(QObject* windows READ windows WRITE setWindows NOTIFY monitorChanged)
    /// On screen: only then does the model follow the snapshots.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// The page shown: a page's raw value.
    Q_PROPERTY(QString selection READ selection NOTIFY settingsChanged)
    /// The stored "dropdownTab" as it is (a number or any text is left alone).
    Q_PROPERTY(QString storedTab READ storedTab NOTIFY settingsChanged)
    /// [{value, title, symbol}] of the nine tabs.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(bool listStyle READ listStyle NOTIFY settingsChanged)
    Q_PROPERTY(bool solid READ solid NOTIFY settingsChanged)
    Q_PROPERTY(bool cardDetails READ cardDetails NOTIFY settingsChanged)
    /// A view is counted and a snapshot is there: the pages show; otherwise the loading text.
    /// The global hot key as the footer names it: only while the app holds it (never on Wayland), else empty.
    Q_PROPERTY(QString hotKey READ hotKey NOTIFY hotKeyChanged)
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    /// {cpu: {value, unit}, fan: {value, unit}, down: {value, unit}, up: {value, unit}}
    Q_PROPERTY(QVariantMap figures READ figures NOTIFY figuresChanged)
    /// The apps using the most, at most four, one row per place in the list.
    Q_PROPERTY(tavrix::app::BusiestRows* busiest READ busiest CONSTANT)
    /// Counts the snapshots taken in; a binding that passes it to `seriesOf` is renewed with each one.
    Q_PROPERTY(int revision READ revision NOTIFY snapshotChanged)

public:
    explicit DropdownModel(QObject* parent = nullptr);
    ~DropdownModel() override;

    /// The settings every panel reads and writes; set once by the application (tests set their own).
    static void setSharedStore(SettingsStore* store);
    /// How the app quits (the application's orderly quit unless a test says otherwise).
    static void setQuitAction(std::function<void()> quit);
    /// Whether the app holds the global hot key now (none: it never does).
    static void setHotKeyHeld(std::function<bool()> held);

    QObject* windows() const { return windows_; }
    void setWindows(QObject* windows);
    bool active() const { return active_; }
    void setActive(bool active);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);

    QString selection() const;
    QString storedTab() const;
    QVariantList tabs() const;
    bool listStyle() const;
    bool solid() const;
    bool cardDetails() const;
    bool live() const;
    QString hotKey() const;
    QVariantMap figures() const { return figures_; }
    BusiestRows* busiest() { return &busiest_; }
    int revision() const { return revision_; }

    /// The panel came on screen for a tray item that opens `opens` (empty keeps the stored page).
    Q_INVOKABLE void appeared(const QString& opens);
    /// The panel went: its hover and quit question are dropped.
    Q_INVOKABLE void disappeared();
    /// A tab or tile chose this page: stored in "dropdownTab".
    Q_INVOKABLE void select(const QString& page);
    /// The page a metric's tile opens.
    Q_INVOKABLE QString pageFor(const QString& metric) const;
    /// A page's title.
    Q_INVOKABLE QString sectionTitle(const QString& page) const;
    /// The help of a tile that opens `page`.
    Q_INVOKABLE QString tileHelp(const QString& page) const;
    /// The header's update button and its help for the version that is ready.
    Q_INVOKABLE QString updateLabel(const QString& version) const;
    Q_INVOKABLE QString updateHelp(const QString& version) const;
    /// A metric's graph series as points (x: seconds since 1970, y: 0…1); "upload" is the upload series.
    /// Only that series crosses into the view, not every graph's each turn. `revision` only ties the calling
    /// binding to the snapshots.
    Q_INVOKABLE QVariant seriesOf(const QString& metric, int revision = 0) const;

    /// Opens and fronts the main window, on `section` when given (stored in "lastSection" first).
    Q_INVOKABLE void openMain(const QString& section = QString());
    /// Quits the app the orderly way.
    Q_INVOKABLE void quitApp();

signals:
    void monitorChanged();
    void activeChanged();
    void settingsChanged();
    void liveChanged();
    void snapshotChanged();
    void figuresChanged();
    void hotKeyChanged();

protected:
    QVariantList quitRows() const override { return busiest_.quitRows(); }
    std::vector<AppUsage> quitCandidates(const LiveSnapshot& snapshot) const override;
    Monitor* quitMonitor() const override { return monitor_; }

private:
    void refresh();
    void watchSettings();
    void tellLive();

    QPointer<Monitor> monitor_;
    QPointer<QObject> windows_;
    bool active_ = true;
    QVariantMap figures_;
    BusiestRows busiest_;
    QVariantMap history_;
    int revision_ = 0;
    /// `live` as last told, so that a turn tells only a change.
    bool wasLive_ = false;
    std::vector<SettingsStore::Subscription> subscriptions_;
};

} // namespace tavrix::app
