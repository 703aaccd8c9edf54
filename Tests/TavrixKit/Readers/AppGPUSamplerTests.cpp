/*
 * Checks how running totals of GPU nanoseconds per process become shares of the elapsed time, and
 * how those totals are read from a JSON tree of accelerators and their clients. The sampler tests
 * set totals in a fake source, advance a virtual clock and call sample(). A sample is compared
 * with the one before it, so the first call gives nothing and the order of set, advance and sample
 * decides the result. The parsing tests call the platform functions directly and need neither
 * clock nor sampler.
 */
#include "TavrixKit/Readers/AppGPUSampler.hpp"

#include "Support/FakeGPUClients.hpp"
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace tavrix {
namespace {

using nlohmann::json;
using test::FakeGPUClients;

// The sampler is declared last because members are initialised in declaration order and it is
// built from the other two.
struct SamplerHarness {
    std::shared_ptr<FakeGPUClients> clients = std::make_shared<FakeGPUClients>();
    test::VirtualClock clock;
    AppGPUSampler sampler{clients, clock};
};

TEST(AppGPUSampler, firstSampleIsEmptyThenShareOfTheInterval) {
    SamplerHarness h;
    h.clients->set(42, 1'000'000'000);
    EXPECT_TRUE(h.sampler.sample().empty());

    h.clock.advance(1.0);
    // The 1 s of GPU time from before the first sample does not count: 1.25 - 1.0 = 0.25 s over 1
    // s.
    h.clients->set(42, 1'250'000'000);
    auto shares = h.sampler.sample();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_DOUBLE_EQ(shares.at(42), 0.25);

    // Two seconds for 3 s of GPU time: a process busy on two GPUs counts above 1.
    h.clock.advance(2.0);
    h.clients->set(42, 4'250'000'000);
    EXPECT_DOUBLE_EQ(h.sampler.sample().at(42), 1.5);
}

TEST(AppGPUSampler, processFirstSeenReportsFromTheNextCall) {
    SamplerHarness h;
    h.clients->set(1, 100);
    h.sampler.sample();

    h.clock.advance(1.0);
    // The outer array holds accelerators and the inner one the clients of an accelerator, so this
    // is one GPU used by two processes.
    h.clients->accelerators = json::array({json::array(
        {FakeGPUClients::client("pid 1, WindowServer", {100}), FakeGPUClients::client("pid 7, Game", {900'000'000})})});
    EXPECT_TRUE(h.sampler.sample().empty()); // 1 did not grow, 7 is new

    h.clock.advance(1.0);
    h.clients->accelerators = json::array({json::array({FakeGPUClients::client("pid 1, WindowServer", {100}),
                                                        FakeGPUClients::client("pid 7, Game", {1'400'000'000})})});
    auto shares = h.sampler.sample();
    ASSERT_EQ(shares.size(), 1u);
    // 1.4 - 0.9 = 0.5 s over 1 s. Process 1 stayed at 100 ns and is left out.
    EXPECT_DOUBLE_EQ(shares.at(7), 0.5);
}

TEST(AppGPUSampler, timeThatShrankOrAClockThatStoodStillGivesNothing) {
    SamplerHarness h;
    h.clients->set(5, 2'000'000'000);
    h.sampler.sample();

    h.clock.advance(1.0);
    // A smaller total gives no share, but it replaces the 2 s as the value to compare with next.
    h.clients->set(5, 1'000'000'000); // a reused pid, say
    EXPECT_TRUE(h.sampler.sample().empty());

    h.clients->set(5, 1'500'000'000); // the clock did not move: nothing, but the reading is kept
    EXPECT_TRUE(h.sampler.sample().empty());

    h.clock.advance(0.5);
    h.clients->set(5, 1'600'000'000);
    // 1.6 - 1.5 = 0.1 s over 0.5 s gives 0.2. Had the reading at the standing clock been dropped,
    // 0.6 s over 0.5 s would give 1.2.
    EXPECT_DOUBLE_EQ(h.sampler.sample().at(5), 0.2);
    // Four samples make four reads: the source is read once per call, also when the call returns
    // nothing.
    EXPECT_EQ(h.clients->reads, 4);
}

TEST(AppGPUSampler, creatorTextNamesTheProcess) {
    struct Case {
        const char* creator;
        std::optional<std::int32_t> pid;
    };
    // The text has to start with exactly "pid " in lower case, with a digit right after the one
    // space. Reading stops at the first other character, so "42abc" gives 42. A number above the
    // 32-bit signed range gives no pid instead of a wrapped one, and 0 is a valid pid.
    const Case cases[] = {
        {"pid 123, Safari", 123},
        {"pid 123", 123},
        {"pid 0, kernel_task", 0},
        {"pid 42abc", 42},
        {"pid 2147483647, x", 2147483647},
        {"pid 2147483648, x", std::nullopt},
        {"pid 99999999999999999999999", std::nullopt},
        {"pid , Safari", std::nullopt},
        {"pid  123", std::nullopt},
        {"pid -5", std::nullopt},
        {"PID 123", std::nullopt},
        {"task 123, Safari", std::nullopt},
        {" pid 123", std::nullopt},
        {"pid", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::creatorPID(c.creator), c.pid) << c.creator;
}

TEST(AppGPUSampler, acceleratorWalkSumsUsageEntriesClientsAndAccelerators) {
    json accelerators = json::array({
        json::array({
            FakeGPUClients::client("pid 10, Mail", {10, 20}),
            FakeGPUClients::client("pid 11, Music", {5}),
            FakeGPUClients::client("task 12, Other", {1000}), // not a process
            {{"IOUserClientCreator", "pid 13, NoUsage"}},
            {{"IOUserClientCreator", "pid 14, BadUsage"}, {"AppUsage", json::array({1, 2})}},
            {{"IOUserClientCreator", 15}, {"AppUsage", json::array()}},
            {{"IOUserClientCreator", "pid 16, Mixed"},
             {"AppUsage", json::array({{{"accumulatedGPUTime", 7}},
                                       json::object(),
                                       {{"accumulatedGPUTime", -3}},
                                       {{"accumulatedGPUTime", 2.5}},
                                       {{"accumulatedGPUTime", "9"}}})}},
            "unreadable properties",
        }),
        "children not listed",
        json::array({FakeGPUClients::client("pid 10, Mail", {100})}), // second accelerator, same process
        json::array({FakeGPUClients::client("pid 17, Big", {std::numeric_limits<std::uint64_t>::max(), 1}),
                     FakeGPUClients::client("pid 18, Idle", {})}),
    });
    // Process 10 adds up over two clients: 10 + 20 + 100 = 130. Process 16 keeps its 7, as the
    // missing, negative, fractional and text values add nothing. Process 17 stops at the 64-bit
    // maximum instead of wrapping to 0. An idle client still gives 0, while 13, 14 and 15, with no
    // usable usage list or creator text, are absent.
    platform::GPUTimes expected{{10, 130}, {11, 5}, {16, 7}, {17, std::numeric_limits<std::uint64_t>::max()}, {18, 0}};
    EXPECT_EQ(platform::gpuTimeFromAccelerators(accelerators), expected);
    EXPECT_TRUE(platform::gpuTimeFromAccelerators(json::object()).empty());
}

TEST(AppGPUSampler, noClientsGiveNoShares) {
    SamplerHarness h;
    EXPECT_TRUE(h.sampler.sample().empty());
    h.clock.advance(1.0);
    EXPECT_TRUE(h.sampler.sample().empty());

    // A null source is allowed and behaves like one without clients.
    AppGPUSampler withoutClients(nullptr, h.clock);
    EXPECT_TRUE(withoutClients.sample().empty());
}

} // namespace
} // namespace tavrix
