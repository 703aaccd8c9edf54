// The Insights, Sound and Bluetooth pages rendered offscreen with fixture data, light and dark, and driven
// by clicks against the app model and the sound router.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Insights/InsightsPageModel.hpp"
#include "Model/StoreStatus.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SoundPage/InputHalfModel.hpp"
#include "SoundPage/SoundPageModel.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// QStringLiteral accepts only a string literal, so the build must define TAVRIX_APP_FIXTURES with
// its quotes.
const QString kFixtures = QStringLiteral(TAVRIX_APP_FIXTURES);

// Returns the nth visible item of this name, counted from 0, or null when there are fewer. The
// walk follows the visual tree depth first, a parent before its children and siblings in
// childItems order, and starts with the item itself. Hidden items do not count, so null means "not
// shown", which several tests rely on. The start item must not be null and nth must not be
// negative.
QQuickItem* findItem(QQuickItem* item, const QString& name, int nth = 0) {
    std::vector<QQuickItem*> found;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == name && i->isVisible()) found.push_back(i);
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(item);
    return nth < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(nth)] : nullptr;
}

// Follows QObject ownership instead of the visual tree, so it also finds hidden items and objects
// that are no items at all, such as a page's model. Gives null when nothing has both the name and
// the type.
template <class T> T* findObject(QQuickItem* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// Takes a point in scene coordinates, as mapToScene returns them. sendEvent delivers straight
// away, so the window has handled press and release before the wait at the end.
void clickAt(QQuickWindow* window, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    test::pump(20);
}

// Clicks at half the item's height and at the fraction fx of its width, so 0.25 lands in the left
// half of a two-part switch. A null item is a failure, but ASSERT leaves only this helper: the
// calling test carries on.
void click(QQuickWindow* window, QQuickItem* item, double fx = 0.5) {
    ASSERT_NE(item, nullptr);
    clickAt(window, item->mapToScene(QPointF(item->width() * fx, item->height() / 2)));
}

// The window passes key events to the item with active focus, so the page has to hold the focus
// for this to reach it.
void pressEscape(QQuickWindow* window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    test::pump(20);
}

// Base of the page tests. ViewRig brings the QML engine and the fake appearance; this class fixes
// the locale and the look, so that texts and pictures do not depend on the machine, and collects
// logged messages for the whole test. A test body loads a page into a ViewHost, drives it, and
// need not check the log itself.
class PageViews : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Without animations a picture taken after a short wait shows the final state, not one on
        // the way to it.
        appearance.setAnimationsEnabled(false);
        appearance.setColorScheme(platform::ColorScheme::light);
    }
    void TearDown() override {
        // Cleared while the rig still exists: the base class is destroyed only after TearDown.
        Theme::setShared(nullptr);
        QLocale::setDefault(QLocale::system());
        // The test's local page and host are gone by now, so a warning logged while they were torn
        // down fails the test too.
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    }

    /// Renders the loaded page light and dark into screenshots/<folder>/<name>-light.png and -dark.png.
    void shoot(test::ViewHost& host, const char* folder, const char* name) {
        const QString dir = test::screenshotFolder() + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(dir);
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            QImage image = host.render(100);
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_TRUE(image.save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(dir, QLatin1String(name), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // Puts back the scheme SetUp chose, so steps after the pictures run in light again.
        appearance.setColorScheme(platform::ColorScheme::light);
    }

    // Built after the ViewRig base and before SetUp, so it is already collecting when a page
    // loads.
    test::MessageCollector messages;
};

// Insights

WallTime localDay(int offset) {
    // Midnight in local time, offset days after a fixed start day. Adding calendar days rather
    // than 86400 seconds keeps every value at midnight when the clocks change.
    QDateTime t(QDate(2026, 3, 2).addDays(offset), QTime(0, 0));
    return wallTimeFromSeconds1970(static_cast<double>(t.toSecsSinceEpoch()));
}

// Builds a report over the given days in which only the last ones, daysOfData rounded up, hold
// values. Totals and app rows are the same whatever the arguments. Pass at least 3 days, because
// the busiest day is the third from the end.
InsightsReport fullReport(int days, double daysOfData) {
    InsightsReport r;
    r.daysOfData = daysOfData;
    r.averageCPU = 0.234;
    // Exactly 12 × 1024³ bytes, while the disk figures are round in powers of ten.
    r.averageMemoryUsed = 12'884'901'888;
    r.energyWattHours = 1830;
    r.diskWritten = 150'000'000'000;
    for (int i = 0; i < days; ++i) {
        // For 30 days with 2.4 days of data, 2.4 rounds up to 3 and days 27, 28 and 29 are active;
        // the 27 before them stay at zero.
        const bool active = i >= days - static_cast<int>(std::ceil(daysOfData));
        // The wave runs from 0 to 1 and scales each series: CPU lies between 0.1 and 0.4, memory
        // between 9e9 and 13e9.
        const double w = active ? 0.5 + 0.5 * std::sin(i * 0.9) : 0;
        r.dailyCPU.push_back({localDay(i), active ? 0.1 + 0.3 * w : 0});
        r.dailyMemory.push_back({localDay(i), active ? 9e9 + 4e9 * w : 0});
        r.dailyEnergy.push_back({localDay(i), active ? 40 + 30 * w : 0});
        r.dailyWritten.push_back({localDay(i), active ? 3e9 + 5e9 * w : 0});
    }
    // A bell curve with its top at hour 14: 0.08 + 0.3 = 0.38 there, about 0.095 at hour 8. Hours
    // outside 8 to 22 keep their initial value.
    for (int h = 8; h < 23; ++h)
        r.cpuByHour[static_cast<std::size_t>(h)] = 0.08 + 0.3 * std::exp(-(h - 14) * (h - 14) / 12.0);
    r.hoursAwake = 212.5;
    r.busiestDay = DayValue{localDay(days - 3), 0.41};
    auto app = [](const char* name, std::optional<std::string> path, double cpu, double mem, double wr) {
        AppTotal a;
        // The id is the path, or the name where there is no path. It has to be read before the
        // path is moved away two lines below.
        a.id = path.value_or(name);
        a.name = name;
        a.bundlePath = std::move(path);
        a.cpuSeconds = cpu;
        a.averageMemory = mem;
        a.diskWritten = wr;
        return a;
    };
    const std::string editor = (kFixtures + "/applications/org.example.Editor.desktop").toStdString();
    // Rows in falling order of CPU time, chosen for their edge cases: a name too long for its
    // column, apps without a path, a name with markup in it, a time with a fraction, and a seventh
    // row.
    r.apps = {app("Editor", editor, 41'000, 2.3e9, 1.4e9),
              app("Web Browser with a rather long name that must be cut", "/apps/browser.desktop", 30'500, 3.1e9, 8e8),
              app("Linux System", std::nullopt, 12'000, 1.2e9, 6e9),
              app("make", std::nullopt, 3'100, 4e8, 2e9),
              app("<b>Chat</b>", "/apps/chat.desktop", 754, 6e8, 1e7),
              app("Music", "/apps/music.desktop", 45.4, 2e8, 1e6),
              app("Hidden seventh", "/apps/seven.desktop", 10, 1e6, 0)};
    // Index 2 is the "Linux System" row, which takes the system identity's id in place of its
    // name. Reordering the list above breaks this.
    r.apps[2].id = AppIdentity::system().id;
    // Has the same path, and so the same id, as the browser among the apps, but carries only
    // network figures.
    AppTotal net = app("Web Browser", "/apps/browser.desktop", 0, 0, 0);
    net.networkIn = 4.2e9;
    net.networkOut = 6e8;
    r.networkApps = {net};
    r.deviceCharges = {{"Buds", 3}, {"Mouse", 1}};
    return r;
}

struct InsightsRig {
    test::MonitorRig rig;
    std::optional<InsightsReport> next;
    int deletes = 0;
    bool store = true;
    Monitor& build() {
        auto services = rig.services();
        if (store) {
            // Answers at once, within the call. While next is empty, done is not called at all and
            // the page stays without a report.
            services.report = [this](int days, WallTime, std::function<void(InsightsReport)> done) {
                if (!next) return;
                InsightsReport r = *next;
                // Cuts only the CPU days to the period asked for, and never lengthens them: 30
                // entries become 7 for a week, 7 stay 7 for a month. The other daily lists keep
                // their length.
                r.dailyCPU.resize(std::min<std::size_t>(r.dailyCPU.size(), static_cast<std::size_t>(days)));
                done(r);
            };
            // Deleting replaces next instead of clearing it, so the following request gets a
            // report of seven zero days and not silence.
            services.deleteHistory = [this] {
                ++deletes;
                InsightsReport empty;
                for (int i = 0; i < 7; ++i)
                    empty.dailyCPU.push_back({localDay(i), 0});
                next = empty;
            };
        }
        // Built here rather than by rig.build(), so that the callbacks set above are part of the
        // services.
        rig.monitor = std::make_unique<Monitor>(services);
        return *rig.monitor;
    }
};

} // namespace

TEST_F(PageViews, insightsPageStates) {
    struct Case {
        const char* name;
        bool store;
        std::optional<InsightsReport> report;
        const char* off = ""; // why history is off
    } cases[] = {
        {"no-report", false, std::nullopt},
        {"warming-up", true, fullReport(30, 2.4)},
        {"full", true, fullReport(30, 30)},
        {"empty", true, InsightsReport{}},
        {"history-off", true, InsightsReport{}, "History is off for this run: the history folder cannot be written."},
    };
    for (const auto& c : cases) {
        // The status is shared across the process: each case sets it before its page loads, and
        // the end of the test returns it to recording for the tests that follow.
        StoreStatus::shared().setHistoryStatus(
            {*c.off ? HistoryStatus::State::off : HistoryStatus::State::recording, c.off});
        InsightsRig h;
        h.store = c.store;
        h.next = c.report;
        Monitor& monitor = h.build();
        test::ViewHost host(engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/InsightsPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)}}));
        shoot(host, "insights", c.name);
        auto* model = findObject<InsightsPageModel>(host.root(), "insightsModel");
        ASSERT_NE(model, nullptr);
        // An empty report still counts as a report: the "empty" case expects hasReport and the
        // delete button, and only "no-report" goes without them.
        EXPECT_EQ(model->hasReport(), c.report.has_value()) << c.name;
        EXPECT_EQ(findItem(host.root(), "deleteHistoryButton") != nullptr, c.report.has_value()) << c.name;
        if (*c.off) {
            EXPECT_EQ(findItem(host.root(), "noticeTitle")->property("text").toString(), "History is off");
            EXPECT_EQ(findItem(host.root(), "noticeText")->property("text").toString(), c.off);
            EXPECT_EQ(findItem(host.root(), "warmingUpDay"), nullptr); // no day count
        }
    }
    StoreStatus::shared().setHistoryStatus({HistoryStatus::State::recording, ""});
}

