// The Bluetooth page's texts and rules, the host name it shows, and its model's connect and disconnect.
#include "Bluetooth/BluetoothPage.hpp"
#include "Bluetooth/BluetoothPageModel.hpp"
#include "Bluetooth/HostName.hpp"
#include "Dropdown/DropdownBluetoothModel.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Builds a device whose address ends in the length of its name: "Buds" gets AA:BB:CC:00:00:4.
// Names of equal length therefore share an address, which matters to a test that tells devices
// apart by it.
BluetoothDevice device(std::string name, std::vector<std::int64_t> percents = {},
                       std::optional<std::int64_t> rssi = std::nullopt,
                       std::optional<std::string> kind = std::nullopt) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.kind = std::move(kind);
    for (auto p : percents)
        d.batteries.push_back({"Battery", p});
    d.address = "AA:BB:CC:00:00:" + std::to_string(d.name.size());
    d.rssi = rssi;
    return d;
}

// Keeps only the values, in order, so a whole header can be compared in one line.
std::vector<std::string> values(const std::vector<Stat>& stats) {
    std::vector<std::string> out;
    for (const auto& s : stats)
        out.push_back(s.value);
    return out;
}

} // namespace

TEST(BluetoothPage, headerStats) {
    // With no snapshot yet and no host name, the header shows dashes rather than a count of zero
    // or "Off".
    EXPECT_EQ(values(BluetoothPage::headerStats(nullptr, "")),
              (std::vector<std::string>{"–", "–", "–", "None reported"}));
    BluetoothSnapshot s;
    s.isOn = true;
    // The count adds both lists, three connected and one paired, which gives 4. Buds and Mouse tie
    // at 15 %, and the first in the list is named; Keys has no battery and is passed over.
    s.connected = {device("Buds", {15}), device("Mouse", {15}), device("Keys")};
    s.paired = {device("Pad")};
    s.isDiscoverable = true;
    auto stats = BluetoothPage::headerStats(&s, "studio");
    EXPECT_EQ(stats[0].label, "Paired");
    EXPECT_EQ(values(stats), (std::vector<std::string>{"4 devices", "On", "studio", "Buds · 15%"}));
    EXPECT_TRUE(stats[2].wide);
    EXPECT_TRUE(stats[3].wide);
    // One device takes the singular and none takes the plural again. A connected device without
    // batteries leaves the last stat at "None reported".
    s.connected = {device("Buds")};
    s.paired.clear();
    s.isDiscoverable = false;
    EXPECT_EQ(values(BluetoothPage::headerStats(&s, "studio")),
              (std::vector<std::string>{"1 device", "Off", "studio", "None reported"}));
    // Both lists are empty now, which is a known count of zero and so differs from the dash of a
    // missing snapshot.
    s.connected.clear();
    EXPECT_EQ(BluetoothPage::headerStats(&s, "x")[0].value, "0 devices");
}

TEST(BluetoothPage, batteryLineFollowsTheLevelsAndTheAlert) {
    struct Case {
        std::int64_t percent;
        bool alert;
        std::optional<BluetoothPage::Insight> line;
    } cases[] = {
        {21, true, std::nullopt},
        {20, true, BluetoothPage::Insight{"Buds battery is at 20%.", "Tavrix will remind you again at 10%."}},
        {20, false, BluetoothPage::Insight{"Buds battery is at 20%.", "Charge it soon."}},
        {11, true, BluetoothPage::Insight{"Buds battery is at 11%.", "Tavrix will remind you again at 10%."}},
        {10, true, BluetoothPage::Insight{"Buds battery is at 10%.", "Charge it soon."}},
    };
    // A level of 21 gives no line and 20 gives one. With the alert on, 20 down to 11 promise
    // another reminder at 10 %; at 10 that reminder is no longer ahead, so the advice is to
    // charge, just as it is when the alert is off.
    for (const auto& c : cases) {
        BluetoothSnapshot s;
        s.isOn = true;
        // Keys comes first but has no level, and Mouse ties with Buds, so the line must name the
        // first device that has the lowest level.
        s.connected = {device("Keys"), device("Buds", {c.percent}), device("Mouse", {c.percent})};
        EXPECT_EQ(BluetoothPage::insight(s, c.alert), c.line) << c.percent << c.alert;
    }
    // A device whose only battery is its case still counts.
    BluetoothSnapshot s;
    auto buds = device("Buds");
    buds.batteries = {{"Case", 5}};
    s.connected = {buds};
    EXPECT_EQ(BluetoothPage::insight(s, false)->headline, "Buds battery is at 5%.");
}

