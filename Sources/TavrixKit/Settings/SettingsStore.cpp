#include "TavrixKit/Settings/SettingsStore.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

// MARK: - Typed reads

SettingsStore::Read<bool> SettingsStore::readBool(std::string_view key, bool fallback) const {
    auto stored = value(key);
    if (!stored) return {fallback, Found::absent};
    if (!stored->is_boolean()) return {fallback, Found::otherType};
    return {stored->get<bool>(), Found::match};
}

SettingsStore::Read<std::int64_t> SettingsStore::readInt(std::string_view key, std::int64_t fallback) const {
    auto stored = value(key);
    if (!stored) return {fallback, Found::absent};
    if (stored->is_number_integer() && !stored->is_number_unsigned())
        return {stored->get<std::int64_t>(), Found::match};
    if (stored->is_number_unsigned()) {
        auto raw = stored->get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return {static_cast<std::int64_t>(raw), Found::match};
    }
    return {fallback, Found::otherType};
}

SettingsStore::Read<double> SettingsStore::readDouble(std::string_view key, double fallback) const {
    auto stored = value(key);
    if (!stored) return {fallback, Found::absent};
    if (stored->is_number_float()) return {stored->get<double>(), Found::match};
    if (stored->is_number_unsigned()) return {static_cast<double>(stored->get<std::uint64_t>()), Found::match};
    if (stored->is_number_integer()) return {static_cast<double>(stored->get<std::int64_t>()), Found::match};
    return {fallback, Found::otherType};
}

SettingsStore::Read<std::string> SettingsStore::readString(std::string_view key, std::string fallback) const {
    auto stored = value(key);
    if (!stored) return {std::move(fallback), Found::absent};
    if (!stored->is_string()) return {std::move(fallback), Found::otherType};
    return {stored->get<std::string>(), Found::match};
}

namespace {

using Value = SettingsStore::Value;

// MARK: - Values

/// Makes a value storable: non-negative integers that fit become signed (a parsed "5" and a written 5 are
/// then the same value). False when the value holds a number that is not finite (JSON cannot carry it) or
/// nests deeper than the limit (the writer and the comparison recurse).
bool normalize(Value& value, int depth = 0) {
    switch (value.type()) {
    case Value::value_t::number_float:
        return std::isfinite(value.get<double>());
    case Value::value_t::number_unsigned: {
        auto raw = value.get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            value = static_cast<std::int64_t>(raw);
        return true;
    }
    case Value::value_t::array:
    case Value::value_t::object:
        if (depth >= maxSettingsDepth) return false;
        for (auto& element : value)
            if (!normalize(element, depth + 1)) return false;
        return true;
    default:
        return true;
    }
}

/// Equal content and equal types all the way down (nlohmann's == calls 1 and 1.0 equal).
bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Value::value_t::number_float: {
        double x = a.get<double>(), y = b.get<double>();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case Value::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    case Value::value_t::object: {
        if (a.size() != b.size()) return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) return false;
        return true;
    }
    default:
        return a == b;
    }
}

// MARK: - Files

/// Creates the folder and any missing parents, private to the user.
void makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// Replaces the file with `content` so that a reader (or a crash) sees either the old file or the whole new
/// one: a private temporary file in the same folder, flushed, renamed over the target, then the folder
/// flushed so the rename itself survives a power loss.
bool writeAtomically(const std::filesystem::path& file, std::string_view content) {
    auto folder = file.parent_path();
    if (folder.empty()) folder = ".";
    makeFolders(folder);
    std::string temp = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

enum class Loaded { missing, read, unreadable };

Loaded readWholeFile(const std::filesystem::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Loaded::missing : Loaded::unreadable;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return Loaded::unreadable;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Loaded::read;
}

/// Moves a file the store cannot use out of the way, keeping it for the user: "<name>.bad-<unix time>",
/// with "-2", "-3"... when that name is taken.
void keepAside(const std::filesystem::path& file) {
    std::string base = file.string() + ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
        if (errno == EINVAL) { // the file system cannot refuse to replace: check by hand
            struct stat info;
            if (::lstat(target.c_str(), &info) == 0) continue;
            ::rename(file.c_str(), target.c_str());
            return;
        }
        if (errno != EEXIST) return;
    }
}

// MARK: - Observers

/// The observers of every key; shared with the subscriptions so that one dropped after the store is gone
/// finds nothing to unregister.
struct ObserverRegistry {
    std::mutex mutex;
    std::uint64_t nextId = 0;
    std::map<std::string, std::map<std::uint64_t, std::shared_ptr<SettingsStore::Observer>>, std::less<>> byKey;
};

// MARK: - Store

class JsonSettingsStore final : public SettingsStore {
public:
    JsonSettingsStore(SettingsMap values, std::optional<std::filesystem::path> file)
        : values_(std::move(values)), file_(std::move(file)) {
        for (auto it = values_.begin(); it != values_.end();)
            it = normalize(it->second) ? std::next(it) : values_.erase(it);
        if (file_) load();
    }

