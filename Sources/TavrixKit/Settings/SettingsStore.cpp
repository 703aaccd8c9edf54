#include "TavrixKit/Settings/SettingsStore.hpp"

#include "TavrixKit/Settings/SettingsFile.hpp"
#include "TavrixKit/Settings/SettingsFileCalls.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace tavrix {

// Typed reads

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

// Values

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

// Lenient reading

/// Finds where each entry of a JSON document starts and ends without judging what the entries hold: the
/// grammar is checked in full, but text is not checked for UTF-8 and numbers are not converted, so that one
/// bad entry can be left out while the others are kept. Iterative, so any nesting depth is safe.
class EntryScanner {
public:
    explicit EntryScanner(std::string_view text) : s_(text) {}

    struct Entry {
        std::string_view key;   ///< the key's JSON text, quotes included
        std::string_view value; ///< the value's JSON text
        std::size_t depth;      ///< how many containers the value nests
    };

    /// The top-level object's entries, in order; absent when the text is not one JSON object.
    std::optional<std::vector<Entry>> entries() {
        if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3; // a byte order mark is allowed before JSON text
        std::vector<Entry> found;
        skipSpace();
        if (!take('{')) return std::nullopt;
        skipSpace();
        if (take('}')) return finish(std::move(found));
        for (;;) {
            skipSpace();
            std::size_t keyStart = i_;
            if (!string()) return std::nullopt;
            std::string_view key = s_.substr(keyStart, i_ - keyStart);
            skipSpace();
            if (!take(':')) return std::nullopt;
            skipSpace();
            std::size_t valueStart = i_, depth = 0;
            if (!value(depth)) return std::nullopt;
            found.push_back({key, s_.substr(valueStart, i_ - valueStart), depth});
            skipSpace();
            if (take('}')) return finish(std::move(found));
            if (!take(',')) return std::nullopt;
        }
    }

private:
    std::optional<std::vector<Entry>> finish(std::vector<Entry> found) {
        skipSpace();
        if (i_ != s_.size()) return std::nullopt;
        return found;
    }

