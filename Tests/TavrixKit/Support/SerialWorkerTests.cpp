/*
 * Checks that a job which throws neither stops the worker nor goes unreported: the exception text
 * and the worker's name reach stderr, and the counting job still runs.
 */
#include "TavrixKit/Support/SerialWorker.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrix;

namespace {

TEST(SerialWorker, aJobThatThrowsIsReportedAndTheNextOnesStillRun) {
    ::testing::internal::CaptureStderr();
    int ran = 0;
    {
        SerialWorker worker("org.tavrix.history");
        worker.post([] { throw std::runtime_error("disk on fire"); });
        worker.post([] { throw 42; });
        // The job holds a reference to ran, which is declared outside the block so that it
        // outlives the worker.
        worker.post([&] { ++ran; });
        worker.sync([] {});
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1);
    EXPECT_NE(log.find("org.tavrix.history"), std::string::npos) << log;
    EXPECT_NE(log.find("disk on fire"), std::string::npos) << log;
    EXPECT_NE(log.find("not a std::exception"), std::string::npos) << log;
}

} // namespace
