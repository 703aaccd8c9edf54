/*
 * Tests the models behind the single onboarding pages, without any window: the app list, the sound
 * demo, the menu bar items, the alert levels, the permissions and the closing page. Each test
 * fills only the services its model needs, acts on the model and reads back the rows or text a
 * page would show. Where a model stores choices, the settings are read as well, to tell a changed
 * display from a real write. Sorting, wrapping and timing are checked against values worked out by
 * hand.
 */
#include "Alerts/AlertCenter.hpp"
#include "Onboarding/AlertsSetupModel.hpp"
#include "Onboarding/AppsStepModel.hpp"
#include "Onboarding/FakePermissionSource.hpp"
#include "Onboarding/FlowLayout.hpp"
#include "Onboarding/MenuBarSetupModel.hpp"
#include "Onboarding/PermissionsModel.hpp"
#include "Onboarding/SoundDemoModel.hpp"
#include "Onboarding/ThankYouModel.hpp"
#include "Onboarding/WaveShape.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::app;

namespace {

AppIdentity appId(const std::string& id) {
    return {AppIdentity::Kind::app, id};
}
AppIdentity systemIdentity() {
    return {AppIdentity::Kind::system, "Linux System"};
}

// Builds a group whose processes are named after it with a running index, so an expected line such
// as "Beta-2" names both the group and the place in it. The numbers start at 100 in every group
// and therefore repeat between groups. With the default memory, a group's total is its process
// count times 1 << 20.
AppGroup group(AppIdentity identity, const std::string& name, int processes, std::uint64_t memoryEach = 1 << 20) {
    std::vector<ProcessSample> list;
    for (int i = 0; i < processes; ++i)
        list.push_back(ProcessSample::make(100 + i, name + "-" + std::to_string(i), "/usr/bin/" + name, 0, memoryEach,
                                           0, 0, true, identity));
    return AppGroup(identity, name, list);
}

// Joins the processes in the order of the groups, so the flat list and the grouping describe the
// same machine.
std::vector<ProcessSample> samplesOf(const std::vector<AppGroup>& groups) {
    std::vector<ProcessSample> all;
    for (const auto& g : groups)
        all.insert(all.end(), g.processes.begin(), g.processes.end());
    return all;
}

} // namespace