TEST(BluetoothPage, footnotesAndSubtitles) {
    struct Case {
        BluetoothDevice device;
        bool failed;
        const char* footnote;
    } cases[] = {
        {device("A", {20}, -50), false, "Charge it soon"}, {device("A", {21}, -50), false, "Signal: strong"},
        {device("A", {20}), true, "Couldn’t disconnect"},  {device("A", {}, -60), false, "Signal: strong"},
        {device("A", {}, -61), false, "Signal: good"},     {device("A", {}, -75), false, "Signal: good"},
        {device("A", {}, -76), false, "Signal: weak"},     {device("A"), false, ""},
    };
    // A failure outranks a low battery, and a low battery outranks the signal: 20 % at -50 still
    // says to charge. Signal counts as strong from -60 up, good from -61 to -75 and weak from -76
    // down; with neither battery nor signal the footnote is empty.
    for (const auto& c : cases)
        EXPECT_EQ(BluetoothPage::footnote(c.device, c.failed), c.footnote) << c.device.rssi.value_or(0);
    EXPECT_TRUE(BluetoothPage::isLow(20));
    EXPECT_FALSE(BluetoothPage::isLow(21));

    // Without a reported kind the subtitle falls back to "Device", and a device in use gets a
    // suffix. A reported kind is used as it is.
    EXPECT_EQ(BluetoothPage::cardSubtitle(device("Thing"), true), "Device · in use");
    EXPECT_EQ(BluetoothPage::cardSubtitle(device("Buds", {}, {}, "Headphones"), false), "Headphones");
    // No kind is given here, so "Phone" has to come from the device's name. A failed connect
    // replaces the kind altogether.
    EXPECT_EQ(BluetoothPage::pairedSubtitle(device("Anna's iPhone"), false), "Phone");
    EXPECT_EQ(BluetoothPage::pairedSubtitle(device("Anna's iPhone"), true), "Couldn’t connect. Is it on and nearby?");
}

TEST(BluetoothPage, prettyHostnameFromMachineInfo) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Anna's Laptop\"\nCHASSIS=laptop\n", "Anna's Laptop"},
        {"PRETTY_HOSTNAME=Studio\n", "Studio"},
        {"  PRETTY_HOSTNAME='Quoted'  \r\n", "Quoted"},
        {"PRETTY_HOSTNAME=\"with \\\"escape\\\"\"", "with \"escape\""},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"PRETTY_HOSTNAME=\"unterminated\n", std::nullopt},
        {"CHASSIS=laptop\n", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe garbage", std::nullopt},
    };
    // Values may be bare or in single or double quotes, with spaces and a carriage return around
    // the line and escaped quotes inside. An empty value, a missing closing quote, a missing key
    // or bytes that are not text all give no name rather than a partial one.
    for (const auto& c : cases)
        EXPECT_EQ(HostName::prettyHostname(c.text), c.name) << c.text;
}

TEST(BluetoothPage, modelMarksAFailedConnectUntilTheNextAttempt) {
    test::MonitorRig rig;
    BluetoothSnapshot s;
    s.isOn = true;
    s.connected = {device("Buds", {18}, -70, "Headphones")};
    s.paired = {device("Keys"), device("Mouse"), device("Pad")};
    // A device without an address cannot be asked to connect, so its button must come out
    // disabled.
    s.paired[2].address.reset();
    rig.bluetoothReading = s;
    Monitor& monitor = rig.build();
    BluetoothPageModel model;
    model.setHostName("studio");
    // The monitor has to be set before the page becomes active, because activation reads the
    // devices straight away.
    model.setMonitor(&monitor);
    model.setActive(true); // refreshes at once
    ASSERT_TRUE(model.state().value("isOn").toBool());
    // Three paired devices fill rows of two: Keys and Mouse in the first, Pad alone in the second.
    // The list is a copy, so later changes need a fresh read of the state.
    const auto rows = model.state().value("pairedRows").toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[1].toList()[1].isValid());                         // the empty right cell
    EXPECT_FALSE(rows[1].toList()[0].toMap().value("enabled").toBool()); // no address
    EXPECT_EQ(model.state().value("insightHeadline").toString(), "Buds battery is at 18%.");

    model.toggle("Keys", true);
    // The fake control keeps the request unanswered, which lets the test see the busy state before
    // it decides the outcome.
    ASSERT_EQ(rig.control.requests.size(), 1u);
    EXPECT_TRUE(model.state().value("pairedRows").toList()[0].toList()[0].toMap().value("busy").toBool());
    // The refusal is given by hand; the mark is looked for only after the refresh that follows it.
    rig.control.requests[0].done(false);
    rig.advance(1); // the model refreshes a second later
    auto cell = model.state().value("pairedRows").toList()[0].toList()[0].toMap();
    EXPECT_EQ(cell.value("subtitle").toString(), "Couldn’t connect. Is it on and nearby?");
    EXPECT_FALSE(cell.value("busy").toBool());

    // This second attempt is never answered, so the subtitle is read while it is still under way:
    // the old mark goes when an attempt starts, not when it succeeds. Keys has no kind, hence
    // plain "Device".
    model.toggle("Keys", true); // a new attempt clears the mark
    cell = model.state().value("pairedRows").toList()[0].toList()[0].toMap();
    EXPECT_EQ(cell.value("subtitle").toString(), "Device");

    // Without the permission a failure leaves no mark and every button is disabled.
    model.setPermission("denied");
    model.toggle("Buds", false);
    rig.control.requests.back().done(false);
    rig.advance(1);
    // Buds is connected, so it is found among the cards and not in the paired rows. At 18 % its
    // footnote may still speak of the battery, which is why only the failure text is ruled out.
    auto card = model.state().value("connected").toList()[0].toMap();
    EXPECT_NE(card.value("footnote").toString(), "Couldn’t disconnect");
    EXPECT_FALSE(card.value("enabled").toBool());
    EXPECT_TRUE(model.state().value("showBanner").toBool());
    model.setActive(false);
}