    std::optional<Value> value(std::string_view key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    void set(std::string_view key, Value value) override {
        if (!normalize(value)) return;
        Pending pending;
        {
            std::lock_guard lock(mutex_);
            auto it = values_.find(key);
            if (it != values_.end()) {
                if (sameValue(it->second, value)) return;
                it->second = value;
            } else {
                values_.emplace(std::string(key), value);
            }
            pending = snapshot();
        }
        persist(pending);
        notify(key, std::optional<Value>(std::move(value)));
    }

    void remove(std::string_view key) override {
        Pending pending;
        {
            std::lock_guard lock(mutex_);
            auto it = values_.find(key);
            if (it == values_.end()) return;
            values_.erase(it);
            pending = snapshot();
        }
        persist(pending);
        notify(key, std::nullopt);
    }

    Subscription observe(std::string_view key, Observer observer) override {
        std::uint64_t id;
        {
            std::lock_guard lock(observers_->mutex);
            id = observers_->nextId++;
            auto it = observers_->byKey.find(key);
            if (it == observers_->byKey.end()) it = observers_->byKey.emplace(std::string(key), Observers{}).first;
            it->second.emplace(id, std::make_shared<Observer>(std::move(observer)));
        }
        std::weak_ptr<ObserverRegistry> weak = observers_;
        return Subscription([weak, key = std::string(key), id] {
            auto registry = weak.lock();
            if (!registry) return;
            std::lock_guard lock(registry->mutex);
            auto it = registry->byKey.find(key);
            if (it == registry->byKey.end()) return;
            it->second.erase(id);
            if (it->second.empty()) registry->byKey.erase(it);
        });
    }

private:
    using Observers = std::map<std::uint64_t, std::shared_ptr<Observer>>;

    /// One state of the map to write, numbered so that an older state never overwrites a newer one.
    struct Pending {
        std::string document;
        std::uint64_t generation = 0;
    };

    Pending snapshot() {
        if (!file_) return {};
        return {serializeSettingsDocument(values_), ++generation_};
    }

    void persist(const Pending& pending) {
        if (!file_) return;
        std::lock_guard lock(writeMutex_);
        if (pending.generation <= writtenGeneration_) return;
        writeAtomically(*file_, pending.document);
        writtenGeneration_ = pending.generation;
    }

    void notify(std::string_view key, const std::optional<Value>& value) {
        std::vector<std::shared_ptr<Observer>> toCall;
        {
            std::lock_guard lock(observers_->mutex);
            auto it = observers_->byKey.find(key);
            if (it == observers_->byKey.end()) return;
            for (auto& [id, observer] : it->second)
                toCall.push_back(observer);
        }
        for (auto& observer : toCall)
            (*observer)(value);
    }

    void load() {
        std::string text;
        switch (readWholeFile(*file_, text)) {
        case Loaded::missing:
            return;
        case Loaded::unreadable:
            keepAside(*file_);
            return;
        case Loaded::read:
            break;
        }
        auto parsed = parseSettingsDocument(text);
        if (!parsed) {
            keepAside(*file_);
            return;
        }
        values_ = std::move(*parsed);
    }

    mutable std::mutex mutex_;
    SettingsMap values_;
    std::uint64_t generation_ = 0;
    const std::optional<std::filesystem::path> file_;
    std::mutex writeMutex_;
    std::uint64_t writtenGeneration_ = 0;
    std::shared_ptr<ObserverRegistry> observers_ = std::make_shared<ObserverRegistry>();
};

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

// MARK: - Documents

std::optional<SettingsMap> parseSettingsDocument(std::string_view text) {
    auto document = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return std::nullopt;
    SettingsMap values;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (normalize(it.value())) values.emplace(it.key(), std::move(it.value()));
    }
    return values;
}

std::string serializeSettingsDocument(const SettingsMap& values) {
    Value document = Value::object();
    for (const auto& [key, value] : values)
        document[key] = value;
    // Text that is not UTF-8 cannot be written as JSON; it is written with replacement characters rather
    // than failing the whole file.
    return document.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
}

// MARK: - Makers

std::unique_ptr<SettingsStore> makeMemorySettingsStore() {
    return makeMemorySettingsStore({});
}

std::unique_ptr<SettingsStore> makeMemorySettingsStore(SettingsMap values) {
    return std::make_unique<JsonSettingsStore>(std::move(values), std::nullopt);
}

std::unique_ptr<SettingsStore> makeFileSettingsStore(std::filesystem::path file) {
    return std::make_unique<JsonSettingsStore>(SettingsMap{}, std::move(file));
}

std::filesystem::path defaultSettingsPath() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        config = xdg;
    else
        config = homeFolder() / ".config";
    return config / "Tavrix" / "settings.json";
}

} // namespace tavrix