TEST(OnboardingApps, featuresTheThreeAppsWithMostProcessesAndSpreadsTheirLines) {
    // Only app groups can be featured: make and the system group have four processes each and are
    // still passed over. That leaves Beta with 5, then Gamma and Delta with 3 in their given
    // order, while Alpha with 2 finds no place.
    const std::vector<AppGroup> groups{
        group(appId("/a.desktop"), "Alpha", 2),
        group(appId("/b.desktop"), "Beta", 5),
        group({AppIdentity::Kind::tool, "make"}, "make", 4),
        group(appId("/c.desktop"), "Gamma", 3),
        group(appId("/d.desktop"), "Delta", 3), // ties with Gamma, comes after it: left out
        group(appId("/e.desktop"), "Solo", 1),
        group(systemIdentity(), "Linux System", 4),
    };
    auto content = AppsStepModel::content(samplesOf(groups), groups);
    ASSERT_EQ(content.apps.size(), 3u);
    EXPECT_EQ(content.apps[0].name, "Beta");
    EXPECT_EQ(content.apps[0].count, 5);
    EXPECT_EQ(content.apps[0].path, "/b.desktop");
    EXPECT_EQ(content.apps[0].memory, 5u << 20);
    EXPECT_EQ(content.apps[1].name, "Gamma");
    EXPECT_EQ(content.apps[2].name, "Delta");
    // The process count covers every group, tools and system included, unlike the app count below
    // it.
    EXPECT_EQ(content.processCount, 2 + 5 + 4 + 3 + 3 + 1 + 4);
    EXPECT_EQ(content.appCount, 5); // every app group, single-process ones included

    // Combined: Beta 0-2, Gamma 0-2, Delta 0-2, then three system lines; offsets by (offset × 7) mod 12.
    const std::vector<std::string> combined{"Beta-0",  "Beta-1",         "Beta-2",         "Gamma-0",
                                            "Gamma-1", "Gamma-2",        "Delta-0",        "Delta-1",
                                            "Delta-2", "Linux System-0", "Linux System-1", "Linux System-2"};
    // The line at offset 7 gets the key 49 mod 12 = 1 and so comes second, which is Delta-1.
    // Offset 2 gets 14 mod 12 = 2 and stays third. This keeps lines of one app from standing
    // together.
    const std::vector<int> order{0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
    ASSERT_EQ(content.rows.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        // Ids are given after the sorting, so they equal the position in the list and not the
        // offset before it.
        EXPECT_EQ(content.rows[i].id, static_cast<int>(i));
        EXPECT_EQ(content.rows[i].name, combined[static_cast<std::size_t>(order[i])]) << i;
    }
    // The group is an index into content.apps: 2 is Delta, the third featured app. Lines of the
    // system have none.
    EXPECT_EQ(content.rows[1].group, 2);            // Delta-1
    EXPECT_EQ(content.rows[5].group, std::nullopt); // a system line
}

TEST(OnboardingApps, shortListsKeepTheOrderAndEmptySamplesShowNothing) {
    // One app of two processes and one system process: offsets 0, 1, 2 sort as 0, 2, 1.
    const std::vector<AppGroup> groups{group(appId("/a.desktop"), "Alpha", 2), group(systemIdentity(), "sys", 1)};
    // The factor 7 and the modulus 12 hold for short lists too: the keys are 0, 7 and 14 mod 12 =
    // 2, so the system line moves in between the two of Alpha.
    auto content = AppsStepModel::content(samplesOf(groups), groups);
    ASSERT_EQ(content.rows.size(), 3u);
    EXPECT_EQ(content.rows[0].name, "Alpha-0");
    EXPECT_EQ(content.rows[1].name, "sys-0");
    EXPECT_EQ(content.rows[1].group, std::nullopt);
    EXPECT_EQ(content.rows[2].name, "Alpha-1");
    EXPECT_EQ(content.rows[2].group, 0);

    auto empty = AppsStepModel::content({}, {});
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(empty.apps.empty());
    EXPECT_EQ(empty.processCount, 0);

    // No app of several processes: the single-process apps are what the machine has, and they show.
    const std::vector<AppGroup> singles{group(appId("/a.desktop"), "Alpha", 1), group(systemIdentity(), "sys", 5)};
    auto lone = AppsStepModel::content(samplesOf(singles), singles);
    ASSERT_EQ(lone.apps.size(), 1u);
    EXPECT_EQ(lone.apps[0].name, "Alpha");
    // Alpha gives one line, and of the five system processes only three are used.
    EXPECT_EQ(lone.rows.size(), 4u);
    EXPECT_EQ(lone.appCount, 1);

    // Fewer than three of several processes: those first, then single-process apps in the grouping's order.
    const std::vector<AppGroup> mixed{group(appId("/s.desktop"), "Solo", 1), group(appId("/t.desktop"), "Two", 2),
                                      group(appId("/u.desktop"), "Uno", 1), group(appId("/v.desktop"), "Last", 1)};
    // Two comes first for its two processes although Solo stands before it. Solo and Uno then fill
    // the remaining places, and Last is the fourth and drops out.
    auto filled = AppsStepModel::content(samplesOf(mixed), mixed);
    ASSERT_EQ(filled.apps.size(), 3u);
    EXPECT_EQ(filled.apps[0].name, "Two");
    EXPECT_EQ(filled.apps[1].name, "Solo");
    EXPECT_EQ(filled.apps[2].name, "Uno");
}

TEST(OnboardingApps, namesFromOutsideStayOnOneLine) {
    // Each control character becomes one space, the delete character at the end included, so the
    // length stays the same. Markup is left as it is: this function does not escape it.
    EXPECT_EQ(AppsStepModel::oneLine("a\nb\tc\x7f"), "a b c ");
    EXPECT_EQ(AppsStepModel::oneLine("<b>bold</b> (x)"), "<b>bold</b> (x)");
}

TEST(OnboardingApps, phasesLoopEveryFourPointEightSecondsWithThreeAppsAndStopWithThePage) {
    test::VirtualScheduler scheduler;
    OnboardingServices services;
    services.scheduler = &scheduler;
    AppsStepModel model(services);
    std::vector<AppGroup> groups{group(appId("/a.desktop"), "A", 3), group(appId("/b.desktop"), "B", 2),
                                 group(appId("/c.desktop"), "C", 2)};
    std::vector<std::pair<double, int>> seen;
    const auto start = scheduler.now();
    // Records the virtual time since the start together with the phase, so both the order and the
    // moment of each change can be compared.
    QObject::connect(&model, &AppsStepModel::phaseChanged, [&] {
        seen.emplace_back(std::chrono::duration<double>(scheduler.now() - start).count(), model.phase());
    });
    model.show(samplesOf(groups));
    // Drops whatever show() reported while setting up; only changes caused by the clock are
    // compared.
    seen.clear();
    // Long enough for the reset at 9.2 s and short of the next phase, which is due at 9.6 + 0.7 =
    // 10.3 s.
    scheduler.advance(9.7);
    // Phases come 0.7 s apart up to 2.8 s, the full picture then stays for 1.6 s, and the reset at
    // 4.4 s leaves 0.4 s before the next loop. The second row is the first one plus 4.8 s.
    const std::vector<std::pair<double, int>> expected{{0.7, 1}, {1.4, 2}, {2.1, 3}, {2.8, 4}, {4.4, 0},
                                                       {5.5, 1}, {6.2, 2}, {6.9, 3}, {7.6, 4}, {9.2, 0}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The times are sums of decimal fractions, which floating point does not hold exactly.
        EXPECT_NEAR(seen[i].first, expected[i].first, 1e-6) << i;
        EXPECT_EQ(seen[i].second, expected[i].second) << i;
    }
    model.stop();
    // Stopping has to cancel the waiting job as well, or the loop would go on after the page is
    // gone.
    EXPECT_EQ(scheduler.pending(), 0u);
    scheduler.advance(10.0);
    EXPECT_EQ(seen.size(), expected.size());

    // Reduced motion: everything shows at once and nothing moves.
    model.setProperty("reduceMotion", true);
    model.show(samplesOf(groups));
    // Phase 4 is the last one, with everything visible, so the model jumps there and schedules
    // nothing.
    EXPECT_EQ(model.phase(), 4);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(OnboardingSound, demoRowsChangeOnlyThePage) {
    OnboardingServices services;
    // The services are empty: the demo works on its own rows and needs neither settings nor a
    // monitor.
    SoundDemoModel model(services);
    AudioOutput speakers{1, "Speakers", "sink-speakers", AudioOutput::Transport::builtIn};
    AudioOutput phones{2, "Headphones", "sink-phones", AudioOutput::Transport::usb};
    // The second argument names the default output by the same id that the device list uses.
    model.setDevices({speakers, phones}, std::string("sink-speakers"));

    // Fetches the list again on each call, so a check after a change sees the new state and not an
    // old copy.
    auto row = [&](int i) { return model.rowList()[i].toMap(); };
    EXPECT_EQ(row(0).value("valueText").toString(), "80%");
    EXPECT_EQ(row(1).value("valueText").toString(), "45%");
    EXPECT_EQ(row(2).value("name").toString(), "FaceTime");
    EXPECT_EQ(row(2).value("valueText").toString(), "Muted");
    EXPECT_EQ(row(2).value("sliderValue").toDouble(), 0.0);
    EXPECT_EQ(row(0).value("tooltip").toString(), "Plays on the computer’s output");
    EXPECT_EQ(row(0).value("accessibility").toString(), "Music output: same as the computer");
    EXPECT_FALSE(row(0).value("chosen").toBool());

    model.setVolume(2, 0.3); // dragging a muted app's slider unmutes it
    EXPECT_FALSE(model.apps()[2].muted);
    EXPECT_EQ(row(2).value("valueText").toString(), "30%");
    // Muting and a volume of 0 are kept apart: the row is silent, yet its muted flag stays false.
    model.setVolume(1, 0); // at 0 it reads "Muted" but is not muted
    EXPECT_EQ(row(1).value("valueText").toString(), "Muted");
    EXPECT_FALSE(row(1).value("muted").toBool());
    EXPECT_TRUE(row(1).value("silent").toBool());

    // An output is chosen by its id, and an empty id goes back to the computer's own output.
    model.chooseOutput(0, "sink-phones");
    EXPECT_TRUE(row(0).value("chosen").toBool());
    EXPECT_EQ(row(0).value("symbol").toString(), "headphones");
    EXPECT_EQ(row(0).value("tooltip").toString(), "Plays on Headphones");
    model.chooseOutput(0, "");
    EXPECT_FALSE(row(0).value("chosen").toBool());
    model.chooseOutput(0, "gone"); // a device no longer listed counts as none chosen
    EXPECT_FALSE(row(0).value("chosen").toBool());

    // Without a chosen device the label shows the default output's symbol.
    model.setDevices({speakers, {3, "LG Monitor", "sink-hdmi", AudioOutput::Transport::display}},
                     std::string("sink-hdmi"));
    EXPECT_EQ(row(1).value("symbol").toString(), "display");

    model.setDevices({}, std::nullopt);
    EXPECT_TRUE(model.outputList().isEmpty());
    // With neither a chosen device nor a default one, the row still needs a symbol and takes the
    // plain speaker.
    EXPECT_EQ(row(1).value("symbol").toString(), "speaker.wave.2");
}

TEST(OnboardingMenuBar, shownItemsFollowTheSettingsInMenuBarOrder) {
    auto settings = makeMemorySettingsStore();
    // Three items are stored and the others follow their defaults. CPU, network and temperature
    // come out on; GPU and battery stay off.
    settings->set("menuBar.memory", false);
    settings->set("menuBar.cpu", "yes"); // not a Bool: the default (on)
    settings->set("menuBar.disk", true);
    OnboardingServices services;
    services.settings = settings.get();
    MenuBarSetupModel model(services);
    EXPECT_EQ(model.shownItems(), (QStringList{"cpu", "network", "temperature", "disk"}));
    // GPU is switched on last but appears before disk: the order is fixed by the menu bar and not
    // by the time of the choice.
    model.setShown("gpu", true);
    EXPECT_EQ(model.shownItems(), (QStringList{"cpu", "network", "temperature", "gpu", "disk"}));
    EXPECT_TRUE(settings->boolean("menuBar.gpu", false));
    model.setShown("cpu", false);
    // Read with a default of true, so the answer false can only come from the store. The write
    // also replaced the value of the wrong type.
    EXPECT_EQ(settings->readBool("menuBar.cpu", true).value, false);
    const auto rows = model.rows();
    // The page lists all seven items, those switched off included, so that each can be switched
    // on.
    ASSERT_EQ(rows.size(), 7);
    QStringList names;
    for (const auto& r : rows)
        names.append(r.toMap().value("name").toString());
    EXPECT_EQ(names, (QStringList{"CPU", "Memory", "Network", "Temperature", "GPU", "Disk", "Battery"}));
}

TEST(OnboardingAlerts, levelsShowTheStoredSetAndApplyWritesAllSixteen) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> setUp;
        const char* level;
    };
    // The page offers no level of its own for a mixed set, so a mix shows as "important".
    const std::vector<Case> cases{
        {"nothing stored", [](SettingsStore&) {}, "important"},
        {"all off",
         [](SettingsStore& s) {
             for (AlertKind k : allAlertKinds)
                 s.set("alert." + std::string(rawValue(k)), false);
         },
         "never"},
        {"all on",
         [](SettingsStore& s) {
             for (AlertKind k : allAlertKinds)
                 s.set("alert." + std::string(rawValue(k)), true);
         },
         "everything"},
        {"a mix", [](SettingsStore& s) { s.set("alert.appCPU", true); }, "important"},
    };
    for (const auto& c : cases) {
        auto settings = makeMemorySettingsStore();
        c.setUp(*settings);
        // Taken before the model exists. A mix that is shown as "important" must stay a mix in the
        // store until the user picks a level.
        const auto before = enabledAlertKinds(*settings);
        OnboardingServices services;
        services.settings = settings.get();
        AlertsSetupModel model(services);
        EXPECT_EQ(model.preset().toStdString(), c.level) << c.name;
        EXPECT_EQ(enabledAlertKinds(*settings), before) << c.name; // showing writes nothing
    }

    auto settings = makeMemorySettingsStore();
    settings->set("alert.appCPU", true);
    OnboardingServices services;
    services.settings = settings.get();
    AlertsSetupModel model(services);
    model.apply("important");
    // Every kind must have a stored value after apply(), also where the default already agrees, so
    // the choice does not depend on later defaults.
    for (AlertKind k : allAlertKinds)
        EXPECT_EQ(settings->readBool("alert." + std::string(rawValue(k)), !isImportant(k)).found,
                  SettingsStore::Found::match);
    // Exactly the seven important kinds are on, so apply() also switched off appCPU, which was
    // stored as on above.
    EXPECT_EQ(enabledAlertKinds(*settings).size(), 7u);
    model.apply("everything");
    EXPECT_EQ(enabledAlertKinds(*settings).size(), 16u);
    model.apply("never");
    EXPECT_TRUE(enabledAlertKinds(*settings).empty());
    model.apply("custom"); // never a choice of this page: nothing is written
    EXPECT_TRUE(enabledAlertKinds(*settings).empty());
    EXPECT_EQ(model.preset(), "never");
    EXPECT_EQ(model.levels()[0].toMap().value("description").toString(), "When something needs you now. 7 kinds.");
    EXPECT_EQ(model.levels()[1].toMap().value("description").toString(), "Also when an app works hard. 16 kinds.");
}