TEST_F(PageViews, insightsPeriodDeleteAndOpen) {
    InsightsRig h;
    h.next = fullReport(30, 10);
    Monitor& monitor = h.build();
    test::ViewHost host(engine);
    ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/InsightsPage.qml"),
                          {{"monitor", QVariant::fromValue(&monitor)}}));
    host.render(50);
    auto* model = findObject<InsightsPageModel>(host.root(), "insightsModel");
    ASSERT_TRUE(model->hasReport());

    // "Last 7 days" stores 7 and shows seven days.
    QQuickItem* period = findItem(host.root(), "periodSwitch");
    click(host.window(), period, 0.25);
    EXPECT_EQ(h.rig.settings->integer("insightsDays", 0), 7);
    EXPECT_EQ(model->days(), 7);
    // The rig cuts its 30 days to the number asked for, so seven entries prove that the page asked
    // again with the new period.
    EXPECT_EQ(model->report()->dailyCPU.size(), 7u);

    // "Delete history…", then "Delete History": the store is emptied and the page starts at day 1.
    click(host.window(), findItem(host.root(), "deleteHistoryButton"));
    test::pump(50);
    // Searched from the window's content item and not from the page root, because Qt Quick places
    // a popup outside the items of the page that opens it.
    QQuickItem* confirm = findItem(host.window()->contentItem(), "confirmDeleteButton");
    click(host.window(), confirm);
    EXPECT_EQ(h.deletes, 1);
    // Comes from the report the delete callback left in next, whose daysOfData still has its
    // initial value.
    EXPECT_EQ(model->warmingUpText(), "Day 1 of 7");
    // The deletion left an empty report behind, so a full one is put back and the model is
    // switched off and on before the network button is looked for.
    h.next = fullReport(30, 10);
    model->setActive(false);
    model->setActive(true);

    // "Open Network" asks the window for the Network page.
    host.render(50);
    QString asked;
    QObject::connect(model, &InsightsPageModel::navigate, [&](const QString& s) { asked = s; });
    click(host.window(), findItem(host.root(), "open-network"));
    EXPECT_EQ(asked, "network");
    EXPECT_EQ(host.root()->property("selection").toString(), "network");
}

