/*
 * Records each connect or disconnect request, in call order, and answers none itself. The test
 * finds the entry in `requests` and calls its `done` with the outcome, or leaves it uncalled to
 * imitate a request that hangs.
 */
#pragma once

#include "TavrixKit/Platform/BluetoothControl.hpp"

#include <vector>

namespace tavrix::test {

/// Connection requests kept for the test to answer (or never).
class FakeBluetoothControl final : public platform::BluetoothControl {
public:
    struct Request {
        bool connect;
        std::string address;
        std::function<void(bool)> done;
    };
    std::vector<Request> requests;

    void connect(const std::string& address, std::function<void(bool)> done) override {
        requests.push_back({true, address, std::move(done)});
    }
    void disconnect(const std::string& address, std::function<void(bool)> done) override {
        requests.push_back({false, address, std::move(done)});
    }
};

} // namespace tavrix::test
