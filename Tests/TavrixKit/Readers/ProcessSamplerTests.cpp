/*
 * Drives the process sampler with a fake process table and a clock that moves only when told, and
 * checks the rows it returns. The sampler keeps the previous reading of each process as a
 * baseline, so a test usually sets counters, samples once, advances the clock, sets higher
 * counters and samples again to see rates. The later tests cover the cases where a plain
 * difference would mislead: reused pids, zombies, children waited for by a parent, tick rounding
 * and turns in which reading failed.
 */
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include "Support/FakeProcessTable.hpp"
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>

using tavrix::AppIdentity;
using tavrix::ProcessSample;
using tavrix::ProcessSampler;
using tavrix::platform::ProcessOrigin;
using tavrix::platform::ProcessUsage;
using tavrix::test::FakeProcessTable;
using tavrix::test::VirtualClock;

namespace {

// CPU counters are in nanoseconds while the clock advances in seconds, so one kSecond of CPU over
// advance(1.0) is a share of 1.0, one full core.
constexpr std::uint64_t kSecond = 1'000'000'000;

// The start value tells apart two processes that had the same pid. Image, zombie and parent are
// not parameters; tests that need them set them on the entry afterwards.
ProcessUsage usage(std::uint64_t start, std::uint64_t cpu, std::uint64_t memory = 0, std::uint64_t read = 0,
                   std::uint64_t written = 0, std::int64_t threads = 0) {
    return {start, cpu, memory, read, written, threads};
}

// The sampler is declared last because it is built from the table and the clock, and members are
// initialised in declaration order. The test keeps its hold on the table so it can change entries
// between samples.
struct SamplerTest : ::testing::Test {
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    VirtualClock clock;
    ProcessSampler sampler{table, clock};

    // The result points into the given list, so it is valid only while that list is alive and
    // unchanged; null means the process has no row.
    const ProcessSample* find(const std::vector<ProcessSample>& list, std::int32_t pid) {
        for (auto& s : list)
            if (s.pid == pid) return &s;
        return nullptr;
    }
};

} // namespace

// Totals such as memory and bytes read are shown at once, but rates need an earlier reading, so
// they are zero despite the 3 seconds of CPU already used.
TEST_F(SamplerTest, firstSampleHasFiguresButNoRates) {
    table->set(10, "/opt/acme/bin/acme", usage(5, 3 * kSecond, 4096, 700, 900, 6));
    table->set(11, "/Applications/Some.app/Contents/MacOS/Some", usage(6, kSecond, 8192));

    auto list = sampler.sample(true);
    ASSERT_EQ(list.size(), 2u);
    const ProcessSample& a = list[0];
    EXPECT_EQ(a.pid, 10);
    EXPECT_EQ(a.name, "acme");
    EXPECT_EQ(a.path, "/opt/acme/bin/acme");
    // Outside an app bundle the identity is a tool named after the program; inside one it is the
    // bundle's path, cut at ".app".
    EXPECT_EQ(a.app, (AppIdentity{AppIdentity::Kind::tool, "acme"}));
    EXPECT_EQ(a.cpu, 0);
    EXPECT_EQ(a.memory, 4096u);
    EXPECT_EQ(a.diskRead, 700u);
    EXPECT_EQ(a.diskWritten, 900u);
    EXPECT_EQ(a.diskReadRate, 0);
    EXPECT_EQ(a.diskWriteRate, 0);
    EXPECT_EQ(a.threads, 6);
    EXPECT_TRUE(a.hasUsage);
    EXPECT_EQ(list[1].app, (AppIdentity{AppIdentity::Kind::app, "/Applications/Some.app"}));
}

