// Records history as fast as it can, for a test that kills it at random moments.
//
//   history_writer DATABASE FIRST_MINUTE
//
// Minute after minute from FIRST_MINUTE (seconds since 1970, a multiple of 60), it records six snapshots ten
// seconds apart, each with 30 apps and a few network apps, and a Bluetooth reading. Once the store has
// written a minute, the minute's start is printed on its own line, so whoever reads the output knows that
// the minute must be in the database whenever this process dies afterwards.

#include "TavrixKit/History/HistoryStore.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tavrix;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_writer DATABASE FIRST_MINUTE\n");
        return 2;
    }
    auto store = HistoryStore::create(std::filesystem::path(argv[1]));
    if (!store) return 1;
    const long long first = std::atoll(argv[2]);

    LiveSnapshot s;
    s.cpu = CPUSnapshot{};
    s.memory = MemorySnapshot{};
    s.memory->app = 4'000'000'000;
    for (int i = 0; i < 30; ++i) {
        AppUsage app({AppIdentity::Kind::app, "/usr/share/applications/app" + std::to_string(i) + ".desktop"},
                     "App " + std::to_string(i), std::nullopt, 0.01 * i, 1'000'000u * i, 1);
        app.bundlePath = app.identity.id;
        s.apps.push_back(app);
        if (i % 6 == 0) {
            app.networkInRate = 1000.0 * i;
            s.networkApps.push_back(app);
        }
    }
    BluetoothSnapshot bluetooth;
    bluetooth.isOn = true;
    bluetooth.connected.push_back({"Mouse", "mouse", {{"Battery", 50}}, std::nullopt, std::nullopt});

    for (long long minute = first;; minute += 60) {
        for (int i = 0; i < 6; ++i) {
            s.date = wallTimeFromSeconds1970(static_cast<double>(minute + 10 * i));
            s.cpu->user = static_cast<double>(minute % 997) / 997.0;
            auto recorded = store->record(s, 10.0);
            if (i == 0 && minute != first) {
                // The first snapshot of a minute writes the one before it.
                recorded.get();
                std::printf("%lld\n", minute - 60);
                std::fflush(stdout);
            }
        }
        bluetooth.connected[0].batteries[0].percent = 20 + (minute / 60) % 80;
        store->recordBluetooth(bluetooth, wallTimeFromSeconds1970(static_cast<double>(minute)));
    }
}
