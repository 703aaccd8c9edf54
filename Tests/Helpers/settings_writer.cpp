// Writes to one settings file through the file store, over and over, until killed: the "payload" key
// alternates between 64 KiB of 'a' and 64 KiB of 'b', and "counter" counts the writes. Prints "ready" once
// the store is open. Exits by itself after 60 s, or when its parent dies.
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include <signal.h>
#include <sys/prctl.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_writer FILE\n");
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    auto store = tavrix::makeFileSettingsStore(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);

    const std::string payloads[2] = {std::string(64 * 1024, 'a'), std::string(64 * 1024, 'b')};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::int64_t counter = 0; std::chrono::steady_clock::now() < deadline; ++counter) {
        store->set("payload", payloads[counter % 2]);
        store->set("counter", counter);
    }
    return 0;
}
