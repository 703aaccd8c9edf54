#pragma once

#include "TavrixKit/Platform/Notifications.hpp"

#include <vector>

namespace tavrix::test {

/// Notifications kept in a list; the server answers at once (or with `serverError`) and gives ids from 1.
class FakeNotifications final : public platform::Notifications {
public:
    std::vector<Message> sent;
    std::optional<std::string> serverError;
    std::optional<std::string> notifyError;
    std::function<void(std::uint32_t, std::string)> handler;

    void checkServer(std::function<void(std::optional<std::string>)> done) override { done(serverError); }
    void notify(const Message& message, std::function<void(Sent)> done) override {
        if (notifyError) {
            done(Sent{std::nullopt, *notifyError});
            return;
        }
        sent.push_back(message);
        done(Sent{static_cast<std::uint32_t>(sent.size()), {}});
    }
    void setActionHandler(std::function<void(std::uint32_t, std::string)> h) override { handler = std::move(h); }

    /// The user chose `action` on notification `id`.
    void invoke(std::uint32_t id, const std::string& action) {
        if (handler) handler(id, action);
    }
};

} // namespace tavrix::test
