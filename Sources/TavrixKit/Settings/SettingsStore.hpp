#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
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

    /// What the user should know about where the settings are kept, one sentence per line: why the file
    /// could not be read or written, or what was kept aside. Empty when all is well (always, for a store
    /// without a file).
    virtual std::string status() const { return {}; }
    /// Registers an observer of `status()`, called after each change of the text, on the thread that found
    /// it out (the store's writer thread, or the caller of `flush`).
    virtual Subscription observeStatus(std::function<void()> observer) {
        (void)observer;
        return {};
    }
    /// Writes what is pending now, on the calling thread (an orderly exit does this too). While the file
    /// could not be read, tries to read it first. True when every change is in the file.
    virtual bool flush() { return true; }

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

class FileCalls;
using SettingsFileCalls = FileCalls;

/// How a file store reaches its file and how quickly it writes.
struct FileSettingsOptions {
    /// The system calls it reads and writes with (tests make them fail); null means the real ones.
    std::shared_ptr<SettingsFileCalls> calls;
    /// How long after a change the file is written; changes made meanwhile go into the same write.
    std::chrono::milliseconds writeDelay{50};
    /// How often a failed write, or a file that could not be read, is tried again.
    std::chrono::milliseconds retryInterval{5000};
    /// Where a new problem is reported, once; null means standard error.
    std::function<void(const std::string&)> log;
    /// Which keys are the app's: a settings file reached through a symbolic link is read and written only when it
    /// is empty or holds at least one of them (a link to a package.json is left alone). Null: any key.
    std::function<bool(std::string_view key)> ownKey;
};

/// Settings kept in one JSON file. Changes take effect in memory at once; the store's writer thread writes
/// the whole file atomically within `writeDelay` of a change, and `flush` or destroying the store writes
/// what is pending on the calling thread.
///
/// The file is read when the store is made:
/// - a file that was read but is not a settings document, or is larger than `maxSettingsFileSize`, is kept
///   beside it under another name and the store starts empty;
/// - entries that cannot be read (text that is not UTF-8, a number out of range) are left out, the rest
///   kept, and a copy of the original file is kept beside it;
/// - a file that cannot be opened or read (too many open files, no permission, an I/O error), or that is
///   not a regular file, stays where it is: the store runs on defaults, never writes over it, and reads it
///   again every `retryInterval` (changes made meanwhile are laid over what it then reads).
/// A write that fails stays pending and is tried again with the next change and every `retryInterval`.
/// Each of these shows in `status()`. Temporary files older than a minute that a killed writer left are
/// removed. A settings file that is a symbolic link (a dotfiles repository) is written through, in place, when it
/// leads to a settings file of this user's (`writeOwnFile`); a link to anything else (another user's file, a file
/// that is not regular, not a settings file or too large, or nothing) is left exactly as it is and nothing is
/// written: the store runs on defaults, `status()` says why, and the link is looked at again every `retryInterval`.
/// An empty path gives a store in memory whose status says so.
std::unique_ptr<SettingsStore> makeFileSettingsStore(std::filesystem::path file, FileSettingsOptions options = {});

/// "Tavrix/settings.json" in the user's config folder (`XDGFolders::config()`); empty when there is none.
std::filesystem::path defaultSettingsPath();

/// A settings file's content as read: the entries that could be read, and how many could not.
struct SettingsDocument {
    SettingsMap values;
    std::size_t leftOut = 0;
};

/// Reads a settings file's content: absent when it is not JSON or its top level is not an object. Each
/// entry is read on its own: one whose key or value holds text that is not UTF-8, a number out of range or
/// not finite, or nests deeper than `maxSettingsDepth` is left out and counted (its key reads as unset); the
/// rest are kept. Non-negative integers come back as signed integers when they fit.
std::optional<SettingsDocument> readSettingsDocument(std::string_view text);
/// The values `readSettingsDocument` keeps.
std::optional<SettingsMap> parseSettingsDocument(std::string_view text);
/// The settings file's content for these values: one JSON object, keys in order, ending with a newline.
std::string serializeSettingsDocument(const SettingsMap& values);
/// How deeply a structured value may nest; deeper values are never stored.
inline constexpr int maxSettingsDepth = 64;

} // namespace tavrix
