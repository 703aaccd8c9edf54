#pragma once

#include "TavrixKit/Platform/Appearance.hpp"
#include "TavrixKit/Platform/Linux/LinuxBusLink.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace sdbus {
class IConnection;
class IProxy;
class Message;
class Variant;
} // namespace sdbus

namespace tavrix::platform {

/// The desktop portal's settings (org.freedesktop.portal.Settings on the session bus): the colour scheme
/// from "org.freedesktop.appearance" "color-scheme", the animation switch from "org.gnome.desktop.interface"
/// "enable-animations"; both read once at start with a short time-out and then followed through the
/// portal's SettingChanged signal. When the session bus goes away the last values stay; when it is back both
/// are read again.
class LinuxAppearance final : public Appearance {
public:
    static constexpr std::string_view kPortalName = "org.freedesktop.portal.Desktop";
    static constexpr std::string_view kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr std::string_view kSettingsInterface = "org.freedesktop.portal.Settings";
    static constexpr std::string_view kAppearanceNamespace = "org.freedesktop.appearance";
    static constexpr std::string_view kColorSchemeKey = "color-scheme";
    static constexpr std::string_view kInterfaceNamespace = "org.gnome.desktop.interface";
    static constexpr std::string_view kAnimationsKey = "enable-animations";

    /// Connects to the session bus; nothing when there is no session bus. A missing portal is no error:
    /// the settings then stay unanswered until the portal reports them.
    static std::unique_ptr<LinuxAppearance> create(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

    ~LinuxAppearance() override;

    std::optional<ColorScheme> colorScheme() const override;
    std::optional<bool> animationsEnabled() const override;
    void setObserver(Observer observer) override;

private:
    LinuxAppearance() = default;
    void build(sdbus::IConnection& connection);
    void readAgain();
    void readInitial(std::chrono::milliseconds timeout);
    void initialAnswer(std::string_view space, std::string_view key, const std::optional<sdbus::Variant>& value);
    void settingChanged(const std::string& space, const std::string& key, const sdbus::Variant& value);
    void notify();

    std::mutex proxyMutex_; ///< guards `proxy_`, which the bus thread replaces
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::unique_ptr<LinuxBusLink> link_;
    mutable std::mutex stateMutex_;
    std::optional<ColorScheme> colorScheme_;
    std::optional<bool> animations_;
    int answers_ = 0;               ///< initial questions answered (or failed)
    bool waitingForAnswers_ = true; ///< create() is still waiting for the first answers
    std::condition_variable answered_;
    std::mutex observerMutex_;
    Observer observer_;
};

/// The portal's colour-scheme value: 1 prefers dark, 2 prefers light, 0 (and anything else) no preference.
ColorScheme colorSchemeFromPortal(std::uint32_t value);

/// What a setting's value tells, read as a variant from the message's current position (the body of a Read
/// reply, or the third argument of SettingChanged), however deeply the portal wrapped it in variants: the
/// colour scheme from a 32-bit number, the animation switch from a Boolean; absent for a value of another
/// type. Throws sdbus::Error when the message holds no variant there.
std::optional<ColorScheme> portalColorScheme(sdbus::Message& message);
std::optional<bool> portalAnimationsEnabled(sdbus::Message& message);

} // namespace tavrix::platform