TEST_F(SamplerTest, ratesCoverTheTimeSinceThePreviousSample) {
    table->set(10, "/usr/local/bin/busy", usage(5, 1 * kSecond, 0, 1000, 2000));
    sampler.sample(false);
    clock.advance(2.0);
    // The differences are divided by the two seconds between samples: 4 s of CPU gives 2.0 and
    // 4000 bytes read gives 2000 per second. The written counter did not move, so its rate is 0.
    table->set(10, "/usr/local/bin/busy", usage(5, 5 * kSecond, 0, 5000, 2000));

    auto list = sampler.sample(false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 2.0); // two cores busy for the whole interval
    EXPECT_DOUBLE_EQ(list[0].diskReadRate, 2000.0);
    EXPECT_DOUBLE_EQ(list[0].diskWriteRate, 0.0);
    EXPECT_EQ(list[0].threads, 0); // not asked for
}

// The clock is not advanced, so there is no elapsed time to divide by, and the grown counters must
// still give 0.
TEST_F(SamplerTest, twoSamplesInTheSameInstantGiveNoRate) {
    table->set(10, "/x/y", usage(5, kSecond, 0, 10, 10));
    sampler.sample(false);
    table->set(10, "/x/y", usage(5, 2 * kSecond, 0, 20, 20));
    auto list = sampler.sample(false);
    EXPECT_EQ(list[0].cpu, 0);
    EXPECT_EQ(list[0].diskReadRate, 0);
}

TEST_F(SamplerTest, unreadableUsageIsListedWithZerosAndUnreadablePathIsLeftOut) {
    // The two failures differ: without usage the process keeps its row, with zeros and hasUsage
    // false; without an origin it has no row at all.
    table->set(10, "/opt/tool/run").usage.reset();
    auto& noPath = table->set(11, "/opt/other/run", usage(5, kSecond, 100));
    noPath.origin.reset();

    auto list = sampler.sample(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, 10);
    EXPECT_FALSE(list[0].hasUsage);
    EXPECT_EQ(list[0].name, "run");
    EXPECT_EQ(list[0].memory, 0u);
    EXPECT_EQ(list[0].threads, 0);

    // Nothing was remembered for the process without a path: once readable, it is new (no rate yet).
    table->find(11)->origin = ProcessOrigin{"/opt/other/run", std::nullopt};
    // The CPU counter grows by a second here, so a baseline kept from the first sample would show
    // as a share of 1.0.
    clock.advance(1.0);
    table->find(11)->usage = usage(5, 2 * kSecond, 100);
    list = sampler.sample(false);
    ASSERT_NE(find(list, 11), nullptr);
    EXPECT_EQ(find(list, 11)->cpu, 0);
}

// One look-up per process on the first sample, then none while pid and start stay the same.
TEST_F(SamplerTest, pathIsLookedUpOnlyForNewProcesses) {
    table->set(10, "/a/b", usage(5, 0));
    table->set(11, "/a/c", usage(6, 0));
    sampler.sample(false);
    EXPECT_EQ(table->originCalls, 2);
    clock.advance(1.0);
    sampler.sample(false);
    sampler.sample(false);
    EXPECT_EQ(table->originCalls, 2);
}

TEST_F(SamplerTest, reusedPidIsANewProcessWithoutRates) {
    table->set(10, "/opt/old/bin/old", usage(5, 1 * kSecond, 0, 100, 100));
    sampler.sample(false);
    clock.advance(1.0);
    // Same pid, a later start: another process whose counters happen to be higher.
    table->set(10, "/opt/new/bin/new", usage(9, 3 * kSecond, 0, 900, 900));

    auto list = sampler.sample(false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "/opt/new/bin/new");
    EXPECT_EQ(list[0].name, "new");
    EXPECT_EQ(list[0].app.id, "new");
    EXPECT_EQ(list[0].cpu, 0);
    EXPECT_EQ(list[0].diskReadRate, 0);
    EXPECT_EQ(list[0].diskWriteRate, 0);
    // One look-up for each of the two processes that had this pid; a cached path would have kept
    // the old name on the row.
    EXPECT_EQ(table->originCalls, 2);

    // From its second sample on it is measured.
    clock.advance(1.0);
    table->set(10, "/opt/new/bin/new", usage(9, 3 * kSecond + kSecond / 2, 0, 1000, 900));
    list = sampler.sample(false);
    EXPECT_DOUBLE_EQ(list[0].cpu, 0.5);
    EXPECT_DOUBLE_EQ(list[0].diskReadRate, 100.0);
}