// Bluetooth

namespace {

BluetoothDevice btDevice(std::string name, std::optional<std::string> kind, std::vector<BluetoothDevice::Battery> b,
                         std::optional<std::int64_t> rssi, int n) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.kind = std::move(kind);
    d.batteries = std::move(b);
    // The number becomes the last digit of the address, so keep n between 0 and 9. It lets a test
    // tell devices apart: the paired device, built with 4, has the address ending in 04 that the
    // connect test expects.
    d.address = "AA:BB:CC:DD:EE:0" + std::to_string(n);
    d.rssi = rssi;
    return d;
}

// Three connected devices and one paired. The earbud case at 15 is lower than the keyboard at 18,
// yet the battery line test expects the keyboard, so this data also shows that the case is not
// what gets reported.
BluetoothSnapshot devices() {
    BluetoothSnapshot s;
    s.isOn = true;
    s.isDiscoverable = false;
    s.connected = {btDevice("Studio Buds", "Headphones", {{"Left", 80}, {"Right", 76}, {"Case", 15}}, -58, 1),
                   btDevice("MX Keys", "Keyboard", {{"Battery", 18}}, -70, 2),
                   btDevice("<i>Mouse</i> with a long long long long long name", std::nullopt, {}, -80, 3)};
    s.paired = {btDevice("Anna's iPhone", std::nullopt, {}, std::nullopt, 4)};
    return s;
}

} // namespace

