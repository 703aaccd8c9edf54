#pragma once

#include "TavrixKit/Platform/AppTermination.hpp"

#include <set>
#include <vector>

namespace tavrix::test {

/// Apps that run (by id) and end when the test says so.
class FakeAppTermination final : public platform::AppTermination {
public:
    struct FakeEnding final : Ending {
        bool done = false;
        bool ended() override { return done; }
    };

    std::set<std::string> running;
    std::vector<std::string> asked;
    std::shared_ptr<FakeEnding> last;
    /// Whether an asked app has ended by the time the request returns.
    bool endsAtOnce = false;

    std::shared_ptr<Ending> terminate(const std::string& appId, const std::string& ownAppId) override {
        if (appId == ownAppId || !running.contains(appId)) return nullptr;
        asked.push_back(appId);
        last = std::make_shared<FakeEnding>();
        last->done = endsAtOnce;
        return last;
    }
};

} // namespace tavrix::test