// Each counter is judged alone: CPU and bytes read went down and give 0 instead of wrapping around
// as unsigned differences, while bytes written still gives its 500.
TEST_F(SamplerTest, countersLowerThanBeforeGiveZeroForThatFigure) {
    table->set(10, "/x/y", usage(5, 4 * kSecond, 0, 1000, 1000));
    sampler.sample(false);
    clock.advance(1.0);
    table->set(10, "/x/y", usage(5, 3 * kSecond, 0, 500, 1500));
    auto list = sampler.sample(false);
    EXPECT_EQ(list[0].cpu, 0);
    EXPECT_EQ(list[0].diskReadRate, 0);
    EXPECT_DOUBLE_EQ(list[0].diskWriteRate, 500.0);
}

TEST_F(SamplerTest, aProcessThatEndedIsForgotten) {
    table->set(10, "/x/y", usage(5, kSecond));
    sampler.sample(false);
    // The empty sample in between is what makes the sampler drop the process; without it, the
    // return below would look like a continuing process with a share of 0.5.
    table->remove(10);
    clock.advance(1.0);
    EXPECT_TRUE(sampler.sample(false).empty());
    // Back with the same start: nothing remembered, so no rate against the old reading.
    table->set(10, "/x/y", usage(5, 2 * kSecond));
    clock.advance(1.0);
    auto list = sampler.sample(false);
    EXPECT_EQ(list[0].cpu, 0);
    // The second look-up shows that the path was forgotten along with the counters.
    EXPECT_EQ(table->originCalls, 2);
}

TEST_F(SamplerTest, theTablesIdentityWinsOverThePathRule) {
    auto& p = table->set(10, "/usr/bin/gnome-text-editor", usage(5, 0));
    p.origin->app = AppIdentity{AppIdentity::Kind::app, "/usr/share/applications/org.gnome.TextEditor.desktop"};
    table->set(11, "/usr/bin/true", usage(6, 0));
    auto list = sampler.sample(false);
    EXPECT_EQ(list[0].app.id, "/usr/share/applications/org.gnome.TextEditor.desktop");
    EXPECT_EQ(list[1].app, AppIdentity::system()); // the path rule: /usr/ is the system's
}