TEST_F(PageViews, bluetoothPageStates) {
    struct Case {
        const char* name;
        std::optional<BluetoothSnapshot> snapshot;
        const char* permission;
    } cases[] = {
        {"reading", std::nullopt, "granted"},
        {"off",
         [] {
             // Only the switch is changed and the device lists stay filled, so the picture shows
             // what the page does with devices while Bluetooth is off.
             auto s = devices();
             s.isOn = false;
             return s;
         }(),
         "granted"},
        {"no-adapter",
         [] {
             BluetoothSnapshot s;
             s.missing = BluetoothMissing::adapter;
             return s;
         }(),
         "granted"},
        {"devices", devices(), "granted"},
        {"permission-denied", devices(), "denied"},
        {"five-paired",
         [] {
             BluetoothSnapshot s;
             s.isOn = true;
             for (int i = 0; i < 5; ++i)
                 s.paired.push_back(btDevice("Paired " + std::to_string(i + 1),
                                             i == 0 ? std::optional<std::string>("Speaker") : std::nullopt, {},
                                             std::nullopt, i));
             return s;
         }(),
         "granted"},
    };
    for (const auto& c : cases) {
        test::MonitorRig rig;
        // Set before the page loads, because the page takes its reading on its own and only one
        // read is expected per case.
        rig.bluetoothReading = c.snapshot;
        Monitor& monitor = rig.build();
        test::ViewHost host(engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/BluetoothPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)}}));
        // Looked up as a plain QObject and used through property names, so the test needs no
        // header for the model's type.
        auto* model = findObject<QObject>(host.root(), "bluetoothModel");
        // A fixed host name keeps the pictures the same on every machine.
        model->setProperty("hostName", QStringLiteral("studio"));
        model->setProperty("permission", QString::fromLatin1(c.permission));
        shoot(host, "bluetooth", c.name);
        EXPECT_EQ(rig.bluetoothReads, 1) << c.name; // the page loop refreshed at once
    }
}