TEST(OnboardingAlerts, chipsRunImportantFirstThenTheRest) {
    // Marks a dim chip with a star, so one list of texts checks title, order and dimming together.
    auto titles = [](std::string_view preset) {
        std::vector<std::string> list;
        for (const auto& chip : AlertsSetupModel::chips(preset))
            list.push_back(chip.title + (chip.dim ? "*" : ""));
        return list;
    };
    const std::vector<std::string> important{"Memory pressure*",       "Disk almost full*", "Hot computer*",
                                             "Bluetooth battery low*", "App crashed*",      "Battery low*",
                                             "Went offline*"};
    std::vector<std::string> everything = important;
    // The nine other kinds follow the seven important ones, sixteen in all. With "everything" it
    // is the important ones that are dim, which leaves the added kinds standing out.
    for (const char* t : {"High CPU", "Heavy memory use", "Heavy disk writes", "Microphone in use", "Heavy on battery",
                          "GPU busy", "Slowing down to cool", "Restart suggested", "Fully charged"})
        everything.push_back(t);
    EXPECT_EQ(titles("everything"), everything);
    // Under "important" the same seven chips carry no star: dimming depends on the level and not
    // on the kind.
    auto plain = titles("important");
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain.front(), "Memory pressure");
    EXPECT_TRUE(titles("never").empty());
}