// The second call gets a vector that already holds five rows. It must end with four, with nothing
// left of the earlier rows in them.
TEST_F(SamplerTest, samplingIntoAVectorReusesItAndMatches) {
    for (int pid = 1; pid <= 5; ++pid)
        table->set(pid, "/opt/p" + std::to_string(pid) + "/bin/run", usage(pid, kSecond * pid));
    std::vector<ProcessSample> out;
    sampler.sample(true, out);
    clock.advance(1.0);
    for (int pid = 1; pid <= 5; ++pid)
        table->set(pid, "/opt/p" + std::to_string(pid) + "/bin/run", usage(pid, kSecond * pid + kSecond / 4));
    // Removing one from the middle moves the later rows up, so index 2, which held pid 3, must now
    // be wholly pid 4.
    table->remove(3);
    sampler.sample(true, out);
    ASSERT_EQ(out.size(), 4u);
    for (auto& s : out)
        EXPECT_DOUBLE_EQ(s.cpu, 0.25);
    EXPECT_EQ(out[2].pid, 4);
    EXPECT_EQ(out[2].path, "/opt/p4/bin/run");
    // Pids below 1 are skipped.
    table->set(0, "/kernel", usage(1, 0));
    // Still four rows, since pid 0 is in the table but gets none.
    sampler.sample(false, out);
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(SamplerTest, aProcessThatStartsAnotherProgramIsLookedUpAgainAndItsRatesContinue) {
    table->set(10, "/usr/bin/bash", usage(5, 1 * kSecond, 0, 100, 0));
    sampler.sample(false);
    clock.advance(1.0);
    // The shell execs the program: same pid and start, a new image.
    auto& p = table->set(10, "/opt/acme/bin/acme", usage(5, 1 * kSecond + kSecond / 2, 0, 300, 0));
    p.origin->app = AppIdentity{AppIdentity::Kind::app, "/usr/share/applications/acme.desktop"};
    // The changed image is the only sign of the new program, as pid and start are the same. It
    // renews path, name and app but keeps the baseline, so the rates are 1.5 - 1 = 0.5 cores and
    // 300 - 100 = 200 bytes per second.
    p.usage->image = 1;

    auto list = sampler.sample(false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "/opt/acme/bin/acme");
    EXPECT_EQ(list[0].name, "acme");
    EXPECT_EQ(list[0].app.id, "/usr/share/applications/acme.desktop");
    EXPECT_DOUBLE_EQ(list[0].cpu, 0.5);
    EXPECT_DOUBLE_EQ(list[0].diskReadRate, 200.0);
    EXPECT_EQ(table->originCalls, 2);

    // The same image again: no look-up.
    clock.advance(1.0);
    sampler.sample(false);
    EXPECT_EQ(table->originCalls, 2);
}

// Figures climb the parent chain until they reach a process that is not a zombie, so 12 counts for
// 10 by way of 11. Those of 13 go to no row, because its parent is not in the table.
TEST_F(SamplerTest, aZombieHasNoRowItsFiguresGoToItsParent) {
    auto step = [&](std::uint64_t cpu, std::uint64_t read) {
        // 10 ← 11 (zombie) ← 12 (zombie); 13 is a zombie whose parent is not listed.
        table->set(10, "/usr/bin/make", usage(1, cpu, 4096, read, 0, 1));
        for (std::int32_t pid : {11, 12, 13}) {
            auto& z = table->set(pid, "[cc1]", usage(static_cast<std::uint64_t>(pid), cpu, 0, read, 0, 1));
            z.usage->zombie = true;
            z.usage->parent = pid == 13 ? 99 : pid - 1;
        }
    };
    step(kSecond, 1000);
    sampler.sample(false);
    clock.advance(1.0);
    // Each process gains a quarter second and 1000 bytes. Row 10 shows three times that, plus a
    // total of 3 × 2000 bytes read; counting 13 as well would give 1.0 and 4000.
    step(kSecond + kSecond / 4, 2000);
    auto list = sampler.sample(false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, 10);
    EXPECT_DOUBLE_EQ(list[0].cpu, 0.75); // its own quarter core and its two zombies'
    EXPECT_DOUBLE_EQ(list[0].diskReadRate, 3000.0);
    EXPECT_EQ(list[0].diskRead, 6000u);
    EXPECT_EQ(list[0].memory, 4096u);
}

// On Linux a parent's I/O counters take in those of a child once it has been waited for, so bytes
// already shown on the child's row would come up a second time on the parent's.
TEST_F(SamplerTest, aChildsBytesAreNotShownAgainWhenItsParentWaitsForIt) {
    auto child = [&](std::uint64_t written) {
        table->set(11, "/usr/bin/cc", usage(2, 0, 0, 0, written)).usage->parent = 10;
    };
    table->set(10, "/usr/bin/make", usage(1, 0, 0, 0, 1000));
    child(4000);
    sampler.sample(false);
    clock.advance(1.0);
    table->set(10, "/usr/bin/make", usage(1, 0, 0, 0, 1500));
    child(10000);
    auto list = sampler.sample(false);
    // While both are running nothing is carried over: each row shows only its own growth, 500 and
    // 6000.
    EXPECT_DOUBLE_EQ(find(list, 10)->diskWriteRate, 500.0);
    EXPECT_DOUBLE_EQ(find(list, 11)->diskWriteRate, 6000.0);

    // The child wrote 2,000 bytes more and ended; its parent waited for it, and the parent's counter took in
    // the child's 12,000 besides its own 300.
    clock.advance(1.0);
    table->remove(11);
    // The parent's counter rises by 12,300. The child's 10,000 seen in the last sample are taken
    // off, leaving the parent's own 300 and the 2000 the child wrote after that sample.
    table->set(10, "/usr/bin/make", usage(1, 0, 0, 0, 1500 + 300 + 12000));
    list = sampler.sample(false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].diskWriteRate, 2300.0);
}

