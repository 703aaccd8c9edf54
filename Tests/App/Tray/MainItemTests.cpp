/*
 * Checks the main tray item from two sides. The first test calls MainItem::look directly with a
 * strain, settings and an update flag; the second lets a real Updater, running on fakes, drive a
 * TrayItems. Looks are told apart by comparing whole pictures with reference pictures, so a
 * picture and its reference have to be drawn in the same ink. The first test also paints the looks
 * on one sheet and saves it to the screenshot folder.
 */
#include "QmlHarness.hpp"
#include "Support/FakeUpdateFramework.hpp"
#include "Support/VirtualClock.hpp"
#include "TestSettings.hpp"
#include "Tray/MainItem.hpp"
#include "Updates/Updater.hpp"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

const MenuBarItemId kMain{MenuBarItemId::Kind::main, Metric::cpu};

/// What the main item shows, told by its picture.
enum class Shows { mark, markWithDot, badge };

} // namespace

TEST(MainItem, theStrainBadgeThenTheUpdateDotThenThePlainMark) {
    const Strain strain{"CPU 97%", Metric::cpu, "97%"};
    const QImage plain = MainItem::look(std::nullopt, test::MapSettings(), false, Qt::black).image;
    const QImage dotted = MainItem::look(std::nullopt, test::MapSettings(), true, Qt::black).image;
    // If the two references were equal, every dotted look below would be taken for the plain mark,
    // so the test stops here.
    ASSERT_FALSE(plain.isNull());
    ASSERT_NE(plain, dotted);

    struct Case {
        bool strained;
        const char* style;
        bool warn;
        bool updateReady;
        Shows expected;
        const char* tooltip;
    } cases[] = {
        {false, "detailed", true, false, Shows::mark, "Tavrix"},
        {false, "detailed", true, true, Shows::markWithDot, "Tavrix, update ready"},
        {false, "compact", true, true, Shows::markWithDot, "Tavrix, update ready"},
        // Strain shows on this item only in a compact menu bar with the warning on; it outranks the update.
        {true, "compact", true, true, Shows::badge, "Under strain: CPU 97%"},
        {true, "compact", true, false, Shows::badge, "Under strain: CPU 97%"},
        {true, "compact", false, true, Shows::markWithDot, "Tavrix, update ready"},
        {true, "detailed", true, true, Shows::markWithDot, "Tavrix, update ready"},
        {true, "detailed", true, false, Shows::mark, "Tavrix"},
    };
    for (const auto& c : cases) {
        test::MapSettings settings;
        settings.set("menuBarStyle", c.style);
        settings.set("warnUnderStrain", c.warn);
        // The strain is wrapped in an optional by hand because a bare Strain and std::nullopt have
        // no common type for the conditional.
        const TrayItemLook look = MainItem::look(c.strained ? std::optional<Strain>(strain) : std::nullopt, settings,
                                                 c.updateReady, Qt::black);
        // The badge has no reference picture: a look that equals neither the mark nor the dotted
        // mark counts as one, and the tooltip check then confirms that it speaks of the strain.
        const Shows got = look.image == plain ? Shows::mark : look.image == dotted ? Shows::markWithDot : Shows::badge;
        const std::string what = std::string(c.style) + (c.strained ? " strained" : "") + (c.warn ? " warn" : "") +
                                 (c.updateReady ? " update" : "");
        EXPECT_EQ(got, c.expected) << what;
        EXPECT_EQ(look.tooltip.toStdString(), c.tooltip) << what;
    }
    // The mark follows the tray's ink, with or without the dot.
    EXPECT_NE(MainItem::look(std::nullopt, test::MapSettings(), true, Qt::white).image, dotted);

    // The three looks on a light and a dark tray, for the eye: build/screenshots/tray/main-item.png.
    const QString folder = test::screenshotFolder() + QStringLiteral("/tray");
    QDir().mkpath(folder);
    // The sheet is 132 × 88 and starts with undefined pixels; the two row fills below, each 132 ×
    // 44, cover it fully before the looks are drawn.
    QImage sheet(QSize(3 * 44, 2 * 44), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    for (int row = 0; row < 2; ++row) {
        const QColor tray = row == 0 ? QColor("#ECECEC") : QColor("#1E1E1E");
        const QColor ink = trayInk(row == 1);
        p.fillRect(QRect(0, row * 44, 3 * 44, 44), tray);
        test::MapSettings compact;
        compact.set("menuBarStyle", "compact");
        const QImage looks[] = {MainItem::look(std::nullopt, compact, false, ink).image,
                                MainItem::look(std::nullopt, compact, true, ink).image,
                                MainItem::look(strain, compact, true, ink).image};
        for (int i = 0; i < 3; ++i)
            p.drawImage(QRect(i * 44, row * 44, 44, 44), looks[i]);
    }
    p.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/main-item.png")));
}

TEST(MainItem, theTrayFollowsTheUpdatersReadyVersion) {
    // The fakes come before the updater, which gets pointers to them, so they are destroyed after
    // it.
    test::FakeUpdateFramework framework;
    test::VirtualClock clock;
    test::MapSettings settings;
    Updater updater({{"2.1.0", "214", "key", std::nullopt}, &settings, &clock, &framework, {}});
    // Every item gets the main look here. The updater is asked anew at each call, so a redraw is
    // enough to show its present state.
    TrayItems tray(settings, [&](const MenuBarItemId&) {
        return MainItem::look(std::nullopt, settings, updater.available().has_value(), Qt::black);
    });
    // From here on the updater's signal makes the tray draw again; the single refresh below just
    // gives the starting look.
    MainItem::follow(tray, updater, &Updater::availableChanged);
    tray.refresh();
    EXPECT_EQ(tray.current(kMain).tooltip, "Tavrix");
    const QImage plain = tray.current(kMain).image;

    // A scheduled check finds a version: the dot and the words come at once, without another refresh.
    framework.scheduledUpdate("2.2.0", false);
    ASSERT_EQ(updater.available(), "2.2.0");
    EXPECT_EQ(tray.current(kMain).tooltip, "Tavrix, update ready");
    EXPECT_NE(tray.current(kMain).image, plain);

    // Skipping the version takes them away again.
    framework.userChose(UpdateFramework::Choice::skip, "2.2.0");
    EXPECT_FALSE(updater.available());
    EXPECT_EQ(tray.current(kMain).tooltip, "Tavrix");
    // The same pixels as at the start, so no trace of the dot stays behind.
    EXPECT_EQ(tray.current(kMain).image, plain);
}
