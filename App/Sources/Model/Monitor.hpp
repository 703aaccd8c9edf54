#pragma once

#include "MonitorServices.hpp"
#include "SnapshotHandle.hpp"
#include "Strain.hpp"
#include "Vocabulary/GraphPoint.hpp"
#include "Vocabulary/Metric.hpp"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix::app {

/// The one app model: owns the sampling loop and its pace, publishes each snapshot with the graph series,
/// per-app averages and the menu-bar copy, keeps Bluetooth fresh, quits apps, shows toasts and follows the
/// output volume. Lives on the main thread; every view reads it.
class Monitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model is made once by the application")

    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshotHandle CONSTANT)
    Q_PROPERTY(tavrix::app::SnapshotHandle* menuBarSnapshot READ menuBarSnapshotHandle CONSTANT)
    Q_PROPERTY(QString strainText READ strainText NOTIFY strainChanged)
    Q_PROPERTY(QString toast READ toastText NOTIFY toastChanged)
    Q_PROPERTY(QString soundSymbol READ soundSymbolText NOTIFY soundSymbolChanged)
    Q_PROPERTY(qint64 audioDevicesVersion READ audioDevicesVersion NOTIFY audioDevicesVersionChanged)
    Q_PROPERTY(QStringList bluetoothBusy READ bluetoothBusyList NOTIFY bluetoothBusyChanged)
    Q_PROPERTY(QString systemIssue READ systemIssueText NOTIFY systemIssueChanged)
    Q_PROPERTY(bool isPreview READ isPreview NOTIFY isPreviewChanged)