TEST_F(PageViews, bluetoothBatteryLineIsThePagesDiagnosis) {
    test::MonitorRig rig;
    rig.bluetoothReading = devices();
    Monitor& monitor = rig.build();
    test::ViewHost host(engine);
    ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/BluetoothPage.qml"),
                          {{"monitor", QVariant::fromValue(&monitor)}}));
    host.root()->setWidth(560); // narrow: the detail wraps instead of being cut
    host.render(50);
    QQuickItem* line = findItem(host.root(), "batteryLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("headline").toString(), "MX Keys battery is at 18%.");
    EXPECT_FALSE(line->property("detail").toString().isEmpty());
    EXPECT_EQ(test::cutTexts(line), QStringList());
    // The dot is the diagnosis' 7-point dot, in the page's orange; the text keeps the primary colour.
    std::vector<QQuickItem*> dots;
    // The dot has no object name, so it is found among the direct children by class and width.
    // QQuickRectangle is a private Qt class, hence the test by class name instead of a cast.
    for (QQuickItem* child : line->childItems())
        if (child->inherits("QQuickRectangle") && child->width() == 7) dots.push_back(child);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->property("color").value<QColor>(), host.root()->property("orange").value<QColor>());
}

TEST_F(PageViews, bluetoothConnectAndDisconnect) {
    test::MonitorRig rig;
    rig.bluetoothReading = devices();
    Monitor& monitor = rig.build();
    test::ViewHost host(engine);
    ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/BluetoothPage.qml"),
                          {{"monitor", QVariant::fromValue(&monitor)}}));
    host.render(50);

    click(host.window(), findItem(host.root(), "connectButton"));
    // The fake control only records the request; the outcome is open until the test calls done.
    ASSERT_EQ(rig.control.requests.size(), 1u);
    EXPECT_TRUE(rig.control.requests[0].connect);
    EXPECT_EQ(rig.control.requests[0].address, "AA:BB:CC:DD:EE:04");
    // The next reading is prepared before done reports success, so the refresh that follows finds
    // the device connected. It is copied into the connected list before the paired list is
    // cleared.
    auto joined = devices();
    joined.connected.push_back(joined.paired[0]);
    joined.paired.clear();
    rig.bluetoothReading = joined;
    rig.control.requests[0].done(true);
    rig.advance(1); // the model refreshes a second later
    host.render(50);
    EXPECT_NE(findItem(host.root(), "disconnectButton", 3), nullptr); // the fourth card joined the grid
    EXPECT_EQ(findItem(host.root(), "connectButton"), nullptr);

    // A failed disconnect says so on the card.
    click(host.window(), findItem(host.root(), "disconnectButton", 0));
    ASSERT_EQ(rig.control.requests.size(), 2u);
    EXPECT_FALSE(rig.control.requests[1].connect);
    // The reading is left unchanged, so the device stays among the connected ones and its card can
    // carry the message. Entry 0 below is the card whose button was clicked.
    rig.control.requests[1].done(false);
    rig.advance(1);
    auto* model = findObject<QObject>(host.root(), "bluetoothModel");
    EXPECT_EQ(model->property("state").toMap().value("connected").toList()[0].toMap().value("footnote").toString(),
              "Couldn’t disconnect");

    // Escape leads back to the Overview.
    pressEscape(host.window());
    EXPECT_EQ(host.root()->property("selection").toString(), "overview");
}

