/*
 * Kills a helper program with SIGKILL while it writes history minutes, and checks that nothing it
 * reported is lost. The helper prints each written minute as a line on a pipe, and the parent
 * collects these lines before and after the kill. Forty rounds share one database file and one
 * growing set of minutes, so damage to older rounds shows as well. After each round the file is
 * checked through SQLite directly and then opened once more as a history store.
 */
#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

using namespace tavrix;
using namespace tavrix::test;

namespace {

/// The history writer helper, with its standard output on a pipe.
class Writer {
public:
    Writer(const std::filesystem::path& database, long long firstMinute) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const std::string program = std::string(TAVRIX_TEST_HELPERS) + "/history_writer";
        // The strings are built before the fork, so the child has only system calls to make before
        // it becomes the helper.
        const std::string db = database.string(), first = std::to_string(firstMinute);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(program.c_str(), program.c_str(), db.c_str(), first.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl() fails. _exit() keeps the child from running the test
            // program's exit handlers or flushing its copied buffers.
            _exit(127);
        }
        // While the parent held the write end, read() would never report the end of the pipe, and
        // the loop in kill() would hang.
        close(fds[1]);
        out_ = fds[0];
    }
    ~Writer() {
        // Stops and reaps the helper when an assertion leaves the test early. After kill(), pid_
        // is -1 and this is skipped.
        if (pid_ > 0) kill();
        close(out_);
    }

    /// Reads what the writer printed until at least `lines` whole lines have come (or it ended); false when
    /// nothing came within `timeout`.
    bool waitForLines(std::size_t lines, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (minutes_.size() < lines) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            // True even with too few lines when the helper has ended, so the caller checks
            // minutes() as well.
            if (!readSome()) return true;
        }
        return true;
    }

    /// Kills the writer with SIGKILL, waits for it, and takes in the rest of its output.
    int kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // Output stays in the pipe after the writer's death, so reading to the end collects the
        // minutes reported just before the kill.
        while (readSome()) {
        }
        return status;
    }

    /// The minutes the writer reported as written (whole lines only).
    const std::vector<long long>& minutes() const { return minutes_; }

private:
    // Takes one chunk and moves its whole lines to minutes_. From "1748858400\n17488" it stores
    // 1748858400 and keeps 17488 until the rest arrives. False means the end of the pipe or an
    // error.
    bool readSome() {
        char buffer[4096];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            minutes_.push_back(std::stoll(pending_.substr(0, end)));
            pending_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_; // a line cut short by the kill never counts
    std::vector<long long> minutes_;
};

TEST(HistoryCrash, aWriterKilledAtAnyMomentLeavesASoundDatabaseWithEveryWrittenMinute) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    // The fixed seed repeats the same delays on each run, though the exact moment of the kill
    // still depends on scheduling.
    std::mt19937 random(7);
    std::set<long long> written;
    long long next = 1'748'858'400; // a minute start

    for (int run = 0; run < 40; ++run) {
        Writer writer(path, next);
        ASSERT_TRUE(writer.waitForLines(1, std::chrono::seconds(30))) << "run " << run;
        // Up to 39,999 µs, so the kill lands at varying points of the helper's work.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40'000));
        int status = writer.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;
        ASSERT_FALSE(writer.minutes().empty());
        written.insert(writer.minutes().begin(), writer.minutes().end());
        // After 1748858400 the next writer starts at 1748858520, leaving out 1748858460.
        next = writer.minutes().back() + 120; // past the minute that was pending at the kill

        {
            HistoryFile file(path);
            sqlite::Statement check(file.db(), "PRAGMA integrity_check");
            ASSERT_TRUE(check.step()) << file.db().error();
            EXPECT_EQ(check.columnText(0), "ok") << "run " << run;

            sqlite::Statement has(file.db(), "SELECT cpu FROM minute WHERE ts = ?");
            std::size_t missing = 0;
            for (long long m : written) {
                has.bind(1, static_cast<std::int64_t>(m));
                // A row whose cpu is null counts as missing too.
                if (!has.step() || has.isNull(0)) ++missing;
                // SQLite refuses new bindings until the statement is reset.
                has.reset();
            }
            EXPECT_EQ(missing, 0u) << "run " << run << ", " << written.size() << " minutes written";
        }
        ::testing::internal::CaptureStderr();
        auto reopened = HistoryStore::create(path);
        std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(reopened, nullptr) << "run " << run << ": " << log;
    }
    // One minute per round would make 40, so more means that some writer got past its first.
    EXPECT_GT(written.size(), 40u);
}

} // namespace