TEST(OnboardingAlerts, flowLayoutWrapsOnlyPastTheWidth) {
    using Row = FlowLayout::Row;
    const std::vector<QSizeF> sizes{{40, 20}, {50, 20}, {30, 24}, {200, 20}};
    auto rows = FlowLayout::arrange(sizes, 124, 4); // 40 + 4 + 50 + 4 + 30 = 128 > 124
    ASSERT_EQ(rows.size(), 3u);
    // A row holds its indices, width, top and height. The first is 40 + 4 + 50 = 94 wide. The
    // second starts at 20 + 4 = 24 and is 24 high, so the third starts at 24 + 24 + 4 = 52.
    EXPECT_EQ(rows[0], (Row{{0, 1}, 94, 0, 20}));
    EXPECT_EQ(rows[1], (Row{{2}, 30, 24, 24}));
    EXPECT_EQ(rows[2], (Row{{3}, 200, 52, 20})); // wider than the layout, alone on its row
    EXPECT_EQ(FlowLayout::arrange(sizes, 128, 4)[0].indices, (std::vector<int>{0, 1, 2})); // an exact fit stays
    // Without items the given width is kept and the height is 0. A width that is absent, not a
    // number or infinite cannot be laid out in, so 520 takes its place.
    EXPECT_EQ(FlowLayout::sizeThatFits(300, {}, 4), QSizeF(300, 0));
    EXPECT_EQ(FlowLayout::sizeThatFits(std::nullopt, {{10, 10}}, 4), QSizeF(520, 10));
    EXPECT_EQ(FlowLayout::sizeThatFits(std::nan(""), {{10, 10}}, 4), QSizeF(520, 10));
    EXPECT_EQ(FlowLayout::sizeThatFits(INFINITY, {{10, 10}}, 4), QSizeF(520, 10));
    // The row is 48 + 4 + 48 = 100 wide, which leaves 200 of 300 and puts 100 on each side. The
    // second item starts at 100 + 48 + 4 = 152.
    auto centred = FlowLayout::place(QRectF(0, 0, 300, 20), {{48, 20}, {48, 20}}, 4, false);
    EXPECT_EQ(centred[0], QPointF(100, 0));
    EXPECT_EQ(centred[1], QPointF(152, 0));
}