// Sound

namespace {

// A fake audio system with an app router and a monitor on top. Both work on the same audio object,
// so what a click changes in a device can come back in the monitor's snapshot. Add apps and change
// devices or flags first, then call build, which creates the router and starts the monitor; router
// is null until then.
struct SoundRig : test::AudioTestWorld {
    test::VirtualScheduler scheduler;
    std::unique_ptr<SettingsStore> store = makeMemorySettingsStore();
    AudioRouter::Status status = AudioRouter::Status::granted;
    // Declared after the scheduler and the store its environment refers to, so it is destroyed
    // before them.
    std::unique_ptr<AppAudioRouter> router;
    test::MonitorRig rig;
    bool withSound = true;
    bool muted = false;

    SoundRig() {
        audio.outputs.push_back(test::FakeAudioSystem::device(3, "HDMI / DisplayPort", "hdmi"));
        audio.outputs[0].channels = {0.62, 0.62};
        // The inputs are replaced as a whole, while the HDMI output above joins the list. Number 5
        // is the microphone, so inputs[0] is also the default input that the mute test looks at.
        audio.inputs = {test::FakeAudioSystem::device(5, "Microphone", "microphone"),
                        test::FakeAudioSystem::device(6, "Headset", "headset")};
        audio.inputs[0].channels = {0.42, 0.42};
        audio.defaultInput = 5;
    }
    // Call only after build. An unknown name throws, so a misspelt app fails the test with that
    // name as the message.
    const AudioApp& app(const std::string& name) const {
        for (const auto& a : router->rules().apps())
            if (a.name == name) return a;
        throw std::runtime_error(name);
    }
    Monitor& build() {
        AudioRouter::Environment env{audio, scheduler, *store};
        // Runs posted jobs at once on the calling thread, so a test can check the result straight
        // after the call.
        env.post = [](std::function<void()> job) { job(); };
        // Reads the member on each call, so the status is whatever the rig holds at that moment.
        env.permission = [this] { return status; };
        // A request for permission is refused straight away.
        env.requestPermission = [](std::function<void(bool)> done) { done(false); };
        env.lookup = lookup();
        router = std::make_unique<AppAudioRouter>(std::move(env));
        // Takes the place of the rig's default snapshot, adding the sound state read from the fake
        // devices at each sample. With withSound false the sound part stays as the default
        // snapshot has it.
        rig.make = [this](SampleDetail detail) {
            auto s = test::MonitorRig::defaultSnapshot(detail);
            if (withSound) {
                // Each sample first sets the output's mute from the flag, so a mute made by a
                // click lasts only until the next sample.
                audio.outputs[0].muted = muted;
                s.sound = SoundController::read(audio);
            }
            return s;
        };
        // The snapshot function is in place before the monitor is built and started, so the first
        // sample already uses it.
        Monitor& m = rig.build();
        m.start();
        return m;
    }
};

} // namespace

