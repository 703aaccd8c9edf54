#pragma once

// dbusmock's bluez5 template on the test system bus, with one adapter, "hci0" ("Test Computer"), unless told to
// start without one.

#include "Support/DBusMock.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace tavrix::test {

class BlueZMock {
public:
    enum class Start { withAdapter, withoutAdapter };

    explicit BlueZMock(Start start = Start::withAdapter) {
        if (!std::getenv("TAVRIX_TEST_SERVICES")) {
            skip_ = "needs the test buses (run under scripts/test)";
            return;
        }
        connection_ = sdbus::createSystemBusConnection();
        // Other tests serve org.bluez too: wait for them to finish.
        if (!DBusMock::waitForNoOwner(*connection_, "org.bluez")) {
            skip_ = "org.bluez stays served on the test bus";
            return;
        }
        mock_.emplace("--system", "bluez5");
        if (mock_->pid() <= 0 || !DBusMock::waitForName(*connection_, "org.bluez")) {
            error_ = "the BlueZ mock did not start";
            return;
        }
        if (!mock_->owns(*connection_, "org.bluez")) {
            skip_ = "another test's BlueZ mock took the name";
            return;
        }
        root_ = sdbus::createProxy(*connection_, "org.bluez", "/");
        if (start == Start::withAdapter) addAdapter();
    }

    /// Why the test cannot run here; empty when it can.
    const std::string& skip() const { return skip_; }
    /// What went wrong starting the mock; empty when it serves the adapter.
    const std::string& error() const { return error_; }
    sdbus::IConnection& connection() { return *connection_; }
    /// The mock's process, to stop and continue it.
    pid_t pid() const { return mock_ ? mock_->pid() : -1; }

    /// The adapter "hci0" ("Test Computer"); its object path.
    std::string addAdapter() {
        std::string adapter;
        root_->callMethod("AddAdapter")
            .onInterface(kMock)
            .withArguments("hci0", "Test Computer")
            .storeResultsTo(adapter);
        return adapter;
    }
    /// A device the adapter has seen, not paired; its object path.
    std::string device(const std::string& address, const std::string& name) {
        std::string device;
        root_->callMethod("AddDevice").onInterface(kMock).withArguments("hci0", address, name).storeResultsTo(device);
        return device;
    }
    void pair(const std::string& address, std::uint32_t deviceClass) {
        root_->callMethod("PairDevice").onInterface(kMock).withArguments("hci0", address, deviceClass);
    }
    /// A device paired with the adapter; its object path.
    std::string pairedDevice(const std::string& address, const std::string& name, std::uint32_t deviceClass) {
        std::string path = device(address, name);
        pair(address, deviceClass);
        return path;
    }
    void connect(const std::string& address) {
        root_->callMethod("ConnectDevice").onInterface(kMock).withArguments("hci0", address);
    }

private:
    static constexpr const char* kMock = "org.bluez.Mock";

    std::string skip_;
    std::string error_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::optional<DBusMock> mock_;
    std::unique_ptr<sdbus::IProxy> root_;
};

} // namespace tavrix::test