TEST(BluetoothPage, offStateSaysWhatTheMachineLacks) {
    // With nothing missing, Bluetooth is merely switched off: the page says how to turn it on and
    // the dropdown adds no line. With a missing adapter or service both show the same sentence.
    struct Case {
        BluetoothMissing missing;
        const char* message;     // the page's "Bluetooth is off" state
        const char* missingLine; // the dropdown's line under its "Off" pill
    };
    const Case cases[] = {
        {BluetoothMissing::nothing, "Turn it on in System Settings to see your devices.", ""},
        {BluetoothMissing::adapter, "This computer has no Bluetooth adapter.",
         "This computer has no Bluetooth adapter."},
        {BluetoothMissing::service, "The Bluetooth service isn’t running.", "The Bluetooth service isn’t running."},
    };
    for (const auto& c : cases) {
        // A rig for each case, with one monitor feeding both the page and the dropdown, so the two
        // are compared on the same reading.
        test::MonitorRig rig;
        rig.bluetoothReading = BluetoothSnapshot{};
        rig.bluetoothReading->missing = c.missing;
        Monitor& monitor = rig.build();
        BluetoothPageModel page;
        page.setMonitor(&monitor);
        page.setActive(true);
        DropdownBluetoothModel dropdown;
        dropdown.setMonitor(&monitor);
        dropdown.setActive(true);
        const auto state = page.state();
        // An empty reading still counts as a snapshot. The page can then tell "off" from "not read
        // yet".
        EXPECT_TRUE(state.value("hasSnapshot").toBool()) << c.message;
        EXPECT_FALSE(state.value("isOn").toBool()) << c.message;
        EXPECT_EQ(state.value("offMessage").toString().toStdString(), c.message);
        EXPECT_EQ(dropdown.pill(), "Off") << c.message;
        EXPECT_EQ(dropdown.missingLine().toStdString(), c.missingLine);
        // Both models are made inactive while the monitor they use is still alive.
        page.setActive(false);
        dropdown.setActive(false);
    }
}

TEST(BluetoothPage, noSystemBusShowsTheOffStateOnTheRealReader) {
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The text is copied before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes.
    const std::string before = saved ? saved : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavrix-test/system_bus_socket", 1);
    test::MonitorRig rig;
    auto services = rig.services();
    // The real reader takes the place of the rig's prepared reading, so the path from a failed bus
    // connection to the page's text is covered.
    services.readBluetooth = [] { return BluetoothReader::read(); };
    Monitor monitor(services);
    BluetoothPageModel page;
    page.setMonitor(&monitor);
    page.setActive(true);
    // The state is copied out first, so that the page can be stopped and the environment put back
    // before anything is checked. An ASSERT between the two would return early and leave later
    // tests in this process with the false address.
    const auto state = page.state();
    page.setActive(false);
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (saved)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", before.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_TRUE(state.value("hasSnapshot").toBool());
    EXPECT_FALSE(state.value("isOn").toBool());
    // A bus that cannot be reached is reported as a missing service, not as a missing adapter.
    EXPECT_EQ(state.value("offMessage").toString(), QStringLiteral("The Bluetooth service isn’t running."));
}

TEST(BluetoothPage, aDeviceWithoutBatteryFiguresSaysSoInFull) {
    test::ViewRig view;
    test::MessageCollector messages;
    {
        test::ViewHost host(view.engine);
        // The battery list is present but empty, which is the case that makes the card show its
        // sentence in place of levels.
        QVariantMap device{
            {"name", "Keyboard"}, {"subtitle", "Connected"}, {"symbol", "keyboard"}, {"batteries", QVariantList{}}};
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/DeviceCard.qml"), {{"device", device}}));
        host.root()->setWidth(300); // narrower than the sentence: it wraps
        // The card must be laid out at its new width before its texts are measured.
        host.render(50);
        // cutTexts() lists the texts that do not fit; joining them makes a failure print the
        // sentences concerned.
        EXPECT_EQ(test::cutTexts(host.root()).join('\n').toStdString(), "");
    }
    // The host has left its scope by now, so the card is gone before the shared theme is cleared.
    Theme::setShared(nullptr);
}