TEST_F(PageViews, soundPageStates) {
    struct Case {
        const char* name;
        std::function<void(SoundRig&)> set;
    } cases[] = {
        {"playing", [](SoundRig&) {}},
        {"muted", [](SoundRig& w) { w.muted = true; }},
        {"no-sound-state", [](SoundRig& w) { w.withSound = false; }},
        {"no-server",
         [](SoundRig& w) {
             w.withSound = false;
             w.audio.reachable = false;
         }},
        {"permission-banner", [](SoundRig& w) { w.status = AudioRouter::Status::notAsked; }},
        {"no-input",
         [](SoundRig& w) {
             w.audio.inputs.clear();
             w.audio.defaultInput.reset();
             w.audio.audioClients.clear();
             w.audio.playback.clear();
         }},
    };
    for (const auto& c : cases) {
        SoundRig w;
        w.addApp(100, "Music Player", 1, 10, true);
        w.addApp(101, "Video Call", 2, 11, true);
        w.addApp(102, "<b>Editor</b> with a very long name that does not fit", 3, 12, false);
        // Runs after the apps are added and before build: "no-input" has to clear the clients just
        // added, and the other cases must be in force when the first sample is taken.
        c.set(w);
        Monitor& monitor = w.build();
        // The page creates its own models, so the fake devices reach them through these defaults,
        // which must be set before the page loads.
        InputHalfModel::useByDefault(&w.audio, [] { return std::vector<std::string>{"Video Call"}; });
        SoundPageModel::useByDefault(&w.audio);
        test::ViewHost host(engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)},
                               {"router", QVariant::fromValue(static_cast<QObject*>(w.router.get()))}}));
        // Changed after the page has loaded, so the picture also depends on the row following the
        // router. The other cases keep the volumes they start with.
        if (std::string(c.name) == "playing") w.router->rules().setVolume(0.3, w.app("Video Call"));
        shoot(host, "sound", c.name);
        if (std::string(c.name) == "no-input") {
            // The level control stays in its row, with no value: nothing there can be moved or pressed.
            QQuickItem* level = findItem(host.root(), "inputLevel");
            ASSERT_NE(level, nullptr);
            EXPECT_FALSE(level->property("hasValue").toBool());
            EXPECT_FALSE(test::whyNotPressable(findItem(level, "muteButton")).isEmpty());
        }
        // The defaults point at this case's audio object, which ends with the loop body, so they
        // are cleared first.
        InputHalfModel::useByDefault(nullptr, {});
        SoundPageModel::useByDefault(nullptr);
    }
}

TEST_F(PageViews, eachAppsPickerShowsItsStoredOutputFromTheFirstFrame) {
    // As after a start: the app's output was chosen in an earlier run.
    SoundRig w;
    w.addApp(100, "Music Player", 1, 10, true);
    w.addApp(101, "Video Call", 2, 11, true);
    AppAudioSetting headphones;
    headphones.outputUID = "headphones";
    // Written before build creates the router, just as a choice from an earlier run would already
    // be in the store.
    w.store->set(AudioRouter::kSettingsKey,
                 encodeAppAudioSettings({{test::AudioTestWorld::id("Video Call"), headphones}}));
    Monitor& monitor = w.build();
    InputHalfModel::useByDefault(&w.audio, [] { return std::vector<std::string>{}; });
    SoundPageModel::useByDefault(&w.audio);
    test::ViewHost host(engine);
    ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                          {{"monitor", QVariant::fromValue(&monitor)},
                           {"router", QVariant::fromValue(static_cast<QObject*>(w.router.get()))}}));
    // Needed only while the page creates its models; the remaining steps work with the defaults
    // cleared.
    InputHalfModel::useByDefault(nullptr, {});
    SoundPageModel::useByDefault(nullptr);
    // Maps each app's name to its picker's text and index, as in "Headphones@2", so a right text
    // on a wrong index fails too. The name is read from the picker's grandparent, the row, so this
    // depends on how deep the picker sits in the QML.
    auto shown = [&] {
        std::map<QString, QString> byApp;
        // Asks for the first picker, the second and so on, and stops when findItem returns null.
        for (int i = 0; QQuickItem* picker = findItem(host.root(), "appOutputPicker", i); ++i)
            byApp[picker->parentItem()->parentItem()->property("name").toString()] =
                picker->property("displayText").toString() + "@" + picker->property("currentIndex").toString();
        return byApp;
    };
    const std::map<QString, QString> expected{{"Music Player", "Default output@0"}, {"Video Call", "Headphones@2"}};
    EXPECT_EQ(shown(), expected); // before the first frame
    host.render(50);
    // The same answer before and after rendering means that no picker starts on the default and
    // jumps to the stored output.
    EXPECT_EQ(shown(), expected);

    // A choice made later shows too, and so does going back to the default.
    w.router->rules().setOutput(std::string("speakers"), w.app("Music Player"));
    // No output UID means the default output, which is entry 0 of the picker.
    w.router->rules().setOutput(std::nullopt, w.app("Video Call"));
    host.render(20);
    EXPECT_EQ(shown(),
              (std::map<QString, QString>{{"Music Player", "Speakers@1"}, {"Video Call", "Default output@0"}}));
}