TEST(OnboardingPermissions, rowsShowTheStatusAndAllowAsks) {
    test::FakePermissionSource source;
    source.sound = PermissionSource::Status::granted;
    source.bluetooth = PermissionSource::Status::notAsked;
    source.bluetoothAfter = PermissionSource::Status::denied;
    OnboardingServices services;
    services.permissions = &source;
    PermissionsModel model(services);
    // Row 0 is sound and row 1 is Bluetooth; allow() takes the same index.
    auto state = [&](int i) { return model.rows()[i].toMap().value("state").toString(); };
    EXPECT_EQ(state(0), "granted");
    EXPECT_EQ(state(1), "ask");
    // The fake answers inside the request, so the new state can be read at once. A refusal shows
    // as "denied" and no longer as "ask".
    model.allow(1);
    EXPECT_EQ(state(1), "denied");
    EXPECT_EQ(model.rows()[1].toMap().value("title").toString(), "Bluetooth");

    source.sound = PermissionSource::Status::notAsked;
    source.soundAfter = PermissionSource::Status::notAsked; // the request could not be made
    PermissionsModel again(services);
    // The request is made, yet the status stays notAsked, so the row must go on offering to ask
    // and not claim an answer.
    again.allow(0);
    EXPECT_EQ(again.rows()[0].toMap().value("state").toString(), "ask");
    EXPECT_EQ(source.soundRequests, 1);
}

