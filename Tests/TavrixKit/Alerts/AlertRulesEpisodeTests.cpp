// Every rule with a sustain timer and an open episode, driven through the same story on a virtual clock: the
// condition at each side of its threshold, the sustain time, one alert per episode, re-arming after 600 s
// clear without a break, and the hour of cool-down.

#include "AlertRulesHarness.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using namespace tavrix::test;

namespace {

struct EpisodeCase {
    const char* name;
    AlertKind kind;
    std::string key;
    double sustain;
    /// Puts the condition just inside (true) or just outside (false) its threshold.
    std::function<void(LiveSnapshot&, AlertRules::Context&, bool)> set;
};

void setEditor(LiveSnapshot& s, const std::function<void(AppUsage&)>& change) {
    change(s.apps[0]);
    change(s.memoryHeavyApps[0]); // the same app in both lists
}

std::vector<EpisodeCase> episodeCases() {
    return {
        {"appCPU", AlertKind::appCPU, "appCPU|" + kEditorID, 300,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             setEditor(s, [&](AppUsage& a) { a.cpu = on ? 0.8 : 0.7999; });
         }},
        {"heavyOnBattery", AlertKind::heavyOnBattery, "heavyOnBattery|" + kEditorID, 600,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             s.battery = battery(60, false);
             setEditor(s, [&](AppUsage& a) { a.cpu = on ? 0.3 : 0.2999; });
         }},
        {"memoryGrowing", AlertKind::memoryGrowing, "memoryGrowing|" + kEditorID, 120,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             setEditor(s, [&](AppUsage& a) { a.memory = on ? 2 * GiB : 2 * GiB - 1; });
         }},
        {"memoryPressure", AlertKind::memoryPressure, "memoryPressure", 30,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             s.memory->pressure = on ? MemoryPressure::warning : MemoryPressure::unknown;
         }},
        {"diskFull", AlertKind::diskFull, "diskFull", 0,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             s.diskCapacity = 500'000'000'000;
             s.diskAvailable = on ? 49'999'999'999 : 50'000'000'000;
         }},
        {"hotMac", AlertKind::hotMac, "hotMac", 60,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) { s.cpuTemperature = on ? 95.1 : 95.0; }},
        {"throttling", AlertKind::throttling, "throttling", 60,
         [](LiveSnapshot&, AlertRules::Context& c, bool on) {
             c.thermalState = on ? ThermalState::serious : ThermalState::fair;
         }},
        {"gpuBusy", AlertKind::gpuBusy, "gpuBusy", 300,
         [](LiveSnapshot& s, AlertRules::Context&, bool on) {
             s.gpu = GPUSnapshot{};
             s.gpu->device = on ? 0.9 : 0.8999;
         }},
    };
}

class EpisodeRules : public ::testing::TestWithParam<EpisodeCase> {
protected:
    RulesHarness h;
    WallTime origin = h.clock.now();

    /// Evaluates at `seconds` after the origin with the condition on or off; the alerts of the case's kind.
    std::vector<SystemAlert> step(double seconds, bool on) {
        h.at(origin, seconds);
        auto snapshot = fullSample();
        auto context = h.context;
        GetParam().set(snapshot, context, on);
        return ofKind(h.rules.evaluate(snapshot, context, h.clock.now()), GetParam().kind);
    }
    /// Evaluates every `every` seconds from `from` to `to` (both included); the alerts of the case's kind.
    std::vector<SystemAlert> hold(double from, double to, bool on, double every = 60) {
        std::vector<SystemAlert> all;
        for (double t = from; t <= to; t += every) {
            auto alerts = step(t, on);
            all.insert(all.end(), alerts.begin(), alerts.end());
        }
        return all;
    }
};

