#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrix {

/// The user's settings: flat keys, each holding a Boolean, an integer, a double, a text or structured
/// data (any JSON value). A value keeps the type it was written with. Reads take the default at the point
/// of use; nothing is registered up front, so a missing key means "default".
class SettingsStore {
public:
    using Value = nlohmann::json;

    /// What a typed read found under the key.
    enum class Found { absent, match, otherType };

    template <class T> struct Read {
        T value; ///< the stored value when `found` is `match`, else the default
        Found found;
    };

    /// Keeps a change observer registered while it lives.
    class Subscription {
    public:
        Subscription() = default;
        explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
        Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                cancel_ = std::exchange(other.cancel_, nullptr);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset() {
            if (cancel_) std::exchange(cancel_, nullptr)();
        }

    private:
        std::function<void()> cancel_;
    };

    /// Called with the key's new value (absent after a removal), on the thread that made the change.
    using Observer = std::function<void(const std::optional<Value>&)>;

    virtual ~SettingsStore() = default;

    /// The stored value, absent when the key is not set.
    virtual std::optional<Value> value(std::string_view key) const = 0;
    /// Stores a value; observers of the key are told and the store is written only when it really changed
    /// (same type and same content). A value holding a number that is not finite, or nesting deeper than
    /// `maxSettingsDepth`, cannot be written to the file and is ignored.
    virtual void set(std::string_view key, Value value) = 0;
    /// Removes the key (a later read gives the default).
    virtual void remove(std::string_view key) = 0;
    /// Registers an observer of one key.
    virtual Subscription observe(std::string_view key, Observer observer) = 0;

    // Typed reads. An integer stored where a double is asked for is widened (a match); a double stored
    // where an integer is asked for is another type.
    Read<bool> readBool(std::string_view key, bool fallback) const;
    Read<std::int64_t> readInt(std::string_view key, std::int64_t fallback) const;
    Read<double> readDouble(std::string_view key, double fallback) const;
    Read<std::string> readString(std::string_view key, std::string fallback) const;

    bool boolean(std::string_view key, bool fallback) const { return readBool(key, fallback).value; }
    std::int64_t integer(std::string_view key, std::int64_t fallback) const { return readInt(key, fallback).value; }
    double number(std::string_view key, double fallback) const { return readDouble(key, fallback).value; }
    std::string text(std::string_view key, std::string fallback) const {
        return readString(key, std::move(fallback)).value;
    }
};

/// Every key with its value, in key order.
using SettingsMap = std::map<std::string, SettingsStore::Value, std::less<>>;

/// Settings kept in memory only (tests, previews).
std::unique_ptr<SettingsStore> makeMemorySettingsStore();
/// Settings kept in memory only, starting with the given values.
std::unique_ptr<SettingsStore> makeMemorySettingsStore(SettingsMap values);

/// Settings kept in one JSON file, written atomically whenever a value changes. A file that cannot be
/// parsed is kept beside it under another name and the store starts empty.
std::unique_ptr<SettingsStore> makeFileSettingsStore(std::filesystem::path file);

/// "$XDG_CONFIG_HOME/Tavrix/settings.json" (XDG_CONFIG_HOME defaults to ~/.config).
std::filesystem::path defaultSettingsPath();

/// Reads a settings file's content: absent when it is not JSON or its top level is not an object. An entry
/// holding a number that is not finite or nesting deeper than `maxSettingsDepth` is left out (its key reads
/// as unset). Non-negative integers come back as signed integers when they fit.
std::optional<SettingsMap> parseSettingsDocument(std::string_view text);
/// The settings file's content for these values: one JSON object, keys in order, ending with a newline.
std::string serializeSettingsDocument(const SettingsMap& values);
/// How deeply a structured value may nest; deeper values are never stored.
inline constexpr int maxSettingsDepth = 64;

} // namespace tavrix
