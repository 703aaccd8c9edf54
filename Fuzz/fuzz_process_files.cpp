// The process table and the fd-link walk over a /proc tree written from the input (see FixtureTree.hpp): the
// table reads each process's stat, status, io, exe, cmdline and cgroup over two rounds; the index lists the fds
// of the user's processes, finds socket owners and DRM files, and the GPU clients read the fdinfo of those
// files. A file "want" at the root lists socket inodes to look for.
#include "FixtureTree.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxGPUClients.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

namespace {

constexpr std::uint32_t kUser = 1000;

class StepClock final : public Clock {
public:
    std::chrono::nanoseconds at{1'000'000'000};
    WallTime now() const override { return WallTime(std::chrono::duration_cast<WallTime::duration>(at)); }
    MonoTime monotonicNow() const override { return MonoTime(std::chrono::duration_cast<MonoTime::duration>(at)); }
};

bool known(const std::vector<ProcessKey>& keys, const ProcessKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool own(const std::filesystem::path& root, std::int32_t pid) {
    auto status = linux_text::readFile(root / "proc" / std::to_string(pid) / "status", 1 << 16);
    return status && parseStatusUid(*status) == kUser;
}

void check(const LinuxProcessFiles& files, const std::vector<ProcessKey>& live,
           const std::vector<std::uint64_t>& want) {
    std::vector<LinuxProcessFiles::DrmFile> drm;
    files.drmFiles(drm);
    for (const auto& file : drm) {
        require(file.fd >= 0);
        require(known(live, file.process));
        require(own(files.root(), file.process.pid));
    }
    for (std::uint64_t inode : want)
        if (auto owner = files.socketOwner(inode)) require(known(live, *owner) && own(files.root(), owner->pid));
}

void checkTable(const std::filesystem::path& root) {
    static auto entries = std::make_shared<DesktopEntries>([] {
        DesktopEntries::Options o;
        o.root = "/nonexistent-fuzz-root";
        return o;
    }());
    LinuxProcessTable::Options options;
    options.root = root;
    options.uid = kUser;
    options.desktopEntries = entries;
    LinuxProcessTable table(options);
    std::vector<std::int32_t> pids;
    for (int round = 0; round < 2; ++round) {
        table.listPIDs(pids);
        for (std::int32_t pid : pids) {
            require(pid > 0);
            auto usage = table.usage(pid, false);
            auto key = table.key(pid);
            require(usage.has_value() == key.has_value());
            if (usage) require(usage->start == key->start);
            if (auto origin = table.origin(pid)) require(!origin->path.empty());
        }
    }
    require(table.openFiles() <= 3 * pids.size()); // stat, io and status at most
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fd and exe links are only ever read, never followed: their targets stay as written ("/dev/dri/card0").
    fuzz::FixtureTree tree(std::string_view(reinterpret_cast<const char*>(data), size), [](const auto& path) {
        return path.size() >= 3 && path[0] == "proc" &&
               ((path.size() == 4 && path[2] == "fd") || (path.size() == 3 && path[2] == "exe"));
    });
    checkTable(tree.root());

    std::vector<std::uint64_t> want;
    if (auto text = linux_text::readFile(tree.root() / "want", 4096)) {
        std::string_view rest = *text;
        for (auto token = linux_text::nextToken(rest); !token.empty(); token = linux_text::nextToken(rest))
            if (auto inode = linux_text::parseU64(token)) want.push_back(*inode);
    }

    std::uint64_t boot = 5'000'000'000;
    LinuxProcessFiles::Options options;
    options.root = tree.root();
    options.uid = kUser;
    options.bootTime = [&boot] { return boot; };
    auto files = std::make_shared<LinuxProcessFiles>(options);
    StepClock clock;
    LinuxGPUClients gpu(files, clock);

    auto live = LinuxProcessFiles::readProcessKeys(tree.root());
    // Every process as the table tells it at its first sample; later, those of odd pid have run since.
    files->refresh(live, std::vector<std::uint64_t>(live.size(), 1));
    files->lookFor(want);
    check(*files, live, want);
    auto first = gpu.gpuTime();
    for (const auto& [pid, ns] : first)
        require(ns == 0); // nothing was watched yet

    // Later: every young process has settled, and every other process is gone.
    boot += LinuxProcessFiles::settleTime + 1;
    clock.at += std::chrono::seconds(1);
    std::vector<ProcessKey> later;
    std::vector<std::uint64_t> lastActive;
    for (std::size_t i = 0; i < live.size(); i += 2) {
        later.push_back(live[i]);
        lastActive.push_back(live[i].pid % 2 == 0 ? 1 : 2);
    }
    files->refresh(later, lastActive);
    files->lookFor(want);
    files->lookFor(want); // once per sample: the second costs nothing
    check(*files, later, want);
    std::vector<LinuxProcessFiles::DrmFile> drm;
    files->drmFiles(drm);
    for (const auto& [pid, ns] : gpu.gpuTime()) {
        std::int32_t holder = pid;
        require(std::any_of(later.begin(), later.end(), [&](const ProcessKey& k) { return k.pid == holder; }));
        // A client adds at most the time that passed, and a process holds at most as many clients as DRM fds.
        require(ns <= 1'000'000'000ull * drm.size());
    }
    return 0;
}
