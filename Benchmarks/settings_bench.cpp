// What a settings change costs its caller: the store updates memory and tells observers; the file is
// written later on the store's own thread.

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tavrix;

namespace {

/// A fresh temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-settings-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

/// One integer set into a file store that holds 200 keys of the kinds the app stores.
void BM_SettingsSet(benchmark::State& state) {
    TempFolder folder;
    auto store = makeFileSettingsStore(folder.path() / "settings.json");
    for (int i = 0; i < 200; ++i) {
        switch (i % 4) {
        case 0:
            store->set("menuBar.item" + std::to_string(i), i % 3 == 0);
            break;
        case 1:
            store->set("notch.value" + std::to_string(i), i);
            break;
        case 2:
            store->set("section.name" + std::to_string(i), "value " + std::to_string(i));
            break;
        default:
            store->set("alert.limit" + std::to_string(i), i * 0.5);
            break;
        }
    }
    store->flush();
    auto subscription = store->observe("notch.value101", [](const std::optional<SettingsStore::Value>&) {});
    std::int64_t value = 0;
    for (auto _ : state)
        store->set("notch.value101", ++value);
}
BENCHMARK(BM_SettingsSet);

} // namespace

BENCHMARK_MAIN();