    bool atEnd() const { return i_ >= s_.size(); }
    char peek() const { return s_[i_]; }
    bool take(char c) {
        if (atEnd() || peek() != c) return false;
        ++i_;
        return true;
    }
    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++i_;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool string() {
        if (!take('"')) return false;
        while (!atEnd()) {
            auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (atEnd()) return false;
            char escape = s_[i_++];
            if (escape == 'u') {
                for (int k = 0; k < 4; ++k)
                    if (atEnd() || !isHex(s_[i_++])) return false;
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool digits() {
        std::size_t start = i_;
        while (!atEnd() && isDigit(peek()))
            ++i_;
        return i_ > start;
    }

    bool number() {
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++i_;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }

    bool literal() {
        for (std::string_view word : {"true", "false", "null"})
            if (s_.substr(i_).starts_with(word)) {
                i_ += word.size();
                return true;
            }
        return false;
    }

    /// One value of any depth; `depth` gets the deepest nesting of containers in it.
    bool value(std::size_t& depth) {
        std::vector<char> open; // the closing brackets still due, innermost last
        for (;;) {
            skipSpace();
            if (atEnd()) return false;
            char c = peek();
            if (c == '{' || c == '[') {
                ++i_;
                open.push_back(c == '{' ? '}' : ']');
                depth = std::max(depth, open.size());
                skipSpace();
                if (!take(open.back())) {
                    if (c == '{' && !member()) return false;
                    continue; // the container's first value
                }
                open.pop_back();
            } else if (c == '"') {
                if (!string()) return false;
            } else if (c == '-' || isDigit(c)) {
                if (!number()) return false;
            } else if (!literal()) {
                return false;
            }
            // A value ended: close what it ends, or go on to the next one.
            for (;;) {
                if (open.empty()) return true;
                skipSpace();
                if (take(open.back())) {
                    open.pop_back();
                    continue;
                }
                if (!take(',')) return false;
                if (open.back() == '}' && !member()) return false;
                break;
            }
        }
    }

    /// A key and its colon, inside an object.
    bool member() {
        skipSpace();
        if (!string()) return false;
        skipSpace();
        return take(':');
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Observers

/// The observers of every key; shared with the subscriptions so that one dropped after the store is gone
/// finds nothing to unregister.
struct ObserverRegistry {
    std::mutex mutex;
    std::uint64_t nextId = 0;
    std::map<std::string, std::map<std::uint64_t, std::shared_ptr<SettingsStore::Observer>>, std::less<>> byKey;
};

/// The observers of the status text, shared with their subscriptions likewise.
struct StatusObservers {
    std::mutex mutex;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> byId;
};

// Store

std::string errorText(int error) {
    return std::system_category().message(error);
}

class JsonSettingsStore final : public SettingsStore {
public:
    /// A store in memory only; `notice` is its status.
    JsonSettingsStore(SettingsMap values, std::string notice) : values_(std::move(values)), notice_(std::move(notice)) {
        for (auto it = values_.begin(); it != values_.end();)
            it = normalize(it->second) ? std::next(it) : values_.erase(it);
    }

    /// A store kept in `file`.
    JsonSettingsStore(std::filesystem::path file, FileSettingsOptions options)
        : file_(std::move(file)), options_(std::move(options)) {
        if (!options_.calls)
            options_.calls =
                std::shared_ptr<SettingsFileCalls>(&SettingsFileCalls::system(), [](SettingsFileCalls*) {});
        removeStaleSettingsTemporaries(*file_, std::chrono::seconds(60));
        loaded_ = false;
        Aftermath after;
        {
            std::lock_guard io(ioMutex_);
            auto read = readFromDisk();
            std::lock_guard lock(mutex_);
            apply(std::move(read), after);
        }
        log(after);
        worker_ = std::thread([this] { run(); });
    }

    ~JsonSettingsStore() override {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
        // An orderly end writes what is pending; nobody is told any more.
        auto after = sync(true);
        log(after);
    }

    std::optional<Value> value(std::string_view key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    void set(std::string_view key, Value value) override {
        if (!normalize(value)) return;
        bool wake;
        {
            std::lock_guard lock(mutex_);
            auto it = values_.find(key);
            if (it != values_.end()) {
                if (sameValue(it->second, value)) return;
                it->second = value;
            } else {
                values_.emplace(std::string(key), value);
            }
            wake = changed(key);
        }
        if (wake) wake_.notify_one();
        notify(key, std::optional<Value>(std::move(value)));
    }

    void remove(std::string_view key) override {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            auto it = values_.find(key);
            if (it == values_.end()) return;
            values_.erase(it);
            wake = changed(key);
        }
        if (wake) wake_.notify_one();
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

    std::string status() const override {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const std::string* line : {&readProblem_, &writeProblem_, &notice_}) {
            if (line->empty()) continue;
            if (!text.empty()) text += '\n';
            text += *line;
        }
        return text;
    }

    Subscription observeStatus(std::function<void()> observer) override {
        std::uint64_t id;
        {
            std::lock_guard lock(statusObservers_->mutex);
            id = statusObservers_->nextId++;
            statusObservers_->byId.emplace(id, std::make_shared<std::function<void()>>(std::move(observer)));
        }
        std::weak_ptr<StatusObservers> weak = statusObservers_;
        return Subscription([weak, id] {
            if (auto registry = weak.lock()) {
                std::lock_guard lock(registry->mutex);
                registry->byId.erase(id);
            }
        });
    }

    bool flush() override {
        if (!file_) return true;
        deliver(sync(true));
        std::lock_guard lock(mutex_);
        return loaded_ && generation_ == writtenGeneration_;
    }

private:
    using Observers = std::map<std::uint64_t, std::shared_ptr<Observer>>;
    using Clock = std::chrono::steady_clock;

    /// What a pass of the writer found out, told to observers and the log after the locks are released.
    struct Aftermath {
        std::vector<std::pair<std::string, std::optional<Value>>> changes;
        bool statusChanged = false;
        std::vector<std::string> logLines;
    };

    /// What reading the file gave: its values, or why it could not be used yet.
    struct DiskRead {
        std::optional<SettingsMap> values; ///< absent: the file stays as it is and is read again later
        std::string problem;               ///< why it could not be read (when `values` is absent)
        std::string notice;                ///< what was kept aside
    };

    std::string fileName() const { return file_->filename().string(); }

    /// Marks a change of `key` for the writer, under `mutex_`. True when the writer should wake now.
    bool changed(std::string_view key) {
        if (!file_) return false;
        ++generation_;
        if (!loaded_) changedWhileUnread_.emplace(key);
        auto at = Clock::now() + options_.writeDelay;
        if (writeDue_ && *writeDue_ <= at) return false; // a write is already on its way
        writeDue_ = at;
        return loaded_;
    }

    /// Why a settings file that is a symbolic link is not used.
    std::string linkProblem(LinkRefusal why, int error) const {
        return fileName() + " " + linkRefusalText(why, error) +
               ", so it is left as it is: the settings run on their defaults and changes are not saved.";
    }

    /// Reads the file; called with `ioMutex_` held, `mutex_` not.
    DiskRead readFromDisk() {
        using Outcome = SettingsFileRead::Outcome;
        auto& calls = *options_.calls;
        SettingsFileRead read;
        const bool linked = isSymbolicLink(*file_);
        if (linked) {
            // Read only what we may later write into; anything else is left exactly as it is.
            auto linked = checkLinkedFile(calls, *file_, settingsFileKind(options_.ownKey));
            if (linked.refusal != LinkRefusal::none)
                return {std::nullopt, linkProblem(linked.refusal, linked.error), {}};
            read.outcome = Outcome::read;
            read.text = std::move(linked.text);
        } else {
            read = readSettingsFile(calls, *file_);
        }
        auto unreadable = [&](const std::string& why) {
            return DiskRead{std::nullopt,
                            "Settings could not be read: " + why + ". The defaults are used meanwhile and " +
                                fileName() + " is left as it is; it is read again shortly.",
                            {}};
        };
        switch (read.outcome) {
        case Outcome::missing:
            return {SettingsMap{}, {}, {}};
        case Outcome::failed:
            return unreadable(errorText(read.error));
        case Outcome::notRegular:
            return unreadable(fileName() + " is not a regular file");
        case Outcome::tooLarge: {
            auto aside = keepSettingsFileAside(*file_);
            if (!aside) return unreadable(fileName() + " is larger than 1 MB and could not be moved aside");
            return {SettingsMap{},
                    {},
                    fileName() + " was larger than 1 MB and was not read; it was kept as " +
                        aside->filename().string() + " and the settings start from their defaults."};
        }
        case Outcome::read:
            break;
        }
        auto document = readSettingsDocument(read.text);
        if (!document && linked) return {std::nullopt, linkProblem(LinkRefusal::notUnderstood, 0), {}};
        if (!document) {
            auto aside = keepSettingsFileAside(*file_);
            if (!aside) return unreadable(fileName() + " is not a settings file and could not be moved aside");
            return {SettingsMap{},
                    {},
                    fileName() + " could not be understood; it was kept as " + aside->filename().string() +
                        " and the settings start from their defaults."};
        }
        std::string notice;
        if (document->leftOut > 0) {
            // The next write leaves these entries out: keep the file as it was first.
            auto copy = copySettingsFileAside(calls, *file_, read.text);
            if (!copy)
                return unreadable("some entries of " + fileName() + " are unreadable and no copy of it could be kept");
            auto count = document->leftOut;
            notice = std::to_string(count) + (count == 1 ? " setting" : " settings") + " in " + fileName() +
                     (count == 1 ? " was" : " were") + " unreadable and left out; the original file was kept as " +
                     copy->filename().string() + ".";
        }
        return {std::move(document->values), {}, std::move(notice)};
    }

    /// Takes in what reading the file gave; called with `mutex_` held.
    void apply(DiskRead read, Aftermath& after) {
        auto now = Clock::now();
        if (!read.values) {
            if (readProblem_ != read.problem) {
                if (readProblem_.empty()) after.logLines.push_back(read.problem);
                readProblem_ = std::move(read.problem);
                after.statusChanged = true;
            }
            readDue_ = now + options_.retryInterval;
            return;
        }
        // What was changed while the file could not be read lies over what it holds.
        SettingsMap merged = std::move(*read.values);
        for (const auto& key : changedWhileUnread_) {
            auto it = values_.find(key);
            if (it != values_.end())
                merged.insert_or_assign(key, it->second);
            else
                merged.erase(key);
        }
        for (const auto& [key, value] : merged) {
            auto it = values_.find(key);
            if (it == values_.end() || !sameValue(it->second, value)) after.changes.emplace_back(key, value);
        }
        for (const auto& [key, value] : values_)
            if (!merged.contains(key)) after.changes.emplace_back(key, std::nullopt);
        values_ = std::move(merged);
        loaded_ = true;
        readDue_.reset();
        if (!readProblem_.empty()) {
            readProblem_.clear();
            after.statusChanged = true;
        }
        if (!read.notice.empty()) {
            after.logLines.push_back(read.notice);
            notice_ = std::move(read.notice);
            after.statusChanged = true;
        }
        if (changedWhileUnread_.empty()) {
            writtenGeneration_ = generation_;
        } else {
            changedWhileUnread_.clear();
            writeDue_ = now;
        }
    }

    /// Reads the file when it is due to be read again, then writes what is due to be written; `force` does
    /// both now.
    Aftermath sync(bool force) {
        Aftermath after;
        std::lock_guard io(ioMutex_);
        bool readNow;
        {
            std::lock_guard lock(mutex_);
            readNow = !loaded_ && (force || (readDue_ && *readDue_ <= Clock::now()));
        }
        if (readNow) {
            auto read = readFromDisk();
            std::lock_guard lock(mutex_);
            apply(std::move(read), after);
        }
        std::string document;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (!loaded_ || generation_ == writtenGeneration_) return after;
            if (!force && (!writeDue_ || *writeDue_ > Clock::now())) return after;
            document = serializeSettingsDocument(values_);
            generation = generation_;
            writeDue_.reset();
        }
        auto written = writeSettingsFile(*options_.calls, *file_, document, options_.ownKey);
        std::lock_guard lock(mutex_);
        if (written.ok()) {
            writtenGeneration_ = generation;
            if (!writeProblem_.empty()) {
                writeProblem_.clear();
                after.statusChanged = true;
            }
            return after;
        }
        std::string problem = written.refusal != LinkRefusal::none
                                  ? fileName() + " " + linkRefusalText(written.refusal, written.error) +
                                        ", so it is left as it is; the changes are kept and saved once that is mended."
                                  : "Settings could not be saved: " + errorText(written.error) +
                                        ". The changes are kept and saved as soon as that works again.";
        if (writeProblem_.empty()) after.logLines.push_back(problem);
        if (writeProblem_ != problem) {
            writeProblem_ = std::move(problem);
            after.statusChanged = true;
        }
        auto retry = Clock::now() + options_.retryInterval;
        if (!writeDue_ || *writeDue_ > retry) writeDue_ = retry;
        return after;
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            std::optional<Clock::time_point> due;
            if (!loaded_)
                due = readDue_;
            else if (generation_ != writtenGeneration_)
                due = writeDue_;
            if (!due) {
                wake_.wait(lock);
                continue;
            }
            if (Clock::now() < *due) {
                wake_.wait_until(lock, *due);
                continue;
            }
            lock.unlock();
            deliver(sync(false));
            lock.lock();
        }
    }

    void log(const Aftermath& after) const {
        for (const auto& line : after.logLines) {
            if (options_.log)
                options_.log(line);
            else
                std::fprintf(stderr, "Tavrix: %s\n", line.c_str());
        }
    }

    void deliver(const Aftermath& after) {
        log(after);
        for (const auto& [key, value] : after.changes)
            notify(key, value);
        if (!after.statusChanged) return;
        std::vector<std::shared_ptr<std::function<void()>>> toCall;
        {
            std::lock_guard lock(statusObservers_->mutex);
            for (auto& [id, observer] : statusObservers_->byId)
                toCall.push_back(observer);
        }
        for (auto& observer : toCall)
            (*observer)();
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

    mutable std::mutex mutex_; // the values and the writer's state below
    SettingsMap values_;
    std::string notice_;       // what was kept aside, or why there is no file
    std::string readProblem_;  // why the file cannot be read, while it cannot
    std::string writeProblem_; // why the file cannot be written, while it cannot

    const std::optional<std::filesystem::path> file_;
    FileSettingsOptions options_;
    bool loaded_ = true; // the file was read (or found missing): writes may replace it
    std::set<std::string, std::less<>> changedWhileUnread_;
    std::uint64_t generation_ = 0;        // counts changes
    std::uint64_t writtenGeneration_ = 0; // the change the file holds
    std::optional<Clock::time_point> writeDue_;
    std::optional<Clock::time_point> readDue_;
    bool stopping_ = false;
    std::condition_variable wake_;

    std::mutex ioMutex_; // one read or write of the file at a time; taken before `mutex_`
    std::shared_ptr<ObserverRegistry> observers_ = std::make_shared<ObserverRegistry>();
    std::shared_ptr<StatusObservers> statusObservers_ = std::make_shared<StatusObservers>();
    std::thread worker_;
};

} // namespace

// Documents

std::optional<SettingsDocument> readSettingsDocument(std::string_view text) {
    auto entries = EntryScanner(text).entries();
    if (!entries) return std::nullopt;
    SettingsDocument document;
    for (const auto& entry : *entries) {
        auto key = Value::parse(entry.key.begin(), entry.key.end(), nullptr, /*allow_exceptions=*/false);
        if (!key.is_string() || entry.depth > static_cast<std::size_t>(maxSettingsDepth)) {
            ++document.leftOut;
            continue;
        }
        auto value = Value::parse(entry.value.begin(), entry.value.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded() || !normalize(value)) {
            ++document.leftOut;
            continue;
        }
        document.values.insert_or_assign(key.get<std::string>(), std::move(value));
    }
    return document;
}

std::optional<SettingsMap> parseSettingsDocument(std::string_view text) {
    auto document = readSettingsDocument(text);
    if (!document) return std::nullopt;
    return std::move(document->values);
}

std::string serializeSettingsDocument(const SettingsMap& values) {
    Value document = Value::object();
    for (const auto& [key, value] : values)
        document[key] = value;
    // Text that is not UTF-8 cannot be written as JSON; it is written with replacement characters rather
    // than failing the whole file.
    return document.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
}

// Makers

std::unique_ptr<SettingsStore> makeMemorySettingsStore() {
    return makeMemorySettingsStore({});
}

std::unique_ptr<SettingsStore> makeMemorySettingsStore(SettingsMap values) {
    return std::make_unique<JsonSettingsStore>(std::move(values), std::string());
}

std::unique_ptr<SettingsStore> makeFileSettingsStore(std::filesystem::path file, FileSettingsOptions options) {
    if (file.empty()) {
        auto reason = XDGFolders::config().reason;
        if (reason.empty()) reason = "no settings file was given";
        return std::make_unique<JsonSettingsStore>(SettingsMap{},
                                                   "Settings are kept in memory for this run only: " + reason + ".");
    }
    return std::make_unique<JsonSettingsStore>(std::move(file), std::move(options));
}

std::filesystem::path defaultSettingsPath() {
    auto config = XDGFolders::config();
    if (!config) return {};
    return config.path / "Tavrix" / "settings.json";
}

} // namespace tavrix