TEST(OnboardingDone, sparksAndWays) {
    const auto& sparks = ThankYouModel::sparks();
    ASSERT_EQ(sparks.size(), 34u);
    // The offsets are compared with a small tolerance because they are computed in floating point;
    // sizes and turns are exact.
    EXPECT_NEAR(sparks[0].dx, 120, 1e-9);
    EXPECT_NEAR(sparks[0].dy, 30, 1e-9);
    EXPECT_EQ(sparks[0].turn, 0);
    EXPECT_EQ(sparks[0].width, 6);
    EXPECT_EQ(sparks[0].height, 11);
    EXPECT_EQ(sparks[1].width, 7);
    EXPECT_EQ(sparks[1].height, 7);
    EXPECT_EQ(sparks[1].turn, 53);
    OnboardingServices services;
    ThankYouModel model(services);
    EXPECT_EQ(model.sparkList()[8].toMap().value("color").toInt(), 0); // the ninth spark starts the palette again
    // The first flag picks the wording for a notch or a menu bar icon, and the second adds the
    // line for the full window. Without the second, one way remains.
    EXPECT_EQ(ThankYouModel::ways(false, true),
              (std::vector<std::pair<std::string, std::string>>{{"Everything", "Click the menu bar icon"},
                                                                {"Full window", "Alt+Super+M"}}));
    EXPECT_EQ(ThankYouModel::ways(true, false).front().second, "Rest on the notch");
    EXPECT_EQ(ThankYouModel::ways(false, false).size(), 1u);
    // The rect grows to 100 by 100 around the same centre, so its origin moves by (90 - 100) / 2 =
    // -5.
    const Rect r = WaveShape::designRect({0, 0, 90, 90});
    EXPECT_EQ(r, (Rect{-5, -5, 100, 100}));
}

