// The /proc/PID parsers and the Linux identity rule over arbitrary file contents.

#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Readers/DesktopEntries.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix;
    using namespace tavrix::platform;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto stat = parseProcessStat(text)) {
        // Storing the result in a volatile keeps the compiler from dropping the call as unused.
        volatile bool k = stat->kernelThread();
        (void)k;
        volatile auto n = ProcessSample::processName(stat->comm).size();
        (void)n;
    }
    if (auto status = parseProcessStatus(text)) {
        volatile auto bytes = status->footprintBytes();
        (void)bytes;
    }
    (void)parseProcIO(text);
    (void)executablePath(parseFirstArgument(text));

    // Static, so the entries are built on the first input and shared by all later ones in the
    // process.
    static DesktopEntries entries([] {
        DesktopEntries::Options o;
        o.root = "/nonexistent-fuzz-root";
        return o;
    }());
    LinuxProcessFacts facts;
    // At most the first 64 bytes serve as the path, while the cgroup is parsed from the whole
    // input.
    facts.path = std::string(executablePath(text.substr(0, 64)));
    facts.cgroup = std::string(parseSystemdCgroup(text));
    (void)AppGrouping::identity(facts, entries);
    // appIds gets the last component of the cgroup path: "a/b.scope" gives "b.scope". Without a
    // slash the whole text is used, and a trailing slash gives an empty string.
    auto slash = facts.cgroup.rfind('/');
    (void)AppGrouping::appIds(slash == std::string::npos ? facts.cgroup : facts.cgroup.substr(slash + 1));
    (void)AppGrouping::identity(text);
    (void)AppGrouping::toolName(text);
    return 0;
}