// Two limits apply in turn: a share cannot exceed the process's thread count, then the sum cannot
// exceed the core count. The thread count limits the share even though these samples do not ask
// for threads to be shown.
TEST_F(SamplerTest, sharesStayWithinThreadsAndTheMachinesCores) {
    table->coreCount = 2;
    table->set(10, "/opt/one/bin/one", usage(1, 0, 0, 0, 0, 1));
    table->set(11, "/opt/four/bin/four", usage(2, 0, 0, 0, 0, 4));
    table->set(12, "/opt/unknown/bin/unknown", usage(3, 0, 0, 0, 0, 0));
    sampler.sample(false);
    clock.advance(1.0);
    // Tick rounding: a one-thread process seems to use 1.07 cores.
    table->set(10, "/opt/one/bin/one", usage(1, kSecond + kSecond * 7 / 100, 0, 0, 0, 1));
    table->set(11, "/opt/four/bin/four", usage(2, kSecond / 2, 0, 0, 0, 4));
    auto list = sampler.sample(false);
    EXPECT_DOUBLE_EQ(find(list, 10)->cpu, 1.0);
    EXPECT_DOUBLE_EQ(find(list, 11)->cpu, 0.5);

    // Together above the machine's two cores: every share is scaled down alike.
    clock.advance(1.0);
    table->set(10, "/opt/one/bin/one", usage(1, 2 * kSecond + kSecond * 7 / 100, 0, 0, 0, 1));
    table->set(11, "/opt/four/bin/four", usage(2, 3 * kSecond + kSecond / 2, 0, 0, 0, 4));
    table->set(12, "/opt/unknown/bin/unknown", usage(3, kSecond, 0, 0, 0, 0)); // threads unknown: no cap
    // Before scaling the shares are 1.0, 3.0 and 1.0, together 5 on two cores. Each is multiplied
    // by 2 / 5, which keeps their proportions.
    list = sampler.sample(false);
    EXPECT_DOUBLE_EQ(find(list, 10)->cpu, 0.4);
    EXPECT_DOUBLE_EQ(find(list, 11)->cpu, 1.2);
    EXPECT_DOUBLE_EQ(find(list, 12)->cpu, 0.4);
}

// Slashes at the end are ignored, a path of nothing but a slash is its own name, and a bracketed
// kernel name is kept whole although it contains a slash.
TEST(ProcessSample, nameIsTheLastNonEmptyPathComponent) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/bin/tool", "tool"},
        {"tool", "tool"},
        {"/opt/x/", "x"},
        {"/", "/"},
        {"", ""},
        {"[kworker/0:1-events]", "[kworker/0:1-events]"},
        {"/opt/my tool", "my tool"},
        {"a//b//", "b"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ProcessSample::processName(c.path), c.name) << c.path;
}

// Rates and threads are zero unless given. The path rule decides the app only when none is passed:
// /opt/x would otherwise not be the system's.
TEST(ProcessSample, makeClassifiesThePathUnlessGivenAnApp) {
    auto s = ProcessSample::make(7, "Some", "/Applications/Some.app/Contents/MacOS/Some", 0.5, 10, 1, 2, true);
    EXPECT_EQ(s.app, (AppIdentity{AppIdentity::Kind::app, "/Applications/Some.app"}));
    EXPECT_EQ(s.diskReadRate, 0);
    EXPECT_EQ(s.threads, 0);
    auto t = ProcessSample::make(7, "x", "/opt/x", 0, 0, 0, 0, false, AppIdentity::system());
    EXPECT_EQ(t.app, AppIdentity::system());
}

