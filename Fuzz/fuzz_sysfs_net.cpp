// Network interfaces from a /sys/class/net tree written from the input (see FixtureTree.hpp): each
// interface's facts (uevent DEVTYPE, type, device and bridge entries) and the byte counters of those that
// count. The input is also read as a uevent file of its own.
#include "FixtureTree.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto devType = parseUeventDevType(text);
    require(devType.size() <= text.size());
    require(devType.find('\n') == std::string::npos);
    if (!devType.empty()) require(text.find("DEVTYPE") != std::string_view::npos);

    fuzz::FixtureTree tree(text);
    auto names = listNetworkInterfaces(tree.root());
    LinuxNetworkInterfaces interfaces(tree.root());
    auto counted = interfaces.countedInterfaces();
    require(names.has_value() == counted.has_value());
    if (!names) return 0;
    require(std::is_sorted(names->begin(), names->end()));

    std::vector<std::string> physical;
    for (const auto& name : *names) {
        auto facts = readInterfaceFacts(tree.root(), name);
        require(facts.name == name);
        if (isPhysicalInterface(facts)) physical.push_back(name);
    }
    // Only interfaces that count, in listing order, each once.
    std::size_t at = 0;
    for (const auto& interface : *counted) {
        auto found = std::find(physical.begin() + static_cast<std::ptrdiff_t>(at), physical.end(), interface.name);
        require(found != physical.end());
        at = static_cast<std::size_t>(found - physical.begin()) + 1;
    }
    // The same again from the kept decision.
    auto again = interfaces.countedInterfaces();
    require(again && again->size() == counted->size());

    // A name that is not one folder of /sys/class/net leads nowhere.
    for (std::string_view name : {"", ".", "..", "../..", "lo/../eth0"}) {
        auto facts = readInterfaceFacts(tree.root(), name);
        require(!facts.hasDevice && !facts.isLoopback && !facts.isBridge && !facts.isTunTap && !facts.isWireless &&
                facts.devType.empty());
    }
    return 0;
}