void PrintTo(const EpisodeCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

TEST_P(EpisodeRules, firesOncePerEpisodeAfterTheSustainTimeAndReArmsAfterTenCalmMinutes) {
    const auto& c = GetParam();
    const double S = c.sustain;

    // Just outside the threshold nothing ever starts.
    EXPECT_TRUE(hold(-3000, -1000, false).empty());

    // The sustain time: not a second early.
    if (S > 0) {
        EXPECT_TRUE(step(0, true).empty());
        EXPECT_TRUE(step(S - 1, true).empty());
    }
    auto fired = step(S, true);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].key, c.key);
    EXPECT_EQ(h.rules.memory.lastFired.at(c.key), h.clock.now());
    EXPECT_TRUE(h.rules.memory.active.contains(c.key));
    const double firstFiring = S;

    // One alert per episode: staying true for hours, past the cool-down, gives nothing more.
    EXPECT_TRUE(hold(S + 60, S + 7200, true).empty());

    // Clear for 599 s, then true again: the episode is still open.
    double t = S + 7300;
    EXPECT_TRUE(step(t, false).empty());
    EXPECT_TRUE(step(t + 599, false).empty());
    EXPECT_TRUE(hold(t + 600, t + 600 + S + 600, true).empty());
    EXPECT_TRUE(h.rules.memory.active.contains(c.key));

    // Clear for 600 s without a break re-arms; the condition must then last the sustain time again.
    t += 2000;
    EXPECT_TRUE(step(t, false).empty());
    EXPECT_TRUE(step(t + 600, false).empty());
    EXPECT_FALSE(h.rules.memory.active.contains(c.key));
    if (S > 0) {
        EXPECT_TRUE(step(t + 700, true).empty());
    }
    ASSERT_EQ(step(t + 700 + S, true).size(), 1u);
    ASSERT_GT(t + 700 + S - firstFiring, AlertRules::cooldown);

    // Re-armed within the hour, the cool-down still holds it back until an hour after the last firing.
    const double last = t + 700 + S;
    EXPECT_TRUE(step(last + 10, false).empty());
    EXPECT_TRUE(step(last + 610, false).empty());
    EXPECT_FALSE(h.rules.memory.active.contains(c.key));
    EXPECT_TRUE(hold(last + 620, last + 3599, true, 30).empty());
    EXPECT_EQ(step(last + 3600, true).size(), 1u);
}

TEST_P(EpisodeRules, aDisabledKindKeepsItsTimerAndFiresOnceEnabledWithoutStartingAgain) {
    const auto& c = GetParam();
    h.rules.enabled.erase(c.kind);
    EXPECT_TRUE(hold(0, c.sustain + 600, true).empty());
    EXPECT_TRUE(h.rules.memory.lastFired.empty());
    h.rules.enabled.insert(c.kind);
    EXPECT_EQ(step(c.sustain + 601, true).size(), 1u);
}

TEST_P(EpisodeRules, anOpenEpisodeReArmsWhileItsKindIsOff) {
    const auto& c = GetParam();
    ASSERT_EQ(hold(0, c.sustain, true, std::max(c.sustain, 1.0)).size(), 1u);
    h.rules.enabled.erase(c.kind);
    step(c.sustain + 10, false);
    step(c.sustain + 610, false);
    EXPECT_FALSE(h.rules.memory.active.contains(c.key));
}

INSTANTIATE_TEST_SUITE_P(AlertRules, EpisodeRules, ::testing::ValuesIn(episodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlertRulesEpisode, reArmingCountsOnlyAnUnbrokenClearRun) {
    RulesHarness h;
    auto origin = h.clock.now();
    h.rules.memory.active.insert("throttling");
    h.rules.memory.lastFired["throttling"] = origin - std::chrono::hours(2);
    auto at = [&](double seconds, ThermalState state) {
        h.at(origin, seconds);
        h.context.thermalState = state;
        h.evaluate(fullSample());
        return h.rules.memory.active.contains("throttling");
    };
    EXPECT_TRUE(at(0, ThermalState::nominal));
    EXPECT_TRUE(at(300, ThermalState::critical));
    EXPECT_TRUE(at(400, ThermalState::nominal));
    EXPECT_TRUE(at(600, ThermalState::nominal));
    EXPECT_TRUE(at(999, ThermalState::nominal));
    EXPECT_FALSE(at(1000, ThermalState::nominal));
}

TEST(AlertRulesEpisode, aClockSetBackHoldsAFiredKeyUntilItsTimeComesAgain) {
    RulesHarness h;
    auto origin = h.clock.now();
    h.rules.memory.lastFired["diskFull"] = origin + std::chrono::minutes(30);
    auto sample = fullSample();
    sample.diskCapacity = 100;
    sample.diskAvailable = 1;
    EXPECT_TRUE(ofKind(h.evaluate(sample), AlertKind::diskFull).empty());
    h.at(origin, 30 * 60 + 3599);
    EXPECT_TRUE(ofKind(h.evaluate(sample), AlertKind::diskFull).empty());
    h.at(origin, 30 * 60 + 3600);
    EXPECT_EQ(ofKind(h.evaluate(sample), AlertKind::diskFull).size(), 1u);
}