TEST_F(SamplerTest, aTurnThatCouldNotReadTheFiguresLosesNoProcesssCPUTime) {
    // Two busy processes; one turn reads no figure at all (a fork storm took every descriptor), the next does.
    table->set(10, "/usr/bin/busy", usage(5, 0, 4096));
    table->set(11, "/usr/bin/other", usage(6, 0, 8192));
    sampler.sample(false);
    clock.advance(1.0);
    table->find(10)->usage = usage(5, kSecond / 2, 4096);
    table->find(11)->usage = usage(6, kSecond / 4, 8192);
    sampler.sample(false);

    clock.advance(1.0);
    // The processes are still listed; only their figures are missing. As they have earlier
    // readings, they keep their last shares and memory, unlike a process whose usage was never
    // read, which shows zeros.
    table->find(10)->usage.reset();
    table->find(11)->usage.reset();
    auto lost = sampler.sample(false);
    ASSERT_EQ(lost.size(), 2u);
    // The last figures stand: not a turn of idle apps.
    EXPECT_DOUBLE_EQ(find(lost, 10)->cpu, 0.5);
    EXPECT_DOUBLE_EQ(find(lost, 11)->cpu, 0.25);
    EXPECT_EQ(find(lost, 10)->memory, 4096u);

    clock.advance(1.0);
    table->find(10)->usage = usage(5, kSecond / 2 + 2 * kSecond / 2, 4096); // half a core over the two seconds
    table->find(11)->usage = usage(6, kSecond / 4 + 2 * kSecond, 8192);     // a whole core
    // The baseline is still the last successful reading, two seconds back: (1.5 - 0.5) / 2 = 0.5
    // and (2.25 - 0.25) / 2 = 1.0. Dropping it on the failed turn would give 0 for both.
    auto back = sampler.sample(false);
    EXPECT_DOUBLE_EQ(find(back, 10)->cpu, 0.5);
    EXPECT_DOUBLE_EQ(find(back, 11)->cpu, 1.0);
}

TEST_F(SamplerTest, aFailedListingShowsTheLastWholeTurnAndLosesNoBaseline) {
    // Two busy processes; a fork storm leaves the listing short of one of them, and says it failed.
    table->set(10, "/usr/bin/busy", usage(5, 0, 4096));
    table->set(11, "/usr/bin/other", usage(6, 0, 8192));
    sampler.sample(false);
    clock.advance(1.0);
    table->find(10)->usage = usage(5, kSecond / 2, 4096);
    table->find(11)->usage = usage(6, kSecond / 4, 8192);
    const auto whole = sampler.sample(false);

    clock.advance(1.0);
    table->failListing = true;
    // The listing now returns one process of two. Taken at its word, it would make the sampler
    // forget the other one and its baseline.
    table->failedListingLength = 1;
    // These newer readings must be neither shown nor kept as baselines while the listing fails.
    table->find(10)->usage = usage(5, kSecond, 4096);
    table->find(11)->usage = usage(6, kSecond / 2, 8192);
    auto held = sampler.sample(false);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_DOUBLE_EQ(find(held, 10)->cpu, 0.5);
    EXPECT_DOUBLE_EQ(find(held, 11)->cpu, 0.25);
    EXPECT_EQ(find(held, 11)->memory, 8192u);
    EXPECT_EQ(held, whole) << "the whole turn as it was shown, row for row";

    // The next whole listing rates both from their last baselines, across the turn that was held.
    table->failListing = false;
    clock.advance(1.0);
    table->find(10)->usage = usage(5, kSecond / 2 + kSecond, 4096);     // half a core over the two seconds
    table->find(11)->usage = usage(6, kSecond / 4 + 2 * kSecond, 8192); // a whole core
    // Process 11 shows whether the baseline stayed put: from the held turn's reading it would be
    // 2.25 - 0.5 = 1.75 over one second, while from the last whole turn it is 2 / 2 = 1.0.
    auto back = sampler.sample(false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(find(back, 10)->cpu, 0.5);
    EXPECT_DOUBLE_EQ(find(back, 11)->cpu, 1.0);
}