public:
    /// The kind of a live surface: `compact` counts as a view, `window` (the main window) as a view and a window.
    enum ViewKind { compact, window };
    Q_ENUM(ViewKind)

    /// The seconds a pause may take while a surface is on screen: "refreshSeconds" has no upper bound of its
    /// own, but a pause is kept to a year so that doubling it and the timers' clocks cannot overflow.
    static constexpr std::int64_t maxRefreshSeconds = 365LL * 24 * 3600;
    /// How long a connection attempt may take before it counts as failed.
    static constexpr double connectTimeout = 30;

    template <class T> struct Timed {
        WallTime time;
        T value;
        bool operator==(const Timed&) const = default;
    };
    using Series = std::vector<GraphPoint>;
    using SeriesMap = std::map<Metric::Kind, Series>;

    explicit Monitor(MonitorServices services, QObject* parent = nullptr);
    ~Monitor() override;

    // Lifecycle and views.
    Q_INVOKABLE void start();
    Q_INVOKABLE void startPreview();
    Q_INVOKABLE void viewAppeared(int kind);
    Q_INVOKABLE void viewDisappeared(int kind);
    Q_INVOKABLE void refreshMenuBar();

    // Bluetooth.
    void refreshBluetooth(std::function<void()> then = {});
    Q_INVOKABLE void bluetoothPageAppeared();
    Q_INVOKABLE void bluetoothPageDisappeared();
    /// Connects (true) or disconnects the device; `done` gets the outcome on the main thread.
    void setConnected(bool connect, const BluetoothDevice& device, std::function<void(bool)> done = {});

    // Apps, toasts and sound.
    /// Asks the app to quit; `done` gets true when at least one of its processes was asked to end.
    void quit(const std::string& appId, std::function<void(bool)> done = {});
    void quitWithToast(const AppUsage& app);
    void show(const std::string& toast);
    Q_INVOKABLE void setVolume(double value);
    Q_INVOKABLE void setMuted(bool muted);
    /// Makes the listed output with this id the default, shown at once; the sound is read again at the
    /// server's change event (`audioDevicesChanged`). An id no longer listed changes nothing.
    Q_INVOKABLE void setOutput(quint32 deviceId);
    void audioDevicesChanged();
    /// The Insights report over `days` (1 to 30); `done` gets absent without a history store.
    void insights(std::int64_t days, std::function<void(std::optional<InsightsReport>)> done);
    /// Empties the history store (nothing without one); a report asked for afterwards reflects it.
    void deleteHistory();
    /// Whether a history store answers reports.
    bool hasHistory() const { return static_cast<bool>(services_.report); }
    /// Puts a fresh reading of the sound output into the published snapshot (no snapshot: nothing).
    void replaceSound(std::optional<SoundSnapshot> sound);
    /// The services the model runs on (the pages use its scheduler, settings and alert centre).
    const MonitorServices& services() const { return services_; }

    // What the views read.
    const LiveSnapshot* snapshot() const { return snapshot_.get(); }
    const LiveSnapshot* menuBarSnapshot() const { return menuBarSnapshot_.get(); }
    SnapshotHandle* snapshotHandle() { return &snapshotHandle_; }
    SnapshotHandle* menuBarSnapshotHandle() { return &menuBarHandle_; }
    const std::optional<Strain>& strain() const { return strain_; }
    const std::optional<SystemActivity>& systemIssue() const { return systemIssue_; }
    const std::optional<std::string>& toast() const { return toast_; }
    const std::string& soundSymbol() const { return soundSymbol_; }
    std::int64_t audioDevicesVersion() const { return audioDevicesVersion_; }
    const std::optional<BluetoothSnapshot>& bluetooth() const { return bluetooth_; }
    const std::set<std::string>& bluetoothBusy() const { return bluetoothBusy_; }
    std::int64_t visibleViews() const { return visibleViews_; }
    std::int64_t visibleWindows() const { return visibleWindows_; }
    std::int64_t closedSamples() const { return closedSamples_; }
    bool isPreview() const { return isPreview_; }
    bool isRunning() const { return loopStarted_; }
    bool servicesStarted() const { return servicesStarted_; }
    const SeriesMap& menuBarHistory() const { return menuBarHistory_; }
    const std::map<std::string, std::vector<Timed<std::uint64_t>>>& memoryLog() const { return memoryLog_; }
    std::optional<WallTime> lastAppSample() const { return lastAppSample_; }

    /// The series of the last 65 s, every value a fraction (disk and network divided by their top).
    SeriesMap history() const;
    /// The upload series divided by the network top.
    Series uploadHistory() const;
    /// A series as a graph's points (x: seconds since 1970, y as stored).
    static QList<QPointF> points(const Series& series);
    /// Every metric's graph series and "upload", as points, by the metric's raw value.
    QVariantMap seriesByMetric() const;
    /// The ceiling of the disk or network graph in bytes per second; absent for other metrics.
    std::optional<double> graphTop(Metric metric) const;
    /// A peak in bytes per second rounded up the ladder 0.1 … 5000 MiB/s (10,000 MiB/s above).
    static double niceTop(double peak);

    /// Whether the pause of the loop should save energy now (settings and the last power reading).
    bool savingEnergy() const;
    /// The pause after a turn, in seconds.
    double pauseSeconds() const;

    // Pure steps of applying a snapshot.
    static void record(double value, WallTime at, Series& series);
    static std::vector<AppUsage> withWatts(std::vector<AppUsage> rows, std::optional<double> systemWatts);
    static std::vector<AppUsage> present(std::vector<AppUsage> rows, const std::optional<SystemActivity>& issue);
    /// The power draw shared among the apps.
    static std::optional<double> powerDraw(const LiveSnapshot& merged);

    /// One sampling turn's result (the loop calls it; tests and benchmarks may too).
    void apply(LiveSnapshot snapshot);

    QString strainText() const;
    QString toastText() const;
    QString soundSymbolText() const;
    QStringList bluetoothBusyList() const;
    QString systemIssueText() const;

signals:
    void snapshotChanged();
    void menuBarChanged();
    void strainChanged();
    void systemIssueChanged();
    void toastChanged();
    void soundSymbolChanged();
    void audioDevicesVersionChanged();
    void bluetoothChanged();
    void bluetoothBusyChanged();
    void isPreviewChanged();
    void visibleViewsChanged();

