/*
 * Checks how stored settings reach the views. SettingKeys turns raw stored values into usable ones
 * with defaults, SettingsModel follows the store and announces changes key by key, and QML binds
 * to the model as Settings. Writes are made on the store, on the model and from QML, and each time
 * the other side is read to see that they agree.
 */
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SettingKeys.hpp"
#include "SettingsModel.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <thread>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Makes the fixture's own model the shared one, so that QML loaded in a test reads and writes this
// store. The shared pointers are cleared afterwards, because the model ends with the fixture and
// they would dangle.
class SettingsWindowModel : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override { SettingsModel::setShared(&model); }
    void TearDown() override {
        SettingsModel::setShared(nullptr);
        Theme::setShared(nullptr);
    }

    // Must stay above the model, which is built from it: members are made in this order and
    // destroyed in reverse.
    std::unique_ptr<SettingsStore> store = makeMemorySettingsStore();
    SettingsModel model{*store};
};

} // namespace

// A known key with a value of the wrong type reads as its default, while a text of the right type
// is kept even if it is unknown. Keys without a definition come back raw, or null when nothing is
// stored.
TEST(SettingsWindowKeys, wrongTypesReadTheirDefaults) {
    auto store = makeMemorySettingsStore(SettingsMap{{"refreshSeconds", 2.0},
                                                     {"theme", 7},
                                                     {"navigation", "tabs"},
                                                     {"menuBar.gpu", "yes"},
                                                     {"notchLabels", false},
                                                     {"someFutureKey", "x"}});
    struct Case {
        const char* key;
        SettingsStore::Value expected;
    } cases[] = {
        {"refreshSeconds", 1},  // a double where an integer belongs
        {"theme", "system"},    // a number where a text belongs
        {"navigation", "tabs"}, // an unknown value stays as written
        {"menuBar.gpu", false}, // a text where a Boolean belongs
        {"menuBar.cpu", true},  // absent: the default
        {"menuBarMode.cpu", "both"}, {"menuBarMode.disk", "value"}, {"alert.hotMac", true},
        {"alert.appCPU", false},     {"notchLabels", false},        {"someFutureKey", "x"}, // unknown keys read raw
        {"neverStored", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingKeys::read(*store, c.key), c.expected) << c.key;
    // Numbers from QML may arrive as doubles, and a double stored under refreshSeconds would read
    // as the default 1. Whole ones are therefore turned into integers, while 2.5 is left as it is
    // and not rounded.
    EXPECT_EQ(SettingKeys::normalised("refreshSeconds", 5.0), SettingsStore::Value(5));
    EXPECT_TRUE(SettingKeys::normalised("refreshSeconds", 5.0).is_number_integer());
    EXPECT_TRUE(SettingKeys::normalised("refreshSeconds", 2.5).is_number_float());
}

TEST_F(SettingsWindowModel, followsWritesMadeAnywhereKeyByKey) {
    QStringList changed;
    QObject::connect(&model, &SettingsModel::changed, [&](const QString& key) { changed << key; });
    store->set("menuBar.cpu", false);
    // A write on the model's own thread is seen at once, without running the event loop.
    EXPECT_EQ(model.value("menuBar.cpu"), QVariant(false));
    EXPECT_EQ(changed, QStringList{"menuBar.cpu"});

    // A write that changes nothing the views read is not announced.
    store->set("theme", "system");
    // The absent theme already read as "system", so storing that text changes nothing for the
    // views.
    EXPECT_EQ(changed.size(), 1);

    // From another thread: queued to the model's thread.
    std::thread([&] { store->set("theme", "dark"); }).join();
    // The write has finished, as the thread was joined, yet the model keeps the old value until
    // its event loop runs.
    EXPECT_EQ(model.value("theme"), QVariant("system"));
    test::pump(10);
    EXPECT_EQ(model.value("theme"), QVariant("dark"));
}

TEST_F(SettingsWindowModel, qmlBindsToDottedKeysAndWritesThroughTheStore) {
    // Made before the host so that warnings from loading the QML are collected too.
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
Item {
    property bool cpuShown: Settings["menuBar.cpu"]
    property int refresh: Settings.refreshSeconds
    property var cards: Settings.visibleCards
    function writeRefresh() { Settings.set("refreshSeconds", 5) }
    function assign() { Settings["menuBarStyle"] = "compact" }
}
)"));
    QQuickItem* root = host.root();
    EXPECT_TRUE(root->property("cpuShown").toBool());
    store->set("menuBar.cpu", false);
    // The binding has followed the store by itself, though the key contains a dot and can only be
    // reached by index.
    EXPECT_FALSE(root->property("cpuShown").toBool());

    QMetaObject::invokeMethod(root, "writeRefresh");
    EXPECT_EQ(root->property("refresh").toInt(), 5);
    ASSERT_TRUE(store->value("refreshSeconds"));
    // The script's 5 must be stored as an integer, or the next read would refuse it.
    EXPECT_TRUE(store->value("refreshSeconds")->is_number_integer());

    QMetaObject::invokeMethod(root, "assign");
    EXPECT_EQ(store->text("menuBarStyle", ""), "compact");

    store->set("overviewCard.cpu", false);
    store->set("overviewCardOrder", "network");
    // The order names only "network", so that card comes first and the others follow in their
    // usual order. The cpu card is left out because it was switched off.
    EXPECT_EQ(root->property("cards").toStringList(), (QStringList{"network", "memory", "gpu", "power", "disk"}));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join("\n").toStdString();
}

TEST_F(SettingsWindowModel, removingAKeyReadsItsDefaultAgain) {
    model.set("theme", "dark");
    EXPECT_EQ(model.read("theme"), QVariant("dark"));
    model.remove("theme");
    EXPECT_EQ(model.read("theme"), QVariant("system"));
    // The default is only read and not written back, so the key stays absent from the store.
    EXPECT_FALSE(store->value("theme"));
}
