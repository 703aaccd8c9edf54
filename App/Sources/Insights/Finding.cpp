/*
 * Runs a fixed series of rules over an insights report and appends a finding for each one that
 * passes its threshold. The system's own entry counts towards total CPU time but is left out when
 * an app is picked. The CPU and network rules take the first remaining app without searching for a
 * maximum, so they depend on the order of the report's lists.
 */
#include "Insights/Finding.hpp"

#include "Insights/InsightsPage.hpp"
#include "TavrixKit/Platform/AppIdentity.hpp"
#include "Vocabulary/NumberText.hpp"

namespace tavrix::app {

namespace {

std::string joined(const Figure& figure) {
    return figure.value + " " + figure.unit;
}

// Words a count: 1 is "once", 2 is "twice", 3 is "3 times".
std::string times(std::int64_t count) {
    if (count == 1) return "once";
    if (count == 2) return "twice";
    return std::to_string(count) + " times";
}

} // namespace

std::vector<Finding> Finding::make(const InsightsReport& report) {
    const std::string systemId = AppIdentity::system().id;
    double totalCPU = 0;
    std::vector<const AppTotal*> others;
    for (const auto& app : report.apps) {
        // Summed before the system is filtered out, so a share is of all CPU time: an app with 300
        // s out of 1200 s gets 25%, whoever used the rest.
        totalCPU += app.cpuSeconds;
        if (app.id != systemId) others.push_back(&app);
    }

    std::vector<Finding> findings;
    if (!others.empty()) {
        // The threshold is on the sum, not on the app, and it also keeps the division below away
        // from zero.
        if (totalCPU > 60) {
            const AppTotal& app = *others.front();
            const auto share = roundHalfAway(app.cpuSeconds / totalCPU * 100);
            findings.push_back({app.name + " used " + std::to_string(share) + "% of all CPU time",
                                InsightsPage::duration(app.cpuSeconds) + " of CPU time in this period.", Section::cpu});
        }
        const AppTotal* memory = others.front();
        const AppTotal* disk = others.front();
        for (const AppTotal* app : others) {
            // Strictly greater, so on a tie the app that comes earlier in the report is kept.
            if (app->averageMemory > memory->averageMemory) memory = app;
            if (app->diskWritten > disk->diskWritten) disk = app;
        }
        if (memory->averageMemory > 500'000'000)
            findings.push_back(
                {memory->name + " used the most memory",
                 "About " + Format::bytes(InsightsPage::wholeBytes(memory->averageMemory)) + " on average.",
                 Section::memory});
        if (disk->diskWritten > 1'000'000'000)
            findings.push_back(
                {disk->name + " wrote " + joined(Format::capacity(InsightsPage::wholeBytes(disk->diskWritten))),
                 "The most data written to your disk by one app.", Section::disk});
    }

    if (report.busiestDay) {
        int active = 0;
        for (const auto& day : report.dailyCPU)
            if (day.value > 0) ++active;
        // A single active day would be the busiest without any contest, so the rule waits for two
        // days above zero.
        if (active >= 2)
            findings.push_back({"Your busiest day was " + InsightsPage::fullDay(report.busiestDay->day),
                                "Average CPU of " + fixed(report.busiestDay->value * 100, 0) + "% that day.",
                                Section::cpu});
    }

    for (const auto& app : report.networkApps) {
        if (app.id == systemId) continue;
        const double traffic = app.networkIn + app.networkOut;
        if (traffic > 500'000'000)
            findings.push_back(
                {app.name + " used " + joined(Format::capacity(InsightsPage::wholeBytes(traffic))) + " of data",
                 joined(Format::capacity(InsightsPage::wholeBytes(app.networkIn))) + " downloaded, " +
                     joined(Format::capacity(InsightsPage::wholeBytes(app.networkOut))) + " uploaded in this period.",
                 Section::network});
        // Ends the search at the first app that is not the system, even when its traffic stayed
        // under the threshold.
        break;
    }

    if (!report.deviceCharges.empty()) {
        const auto& first = report.deviceCharges.front();
        std::string detail = "Counted from its battery level while connected.";
        if (report.deviceCharges.size() > 1) {
            detail = "Also charged: ";
            // Names at most two more devices: of four, the first is in the title, the second and
            // third are listed here and the fourth is left out.
            for (std::size_t i = 1; i < report.deviceCharges.size() && i <= 2; ++i) {
                if (i > 1) detail += ", ";
                detail += report.deviceCharges[i].name + " " + times(report.deviceCharges[i].charges);
            }
            detail += ".";
        }
        findings.push_back({first.name + " needed charging " + times(first.charges), detail, Section::bluetooth});
    }
    return findings;
}

} // namespace tavrix::app
