// What a new snapshot tells the views: only the properties and rows whose values changed notify.

#include "Controls/VocabularyModels.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/DropdownPageModel.hpp"
#include "Main/AppTableModel.hpp"
#include "Main/OverviewModel.hpp"
#include "MonitorRig.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;
using tavrix::test::MonitorRig;

namespace {

// Everything but the time and the CPU's user share is fixed, so two samples differ only in what
// the test changes on purpose.
LiveSnapshot sample(double seconds, double cpuUser) {
    LiveSnapshot s = MonitorRig::defaultSnapshot(SampleDetail::full);
    s.date = wallTimeFromSeconds1970(1'800'000'000.0 + seconds);
    s.cpu->user = cpuUser;
    s.cpu->system = 0.1;
    s.memory->total = 16ULL << 30;
    s.memory->app = 4ULL << 30;
    s.networkInPerSecond = 2048;
    s.networkOutPerSecond = 512;
    s.diskReadPerSecond = 4096;
    s.cpuTemperature = 55;
    s.processCount = 120;
    s.appCount = 1;
    return s;
}

/// Counts every notifying signal of an object.
struct Spies {
    std::map<std::string, std::unique_ptr<QSignalSpy>> bySignal;
    // Names must be full signatures such as "changed()", since they are normalised and looked up
    // in the meta-object. An unknown name fails the test but gets no spy; EXPECT is used because
    // ASSERT cannot return from a constructor.
    Spies(QObject* object, std::initializer_list<const char*> signalNames) {
        for (const char* name : signalNames) {
            const QMetaObject* meta = object->metaObject();
            int index = meta->indexOfSignal(QMetaObject::normalizedSignature(name).constData());
            EXPECT_GE(index, 0) << name;
            if (index >= 0) bySignal[name] = std::make_unique<QSignalSpy>(object, meta->method(index));
        }
    }
    // Returns a copy, so callers may index it freely; a name without a spy reads as 0.
    std::map<std::string, int> counts() const {
        std::map<std::string, int> out;
        for (const auto& [name, spy] : bySignal)
            out[name] = static_cast<int>(spy->count());
        return out;
    }
};

} // namespace

TEST(MonitorPublish, aTurnThatMovesOneFigureNotifiesOnlyWhatShowsIt) {
    MonitorRig rig;
    auto& monitor = rig.build();
    // The store is set before the DropdownModel below is constructed.
    DropdownModel::setSharedStore(rig.settings.get());

    std::map<std::string, std::unique_ptr<MetricModel>> metrics;
    for (const char* name : {"cpu", "memory", "network", "disk", "temperature"}) {
        auto model = std::make_unique<MetricModel>();
        model->setMetric(name);
        // The handle is given once, before any sample exists. Later samples reach the model
        // through it, without another setSnapshot.
        model->setSnapshot(monitor.snapshotHandle());
        metrics[name] = std::move(model);
    }
    OverviewModel overview(rig.settings.get());
    overview.setMonitor(&monitor);
    DropdownModel dropdown;
    dropdown.setMonitor(&monitor);
    DropdownPageModel memoryPage;
    memoryPage.setMonitor(&monitor);
    memoryPage.setSection("memory");
    AppTableModel table;
    table.setColumnSet("overview");
    table.setLimit(5);
    table.setSnapshot(monitor.snapshotHandle());

    // The first sample fills every model before the spies are attached, so the signals of that
    // initial filling are not counted.
    monitor.apply(sample(0, 0.2));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_TRUE(overview.hasSnapshot());

    std::map<std::string, std::unique_ptr<Spies>> metricSpies;
    for (auto& [name, model] : metrics)
        metricSpies[name].reset(
            new Spies(model.get(), {"changed()", "figuresChanged()", "statsChanged()", "overviewStatsChanged()"}));
    for (auto& [name, model] : metrics) {
        // As a view does: it reads the lists it listens to.
        model->stats();
        model->overviewStats();
    }
    Spies overviewSpies(&overview,
                        {"changed()", "hasSnapshotChanged()", "tilesChanged()", "settingsChanged()", "peekChanged()"});
    Spies dropdownSpies(&dropdown, {"snapshotChanged()", "figuresChanged()", "liveChanged()", "settingsChanged()"});
    Spies pageSpies(&memoryPage, {"layoutChanged()", "appsChanged()", "statsChanged()", "batteryStatusChanged()",
                                  "storageUsedChanged()"});
    Spies tableSpies(&table,
                     {"dataChanged(QModelIndex,QModelIndex,QList<int>)", "modelReset()",
                      "rowsInserted(QModelIndex,int,int)", "rowsRemoved(QModelIndex,int,int)", "rowsChanged()"});

    // A second later only the CPU's load moved.
    monitor.apply(sample(1, 0.3));

    for (auto& [name, spies] : metricSpies) {
        auto counts = spies->counts();
        EXPECT_EQ(counts["changed()"], 0) << name;
        if (name == "cpu") {
            EXPECT_EQ(counts["figuresChanged()"], 1) << name;
        } else {
            // Memory, network, disk and temperature received the same values again, so a signal
            // here would mean the model announces each sample rather than each change.
            EXPECT_EQ(counts["figuresChanged()"], 0) << name;
            EXPECT_EQ(counts["statsChanged()"], 0) << name;
            EXPECT_EQ(counts["overviewStatsChanged()"], 0) << name;
        }
    }
    // The graphs move every turn; the tiles' texts did not.
    EXPECT_EQ(overviewSpies.counts(), (std::map<std::string, int>{{"changed()", 1},
                                                                  {"hasSnapshotChanged()", 0},
                                                                  {"peekChanged()", 0},
                                                                  {"settingsChanged()", 0},
                                                                  {"tilesChanged()", 0}}));
    // One refresh a turn, and its figures (temperature, fan, rates) stood still.
    EXPECT_EQ(dropdownSpies.counts(),
              (std::map<std::string, int>{
                  {"figuresChanged()", 0}, {"liveChanged()", 0}, {"settingsChanged()", 0}, {"snapshotChanged()", 1}}));
    // The app's own row is the same in both samples although the machine's load rose, so the table
    // must neither reset nor touch a cell.
    for (const auto& [name, count] : tableSpies.counts())
        EXPECT_EQ(count, 0) << name;
    // The memory page shows none of the figures that moved, so it stays silent too.
    for (const auto& [name, count] : pageSpies.counts())
        EXPECT_EQ(count, 0) << name;

    // The download rate moved: the network's figures and the dropdown's, nothing else.
    for (auto& [name, spies] : metricSpies)
        for (auto& [signal, spy] : spies->bySignal)
            spy->clear();
    // The CPU share repeats the last sample's 0.3. Apart from the time, only the download rate
    // differs, rising from 2 KiB/s to 8 MiB/s.
    LiveSnapshot faster = sample(2, 0.3);
    faster.networkInPerSecond = 8ULL << 20;
    monitor.apply(faster);
    // The metric spies were cleared just before, because the CPU's still held the one signal from
    // the previous turn.
    for (auto& [name, spies] : metricSpies)
        EXPECT_EQ(spies->counts()["figuresChanged()"], name == "network" ? 1 : 0) << name;
    // The dropdown's spy was not cleared, but this signal stood at 0 after the last turn, so the 1
    // belongs to this sample.
    EXPECT_EQ(dropdownSpies.counts()["figuresChanged()"], 1);

    // The settings die with the rig at the end of the test, so the shared pointer to them must go
    // first.
    DropdownModel::setSharedStore(nullptr);
}

TEST(MonitorPublish, onlyTheOpenPeekCarriesRowsAndAClosedOneKeepsItsLastOnes) {
    MonitorRig rig;
    auto& monitor = rig.build();
    OverviewModel overview(rig.settings.get());
    overview.setMonitor(&monitor);
    monitor.apply(sample(0, 0.2));
    // Unpacks the nested map of a tile. A missing "peek" key converts to an empty map, so a tile
    // without rows reads as empty here.
    auto peekOf = [&](const char* section) { return overview.tile(section).toMap().value("peek").toMap(); };
    EXPECT_TRUE(peekOf("cpu").isEmpty());
    // A closed peek costs the tile only its rows; the short text naming the top entry is still
    // filled.
    EXPECT_FALSE(overview.tile("cpu").toMap().value("top").toString().isEmpty());

    QSignalSpy tiles(&overview, &OverviewModel::tilesChanged);
    overview.togglePeek("cpu");
    // Opening must announce the tiles at once, since the rows have to appear without waiting for
    // the next sample. The one app in the sample gives one row.
    EXPECT_EQ(tiles.count(), 1);
    ASSERT_FALSE(peekOf("cpu").isEmpty());
    EXPECT_EQ(peekOf("cpu").value("rows").toList().size(), 1);
    // Opening one section's peek must not fill another's.
    EXPECT_TRUE(peekOf("memory").isEmpty());

    // Closed, the panel keeps the rows it showed while it fades; they are not renewed each turn.
    const QVariantMap shown = peekOf("cpu");
    overview.closePeek();
    EXPECT_EQ(peekOf("cpu"), shown);
    // Drops the signals from opening and closing, so the count below covers the next sample alone.
    tiles.clear();
    monitor.apply(sample(1, 0.3));
    // The CPU's load rose from 0.2 to 0.3, which would have renewed an open CPU peek. With the
    // panel closed, no tile may notify.
    EXPECT_EQ(tiles.count(), 0);
}