TEST_F(PageViews, soundControlsReachTheRouterAndTheDevices) {
    SoundRig w;
    w.addApp(100, "Music Player", 1, 10, true);
    w.addApp(101, "Video Call", 2, 11, true);
    Monitor& monitor = w.build();
    InputHalfModel::useByDefault(&w.audio, [] { return std::vector<std::string>{"Recorder"}; });
    SoundPageModel::useByDefault(&w.audio);
    test::ViewHost host(engine);
    ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                          {{"monitor", QVariant::fromValue(&monitor)},
                           {"router", QVariant::fromValue(static_cast<QObject*>(w.router.get()))}}));
    host.render(50);
    InputHalfModel::useByDefault(nullptr, {});
    SoundPageModel::useByDefault(nullptr);
    EXPECT_TRUE(w.router->visible());

    // A row's slider sets only that app, its mute button mutes it.
    QQuickItem* slider = findItem(host.root(), "appSlider", 1);
    // The slider is the second one found, counted from 0, and belongs to Video Call, the app added
    // second. Music Player is row 0, which the mute click below uses.
    click(host.window(), slider, 0.3);
    const double call = w.router->rules().volume(w.app("Video Call"));
    // The place clicked in the item and the slider's value need not agree exactly, so anything
    // from 0.22 to 0.38 passes.
    EXPECT_NEAR(call, 0.3, 0.08);
    // The untouched app stays at full volume, which shows that the click did not reach every row.
    EXPECT_EQ(w.router->rules().volume(w.app("Music Player")), 1.0);
    click(host.window(), findItem(host.root(), "appMuteButton", 0));
    EXPECT_TRUE(w.router->rules().setting(w.app("Music Player")).muted);

    // The master slider sets the output volume through the app model, its button mutes.
    QQuickItem* master = findItem(findItem(host.root(), "outputLevel"), "levelSlider");
    // Found inside outputLevel, because the input has a level control with a muteButton of its own
    // and a search from the page root could return the wrong one.
    click(host.window(), master, 0.75);
    // The volume is optional, so it must be known before the next line reads it.
    ASSERT_TRUE(monitor.snapshot()->sound->volume);
    EXPECT_NEAR(*monitor.snapshot()->sound->volume, 0.75, 0.08);
    click(host.window(), findItem(findItem(host.root(), "outputLevel"), "muteButton"));
    EXPECT_TRUE(monitor.snapshot()->sound->isMuted);

    // The input: "In use by" names the recorder; its mute button mutes the default input.
    QQuickItem* users = findItem(host.root(), "inputUsers");
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->property("text").toString(), "In use by Recorder");
    click(host.window(), findItem(findItem(host.root(), "inputLevel"), "muteButton"));
    // Compared as an optional, so a mute state that was never set fails just as false does.
    EXPECT_EQ(w.audio.inputs[0].muted, std::optional<bool>(true));

    // Escape returns to the Overview; leaving the page clears the router's flag.
    pressEscape(host.window());
    EXPECT_EQ(host.root()->property("selection").toString(), "overview");
    // Hiding the root item stands for leaving the page: the flag that was true after loading has
    // to drop without the page being destroyed.
    host.root()->setVisible(false);
    EXPECT_FALSE(w.router->visible());
}