TEST(OnboardingTexts, theNotchAndTheEndOfSetupAreNamedOnlyWhereTheyExist) {
    test::FakePermissionSource source;
    struct Case {
        const char* name;
        bool notch;
        PermissionSource* permissions;
        PermissionSource::Status sound;
        const char* question;
        const char* soundNote;
    };
    const char* allowLater = "A preview. On your own apps it works once you allow it at the end of setup.";
    const char* noPermission = "A preview. Your own apps get the same controls on the Sound page.";
    // The question follows the notch alone, and the sound note follows the permission alone.
    // Having a source is not enough for the note about allowing later: with sound already granted,
    // the last case reads like a platform without permissions.
    const Case cases[] = {
        {"Linux, no notch", false, nullptr, PermissionSource::Status::granted, "When should Tavrix speak up?",
         noPermission},
        {"simulated notch", true, nullptr, PermissionSource::Status::granted, "When should your notch speak up?",
         noPermission},
        {"sound still to allow", true, &source, PermissionSource::Status::notAsked, "When should your notch speak up?",
         allowLater},
        {"sound allowed already", false, &source, PermissionSource::Status::granted, "When should Tavrix speak up?",
         noPermission},
    };
    for (const Case& c : cases) {
        // The source is shared by all cases, so its status is set anew before the models are
        // built.
        source.sound = c.sound;
        OnboardingServices services;
        services.hasNotch = [&c] { return c.notch; };
        services.permissions = c.permissions;
        AlertsSetupModel alerts(services);
        EXPECT_EQ(alerts.question().toStdString(), c.question) << c.name;
        EXPECT_EQ(alerts.notchExample(), c.notch) << c.name; // else the desktop notification is the example
        SoundDemoModel sound(services);
        EXPECT_EQ(sound.note().toStdString(), c.soundNote) << c.name;
    }
}

TEST(OnboardingDone, theDonationLinkOnlyWithADonationPage) {
    std::vector<std::string> opened;
    OnboardingServices services;
    services.openUrl = [&](const std::string& url) { opened.push_back(url); };
    ThankYouModel without(services);
    EXPECT_FALSE(without.showsDonation());
    // Without a donation page the call must do nothing, even if it is made while the link is
    // hidden.
    without.openDonation();
    EXPECT_TRUE(opened.empty());

    // Set after the first model was built, so a second model is made to test the other case. Its
    // call must pass on exactly this address, and once.
    services.donationPage = "https://example.org/donate";
    ThankYouModel with(services);
    EXPECT_TRUE(with.showsDonation());
    with.openDonation();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/donate"});
}
