/*
 * Checks which sentences of the stores are shown where, and when the views are told. The static
 * functions turn a status into the lines for the Privacy pane, Insights and the settings. The
 * shared StoreStatus keeps the resulting texts and signals only real changes.
 */
#include "Model/StoreStatus.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
using State = HistoryStatus::State;

// The Privacy pane shows a sentence in every state but opening. Insights shows one only when the
// history is off, since in the other states it can still work or is about to. Blank space around a
// sentence is cut.
TEST(StoreStatus, eachPlaceShowsTheStoresSentencesOnlyWhenTheyConcernIt) {
    const std::string off = "History is off for this run: the folder cannot be written.";
    const std::string failing = "The history cannot be written (No space left on device). The last hour is kept.";
    const std::string aside = "The history could not be read (damaged). The file was kept as h.damaged-1.";
    struct Case {
        HistoryStatus status;
        std::string privacy;  // the Privacy pane
        std::string insights; // Insights, instead of warming up
    };
    const Case cases[] = {
        {{State::opening, ""}, "", ""},
        {{State::opening, off}, "", ""}, // nothing is known while the store opens
        {{State::recording, ""}, "", ""},
        {{State::recording, aside}, aside, ""},
        {{State::failing, failing}, failing, ""}, // the report still reads what the file holds
        {{State::off, off}, off, off},
        {{State::off, "  " + off + "\n\n"}, off, off},
    };
    for (const auto& c : cases) {
        // Names the failing case by its text.
        SCOPED_TRACE(c.status.text);
        EXPECT_EQ(StoreStatus::historyLine(c.status), c.privacy);
        EXPECT_EQ(StoreStatus::historyOffLine(c.status), c.insights);
    }

    // Blank lines and the final line break are dropped, so two messages parted by an empty line
    // stand directly below each other.
    struct Lines {
        std::string status;
        std::string shown;
    };
    const Lines settings[] = {
        {"", ""},
        {"\n \n", ""},
        {"Settings could not be saved: disk full. The changes are kept.",
         "Settings could not be saved: disk full. The changes are kept."},
        {"Settings could not be read: no permission.\n\nSettings are kept in memory for this run only: no folder.\n",
         "Settings could not be read: no permission.\nSettings are kept in memory for this run only: no folder."},
    };
    for (const auto& l : settings)
        EXPECT_EQ(StoreStatus::shownLines(l.status), l.shown) << l.status;
}

TEST(StoreStatus, tellsItsViewsOnlyWhenATextChanges) {
    // This object is shared by the whole process. The test counts on empty texts at the start and
    // empties them again at the end.
    StoreStatus& status = StoreStatus::shared();
    int changes = 0;
    auto connection = QObject::connect(&status, &StoreStatus::changed, [&] { ++changes; });
    status.setHistoryStatus({State::off, "History is off for this run: no folder."});
    EXPECT_EQ(status.historyOffText(), "History is off for this run: no folder.");
    status.setHistoryStatus({State::off, "History is off for this run: no folder."});
    status.setSettingsStatus("Settings could not be saved: disk full.");
    status.setSettingsStatus("Settings could not be saved: disk full.");
    // Four calls but two changes: the repeated texts are not announced.
    EXPECT_EQ(changes, 2);
    status.setHistoryStatus({State::recording, ""});
    status.setSettingsStatus("");
    EXPECT_TRUE(status.historyText().isEmpty());
    EXPECT_TRUE(status.settingsText().isEmpty());
    EXPECT_EQ(changes, 4);
    // The lambda refers to a local counter, and the shared object outlives it.
    QObject::disconnect(connection);
}
