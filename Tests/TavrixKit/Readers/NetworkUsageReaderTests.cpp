/*
 * Drives a NetworkUsageReader with a scripted source of connections and checks how many bytes each
 * read assigns to which process. The fake reports connections, their owners, running totals and
 * removals; the reader turns the totals into differences since its previous read and sums them per
 * owner. The first read therefore sets the starting point, and tests of later traffic take it
 * before they change the totals. The last tests cover a query that gets no answer in time and
 * events that arrive from a second thread.
 */
#include "TavrixKit/Readers/NetworkUsageReader.hpp"

#include "Support/FakeConnectionStatistics.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace tavrix {
namespace {

using test::FakeConnectionStatistics;
using Usage = NetworkUsageReader::Usage;
using Result = std::unordered_map<std::int32_t, Usage>;

struct ReaderHarness {
    // Borrowed: the reader owns the fake once it is created, so this pointer is good only while
    // the reader lives.
    FakeConnectionStatistics* fake = nullptr;
    std::unique_ptr<NetworkUsageReader> reader;
    ReaderHarness() {
        auto statistics = std::make_unique<FakeConnectionStatistics>();
        // Must come before the move, which leaves the unique_ptr empty.
        fake = statistics.get();
        reader = NetworkUsageReader::create(std::move(statistics));
    }
};

TEST(NetworkUsageReader, absentWithoutStatisticsThatStart) {
    EXPECT_EQ(NetworkUsageReader::create(nullptr), nullptr);
    auto failing = std::make_unique<FakeConnectionStatistics>();
    failing->startSucceeds = false;
    EXPECT_EQ(NetworkUsageReader::create(std::move(failing)), nullptr);
}

TEST(NetworkUsageReader, firstReadIsEmptyAndItsBytesAreNeverReported) {
    ReaderHarness h;
    ASSERT_TRUE(h.reader);
    // The connection already has 5000 and 6000 bytes when it is first seen. They become the base,
    // so 5300 later reports 300.
    h.fake->open(1, 100, 5000, 6000);
    EXPECT_TRUE(h.reader->read().empty());
    EXPECT_EQ(h.fake->queries, 1);

    h.fake->count(1, 5300, 6000);
    EXPECT_EQ(h.reader->read(), (Result{{100, {300, 0}}}));
    EXPECT_EQ(h.reader->read(), (Result{{100, {0, 0}}})); // a described connection reports, if only zeros
}

TEST(NetworkUsageReader, aRemovedConnectionReportsItsLastBytesOnceAndIsDropped) {
    ReaderHarness h;
    h.fake->open(1, 100);
    h.reader->read();

    h.fake->count(1, 1000, 0);
    // Count and removal both fall between two reads. The entry has to outlive its removal until
    // the next read has reported the 1000 bytes.
    h.fake->remove(1);
    EXPECT_EQ(h.reader->read(), (Result{{100, {1000, 0}}}));
    EXPECT_TRUE(h.reader->read().empty());

    // Its entry is gone: counts for that source now start a fresh entry, counted from zero but with no owner.
    h.fake->count(1, 1500, 0);
    EXPECT_TRUE(h.reader->read().empty());
    h.fake->describe(1, 100);
    h.fake->count(1, 1700, 0);
    // The read before this one moved the base to 1500 although nobody owned the bytes, so 1700
    // gives 200.
    EXPECT_EQ(h.reader->read(), (Result{{100, {200, 0}}}));
}

TEST(NetworkUsageReader, connectionsCountForTheEffectiveProcessElseThePlainOne) {
    // Process ids of zero or below count as not given. A positive effective id wins, then a
    // positive plain one; with neither, the bytes are left out and not charged to process 0.
    struct Case {
        std::optional<std::int32_t> pid;
        std::optional<std::int32_t> effective;
        std::optional<std::int32_t> owner; // absent: not reported
    };
    const Case cases[] = {
        {200, 0, 200},
        {200, std::nullopt, 200},
        {200, 300, 300},
        {200, -4, 200},
        {std::nullopt, 300, 300},
        {0, 0, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ReaderHarness h;
        h.fake->add(1);
        h.fake->describe(1, c.pid, c.effective, "name");
        // Gives the connection totals of zero before the first read, so the full 10 and 20 show up
        // as new in the second.
        h.fake->count(1, 0, 0);
        h.reader->read();
        h.fake->count(1, 10, 20);
        Result expected;
        if (c.owner) expected[*c.owner] = {10, 20};
        EXPECT_EQ(h.reader->read(), expected) << c.pid.value_or(-1) << " " << c.effective.value_or(-1);
    }
}

TEST(NetworkUsageReader, countsThatWentBackwardsAddNothing) {
    ReaderHarness h;
    h.fake->open(1, 100, 5000, 5000);
    h.reader->read();
    h.fake->count(1, 4000, 5100);
    // Received fell from 5000 to 4000 and adds 0, not a huge unsigned difference; sent rose by
    // 100. The base still moves down to 4000, which is why 4500 gives 500 in the next read.
    EXPECT_EQ(h.reader->read(), (Result{{100, {0, 100}}}));
    h.fake->count(1, 4500, std::nullopt); // a missing count reads as 0
    EXPECT_EQ(h.reader->read(), (Result{{100, {500, 0}}}));
}

TEST(NetworkUsageReader, bytesBeforeTheDescriptionAreCountedButNotReported) {
    ReaderHarness h;
    // This read uses up the starting point, so a connection added later counts from zero and not
    // from its first totals.
    h.reader->read();
    h.fake->add(1);
    h.fake->count(1, 800, 900);
    EXPECT_TRUE(h.reader->read().empty());
    h.fake->describe(1, 100);
    h.fake->count(1, 1000, 950);
    // The unowned read has already moved the base to 800 and 900, so the owner gets 1000 - 800 =
    // 200 and 950 - 900 = 50.
    EXPECT_EQ(h.reader->read(), (Result{{100, {200, 50}}}));
}

TEST(NetworkUsageReader, sumsConnectionsPerProcess) {
    ReaderHarness h;
    h.fake->open(1, 100);
    h.fake->open(2, 100);
    h.fake->open(3, 200);
    h.reader->read();
    h.fake->count(1, 10, 1);
    h.fake->count(2, 20, 2);
    h.fake->count(3, 30, 3);
    h.fake->open(4, 200, 40, 4); // opened since the last read: all its bytes are new
    // Process 200 gets 30 + 40 = 70 received and 3 + 4 = 7 sent; the fourth connection has no base
    // to subtract.
    EXPECT_EQ(h.reader->read(), (Result{{100, {30, 3}}, {200, {70, 7}}}));
}

TEST(NetworkUsageReader, eventsOfTheQueryAreReadBeforeTheResult) {
    ReaderHarness h;
    h.fake->open(1, 100);
    h.reader->read();
    std::uint64_t received = 0;
    // Each query raises the total by 100 while it runs. A reader that built its result before
    // taking in those events would report 0 first and lag one read behind.
    h.fake->onQuery = [&] { h.fake->count(1, received += 100, 0); };
    EXPECT_EQ(h.reader->read(), (Result{{100, {100, 0}}}));
    EXPECT_EQ(h.reader->read(), (Result{{100, {100, 0}}}));
}

TEST(NetworkUsageReader, aQueryThatDoesNotFinishHoldsTheReadHalfASecond) {
    ReaderHarness h;
    h.fake->open(1, 100);
    h.reader->read();
    // Queries now stay open. The count sent before the read must still be reported once the wait
    // runs out.
    h.fake->answerQueries = false;
    h.fake->count(1, 700, 0);

    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(h.reader->read(), (Result{{100, {700, 0}}}));
    auto waited = std::chrono::steady_clock::now() - begin;
    // The lower bound leaves 50 ms of slack under the half second for timer differences; the upper
    // one is wide so that a busy machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::seconds(3));

    // The late answer and its counts land after the read: the next read reports them.
    h.fake->count(1, 900, 0);
    h.fake->answerPending();
    // Answers are switched on again so that the next read does not wait out its limit too. Its
    // result is 900 - 700 = 200.
    h.fake->answerQueries = true;
    EXPECT_EQ(h.reader->read(), (Result{{100, {200, 0}}}));
}

TEST(NetworkUsageReader, eventsFromAnotherThreadWhileReading) {
    ReaderHarness h;
    h.fake->open(1, 100);
    h.reader->read();
    std::thread events([&] {
        for (std::uint64_t i = 1; i <= 2000; ++i)
            h.fake->count(1, i, i);
        h.fake->remove(1);
    });
    // Where the reads fall between the 2000 counts is up to the scheduler, but the differences
    // must add up to the last total in any order of events.
    std::uint64_t received = 0;
    for (int i = 0; i < 50; ++i)
        for (const auto& [pid, usage] : h.reader->read())
            received += usage.received;
    events.join();
    // After the join no more events can come, so this read collects whatever the loop left. If the
    // loop already took the removal, it adds nothing.
    for (const auto& [pid, usage] : h.reader->read())
        received += usage.received;
    EXPECT_EQ(received, 2000u);
    EXPECT_TRUE(h.reader->read().empty());
}

} // namespace
} // namespace tavrix