private:
    void startServices();
    void startSampling();
    void turn();
    SampleDetail nextDetail();
    void pause();
    void cutPause();
    using Ending = std::shared_ptr<platform::AppTermination::Ending>;
    /// Asks the app to quit; `done` gets what was asked to end (null: nothing).
    void ask(const std::string& appId, std::function<void(const Ending&)> done);
    /// Shows `ended` once `ending` has ended, or `asked` when it has not after the quit checks.
    void toastWhenEnded(const Ending& ending, std::string ended, std::string asked, int checks);
    void refreshSoon(std::shared_ptr<platform::AppTermination::Ending> ending);
    void pollEnding(std::shared_ptr<platform::AppTermination::Ending> ending, int failed);
    void bluetoothAlertTurn();
    void bluetoothPageTurn(std::uint64_t generation);
    void finishConnect(const std::string& address, bool outcome, std::function<void(bool)> done);
    void readPowerAndThermal();

    void recordHistory(const LiveSnapshot& snapshot);
    void updateSystemIssue(const LiveSnapshot& snapshot);
    void recordAppCPU(const LiveSnapshot& snapshot);
    void recordAppMemory(const LiveSnapshot& snapshot);
    AppUsage withAverages(AppUsage row, WallTime now) const;
    void updateMenuBar(const std::shared_ptr<const LiveSnapshot>& snapshot);
    void updateSoundSymbol();
    void publish(std::shared_ptr<const LiveSnapshot> snapshot);
    bool keepHistory() const;

    /// A timer that holds the model weakly and forgets itself once run.
    Scheduler::TimerId later(double seconds, std::function<void()> job);
    void cancelTimer(std::optional<Scheduler::TimerId>& id);
    /// Posts `job` to the main thread; it does nothing once the model is gone.
    std::function<void(std::function<void()>)> poster() const;

    MonitorServices services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<const LiveSnapshot> snapshot_;
    /// What the user last set of the output's volume and mute, held over readings of the server for a moment:
    /// a reading taken before the change reached the server would otherwise put the old value back.
    struct LocalSound {
        std::optional<double> volume;
        std::optional<bool> muted;
        std::chrono::steady_clock::time_point until;
    };
    std::optional<LocalSound> localSound_;
    void holdLocalSound(LiveSnapshot& snapshot) const;
    void noteLocalSound(std::optional<double> volume, std::optional<bool> muted);
    SnapshotHandle snapshotHandle_;
    SeriesMap rawHistory_;
    Series rawUpload_;
    std::shared_ptr<const LiveSnapshot> menuBarSnapshot_;
    SnapshotHandle menuBarHandle_;
    SeriesMap menuBarHistory_;
    std::optional<Strain> strain_;
    std::optional<SystemActivity> systemIssue_;
    std::optional<WallTime> systemUnusualSince_;
    std::optional<WallTime> systemCalmSince_;
    std::optional<std::string> toast_;
    std::optional<BluetoothSnapshot> bluetooth_;
    std::uint64_t bluetoothReadsStarted_ = 0;
    std::uint64_t bluetoothShownRead_ = 0;
    std::optional<Scheduler::TimerId> bluetoothLoop_;
    std::uint64_t bluetoothPageGeneration_ = 0;
    bool bluetoothPageActive_ = false;
    std::optional<Scheduler::TimerId> bluetoothAlertLoop_;
    std::string soundSymbol_ = "speaker.wave.2.fill";
    std::int64_t audioDevicesVersion_ = 0;
    std::int64_t visibleViews_ = 0;
    std::int64_t visibleWindows_ = 0;
    std::optional<WallTime> lastAppSample_;
    std::int64_t closedSamples_ = 0;
    bool loopStarted_ = false;
    bool servicesStarted_ = false;
    std::optional<Scheduler::TimerId> sleeper_;
    std::optional<WallTime> menuBarUpdatedAt_;
    bool isPreview_ = false;
    std::map<std::string, std::vector<Timed<double>>> cpuLog_;
    std::map<std::string, std::vector<Timed<double>>> gpuLog_;
    std::map<std::string, std::vector<Timed<std::uint64_t>>> memoryLog_;
    std::set<std::string> bluetoothBusy_;
    platform::PowerModeState power_;
    ThermalState thermal_ = ThermalState::nominal;
    std::set<Scheduler::TimerId> timers_;
};

} // namespace tavrix::app
