#pragma once

#include "TavrixKit/Platform/SMCConnection.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::test {

/// A controller that knows the keys a test gives it and records every request block it receives.
class FakeSMCConnection final : public platform::SMCConnection {
public:
    struct Key {
        std::string type;                ///< four characters: "flt ", "ui8 "...
        std::vector<std::uint8_t> bytes; ///< the value; its size is the key's data size
        bool valueReadFails = false;     ///< the key-information request answers, the value request does not
    };

    /// Shared so a test keeps access after handing the connection to a reader.
    struct State {
        std::map<std::string, Key> keys;
        std::vector<platform::SMCBlock> requests;
        bool callsFail = false;
    };

    explicit FakeSMCConnection(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<platform::SMCBlock> call(const platform::SMCBlock& request) override {
        state_->requests.push_back(request);
        if (state_->callsFail) return std::nullopt;
        auto in = platform::unpackSMCBlock(request);
        platform::SMCParams out;
        out.key = in.key;
        auto it = state_->keys.find(platform::fourCharString(in.key));
        if (it == state_->keys.end()) {
            out.result = platform::kSMCKeyNotFound;
        } else if (in.command == platform::kSMCReadKeyInfo) {
            out.dataSize = static_cast<std::uint32_t>(it->second.bytes.size());
            out.dataType = platform::fourCharCode(it->second.type);
        } else if (in.command == platform::kSMCReadValue && !it->second.valueReadFails) {
            for (std::size_t i = 0; i < it->second.bytes.size() && i < out.bytes.size(); ++i)
                out.bytes[i] = it->second.bytes[i];
        } else {
            out.result = 1;
        }
        return platform::packSMCBlock(out);
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrix::test
