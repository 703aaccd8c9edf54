/*
 * Derives whom a process counts under from its path and folds one sample of processes into named,
 * sorted groups. The path rule works on the text alone, while the Linux rule hands over to the
 * policy functions. group() relies on the identity already stored in each process, asks nameFor
 * for the text to show, and uses that text to join tools to apps and to merge apps. The text
 * helpers walk UTF-8 one scalar at a time with decode(). Nothing is kept between calls except a
 * locale object that is created once.
 */
#include "TavrixKit/Readers/AppGrouping.hpp"

#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
#include "TavrixKit/Platform/Policy/ProcessIdentity.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <unordered_map>
#include <utility>
#include <wctype.h>

namespace tavrix {

namespace {

/// Calls f(component) for every non-empty "/"-separated component, in order.
template <class F> void forEachComponent(std::string_view path, F&& f) {
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view c = path.substr(0, slash);
        if (!c.empty()) f(c);
        // Without a further slash the whole rest is dropped, which ends the loop. npos + 1 would
        // wrap to 0, remove nothing and loop forever.
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
}

// The parts are views into the caller's text and are valid only as long as that text is.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    forEachComponent(path, [&](std::string_view c) { out.push_back(c); });
    return out;
}

// UTF-8 scalars. Bytes that do not form a valid sequence are passed through one at a time.
struct Scalar {
    char32_t value;
    std::size_t length;
    bool valid;
};

// Reads the scalar that starts at i, which must be below s.size(). A failure returns the single
// byte with length 1, so a caller that advances by length makes progress on bad input too.
Scalar decode(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) return {b, 1, true};
    // The lead byte decides the length. Continuation bytes (0x80 to 0xBF) cannot start a scalar,
    // and 0xC0 and 0xC1 could only start overlong forms, so these give 0.
    std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return {b, 1, false};
    // The mask strips the length bits, then each continuation byte adds six bits. For 0xC3 0xA9, v
    // starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    char32_t v = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {b, 1, false};
        v = (v << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF: 0xE0 0x80 0x80 yields 0, which
    // is below 0x800. Two-byte forms need no check, since a lead byte of at least 0xC2 already
    // gives 0x80 or more.
    if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
        return {b, 1, false};
    return {v, n, true};
}

// The reverse of decode(): the size of the value picks the number of bytes, and each byte after
// the first carries six bits. 0xE9 becomes 0xC3 0xA9.
void encode(char32_t v, std::string& out) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (v >> 18)));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

/// Unicode general category Cf (format), Unicode 15.
bool isFormatCharacter(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 21> kRanges{{
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    }};
    for (auto [lo, hi] : kRanges)
        if (c >= lo && c <= hi) return true;
    return false;
}

locale_t utf8Locale() {
    // Created on first use, with thread-safe static initialization, and kept for the life of the
    // process. It leaves the global locale untouched. If newlocale fails the result is null, which
    // lowercased() checks for.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

std::optional<std::string> readDesktopName(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[8192];
    std::size_t n;
    // The limit keeps a huge file from filling memory. It is tested before each read, so full
    // reads stop after 32 buffers of 8192 bytes. A read error also ends the loop, and the text
    // read so far is still parsed.
    while (text.size() < 256 * 1024 && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    auto keys = parseDesktopEntry(text);
    // An entry that does not parse or has no name counts as unreadable, so that displayName()
    // falls back to the file name.
    if (!keys || keys->name.empty()) return std::nullopt;
    return keys->name;
}

} // namespace

// AppGroup

AppGroup::AppGroup(AppIdentity identity, std::string name, std::vector<ProcessSample> processes)
    : identity(std::move(identity)), name(std::move(name)) {
    setProcesses(std::move(processes));
}

void AppGroup::setProcesses(std::vector<ProcessSample> list) {
    processes = std::move(list);
    // cpu and memory are stored sums, unlike the disk totals, which are added up on each call.
    // Changing processes without going through here would leave both sums stale.
    cpu = 0;
    memory = 0;
    for (const ProcessSample& p : processes) {
        cpu += p.cpu;
        memory += p.memory;
    }
}

std::uint64_t AppGroup::diskRead() const {
    std::uint64_t sum = 0;
    for (const ProcessSample& p : processes)
        sum += p.diskRead;
    return sum;
}

std::uint64_t AppGroup::diskWritten() const {
    std::uint64_t sum = 0;
    for (const ProcessSample& p : processes)
        sum += p.diskWritten;
    return sum;
}

std::int64_t AppGroup::hiddenCount() const {
    return std::count_if(processes.begin(), processes.end(), [](const ProcessSample& p) { return !p.hasUsage; });
}

// The path rule

AppIdentity AppGrouping::identity(std::string_view path) {
    // The first ".app/" wins, so a nested helper counts under the outer bundle:
    // "/Applications/A.app/Contents/B.app/x" gives "/Applications/A.app".
    std::size_t end = path.find(".app/");
    // A path that ends at the bundle itself has no slash after it. size() - 4 points at the dot,
    // just as the search above does.
    if (end == std::string_view::npos && path.ends_with(".app")) end = path.size() - 4;
    if (end != std::string_view::npos) {
        if (path.starts_with("/System/") && !path.starts_with("/System/Applications/") &&
            !path.starts_with("/System/Volumes/Preboot/Cryptexes/App/System/Applications/") &&
            !path.starts_with("/System/Library/CoreServices/"))
            return AppIdentity::system();
        std::string_view bundle = path.substr(0, end + 4);
        // Repeated leading slashes are reduced to one, so that "//Applications/A.app" and
        // "/Applications/A.app" give the same id.
        while (!bundle.empty() && bundle.front() == '/')
            bundle.remove_prefix(1);
        while (!bundle.empty() && bundle.back() == '/')
            bundle.remove_suffix(1);
        std::string id(1, '/');
        id.append(bundle);
        return {AppIdentity::Kind::app, std::move(id)};
    }
    // Tested after the bundle rule, so an app bundle inside this folder keeps its own identity.
    if (path.starts_with("/Library/Developer/")) return developerTools();
    // The trailing slashes limit a match to whole folder names: "/binary/x" does not fall under
    // "/bin/".
    static constexpr std::array<std::string_view, 6> kSystemFolders{"/System/", "/usr/",           "/bin/",
                                                                    "/sbin/",   "/Library/Apple/", "/private/var/"};
    for (auto folder : kSystemFolders)
        if (path.starts_with(folder)) return AppIdentity::system();
    return {AppIdentity::Kind::tool, toolName(path)};
}

std::string AppGrouping::toolName(std::string_view path) {
    return policy::toolName(path);
}

std::string AppGrouping::displayName(const AppIdentity& identity) {
    if (identity.kind != AppIdentity::Kind::app) return removingFormatCharacters(identity.id);
    // When the desktop file cannot be read, the name comes from the path below, so
    // "/x/foo.desktop" shows as "foo".
    if (identity.id.ends_with(".desktop"))
        if (auto name = readDesktopName(identity.id)) return removingFormatCharacters(*name);
    std::vector<std::string_view> parts = components(identity.id);
    std::string_view last = parts.empty() ? std::string_view(identity.id) : parts.back();
    auto dot = last.rfind('.');
    // Only the last extension is cut: "Foo 2.1.app" becomes "Foo 2.1". A dot in first place is
    // kept, since cutting there would leave an empty name.
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return removingFormatCharacters(last);
}

std::vector<AppGroup> AppGrouping::group(std::vector<ProcessSample> processes, const NameFor& nameFor) {
    // 1. Buckets by identity, in the order in which identities first appear.
    struct Bucket {
        AppIdentity identity;
        std::vector<ProcessSample> processes;
        // A bucket that was joined to an app is marked, not erased, because appsByName refers to
        // buckets by position.
        bool removed = false;
    };
    std::vector<Bucket> buckets;
    std::unordered_map<AppIdentity, std::size_t> index;
    // Holds the bucket of each process, so the later passes neither hash identities again nor read
    // p.app from a process that has been moved away.
    std::vector<std::size_t> bucketOf;
    bucketOf.reserve(processes.size());
    for (const ProcessSample& p : processes) {
        // buckets.size() is the position the new bucket gets in the push_back that follows, so the
        // two lines must stay together.
        auto [it, inserted] = index.try_emplace(p.app, buckets.size());
        if (inserted) buckets.push_back({p.app, {}, false});
        bucketOf.push_back(it->second);
    }
    // Each list is sized once: one program's thousands of processes are not copied over as the list grows. The
    // largest keeps the given list's storage (its processes closed up in place), so that a machine where one
    // program runs tens of thousands of processes does not hold them twice.
    std::vector<std::size_t> sizes(buckets.size());
    for (std::size_t b : bucketOf)
        ++sizes[b];
    const std::size_t largest =
        buckets.empty() ? 0 : static_cast<std::size_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    for (std::size_t b = 0; b < buckets.size(); ++b)
        if (b != largest) buckets[b].processes.reserve(sizes[b]);
    // kept counts the processes of the largest bucket met so far. With these at positions 0, 2 and
    // 3, the first stays, 2 moves to 1 and 3 moves to 2. The target lies before i, so its old
    // content has already been handled, and the comparison with i avoids moving an element onto
    // itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (bucketOf[i] != largest)
            buckets[bucketOf[i]].processes.push_back(std::move(processes[i]));
        else if (kept++ != i)
            processes[kept - 1] = std::move(processes[i]);
    }
    if (!buckets.empty()) {
        // Cuts off the tail, which holds only moved-from processes, before the list is handed to
        // its bucket.
        processes.resize(kept);
        buckets[largest].processes = std::move(processes);
    }

    // 2. Apps by lower-cased name; the first app met keeps a shared name.
    std::unordered_map<std::string, std::size_t> appsByName;
    for (std::size_t i = 0; i < buckets.size(); ++i)
        if (buckets[i].identity.kind == AppIdentity::Kind::app)
            appsByName.try_emplace(lowercased(nameFor(buckets[i].identity)), i);

    // 3. A tool that runs from an app's Application Support folder joins that app.
    static constexpr std::string_view kSupport = "/Library/Application Support/";
    for (Bucket& tool : buckets) {
        if (tool.identity.kind != AppIdentity::Kind::tool || tool.processes.empty()) continue;
        for (const ProcessSample& p : tool.processes) {
            // For "/Users/me/Library/Application Support/Foo/bin/x" the folder is "Foo", looked up
            // as "foo". Processes without such a folder are passed over.
            auto at = p.path.find(kSupport);
            if (at == std::string::npos) continue;
            std::string_view folder;
            forEachComponent(std::string_view(p.path).substr(at + kSupport.size()), [&](std::string_view c) {
                if (folder.empty()) folder = c;
            });
            if (folder.empty()) continue;
            auto app = appsByName.find(lowercased(folder));
            if (app != appsByName.end()) {
                auto& into = buckets[app->second].processes;
                into.insert(into.end(), std::make_move_iterator(tool.processes.begin()),
                            std::make_move_iterator(tool.processes.end()));
                tool.processes.clear();
                tool.removed = true;
            }
            // Leaves the loop with or without a match: the first folder found decides for the
            // whole tool. After a match the list has been cleared, so its iterators must not be
            // used again.
            break;
        }
    }

    // 4. Buckets that show the same name form one group.
    std::vector<AppGroup> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    for (Bucket& b : buckets) {
        if (b.removed) continue;
        std::string name = nameFor(b.identity);
        // Apps are keyed by shown name, so copies of one app in two folders merge. The prefix
        // keeps an app named "git" apart from the tool with the id "git".
        std::string key = b.identity.kind == AppIdentity::Kind::app ? "app:" + name : b.identity.id;
        auto [it, inserted] = byKey.try_emplace(std::move(key), groups.size());
        if (inserted) {
            groups.emplace_back(std::move(b.identity), std::move(name), std::move(b.processes));
        } else {
            AppGroup& g = groups[it->second];
            // The group keeps the identity and name of its first bucket. The merged list goes back
            // through setProcesses() so that the sums cover the added processes.
            std::vector<ProcessSample> merged = std::move(g.processes);
            merged.insert(merged.end(), std::make_move_iterator(b.processes.begin()),
                          std::make_move_iterator(b.processes.end()));
            g.setProcesses(std::move(merged));
        }
    }

    // 5. Busiest first. Equal CPU, most often a tie at nothing among idle apps, puts the larger memory first and
    // then keeps the order of forming: which idle apps make the top of the list then stays put from one sample
    // to the next, instead of following whichever process was listed first.
    std::stable_sort(groups.begin(), groups.end(), [](const AppGroup& a, const AppGroup& b) {
        return a.cpu > b.cpu || (a.cpu == b.cpu && a.memory > b.memory);
    });
    return groups;
}

// The Linux rule

AppIdentity AppGrouping::identity(const LinuxProcessFacts& facts, const DesktopEntries& entries) {
    return policy::linuxIdentity(facts, entries);
}

std::vector<std::string> AppGrouping::appIds(std::string_view unit) {
    return policy::unitDesktopIds(unit);
}

std::string AppGrouping::removingFormatCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = decode(text, i);
        // The valid test matters: a stray byte 0xAD carries the value 0xAD, which as a scalar is a
        // format character, yet it must be copied like other invalid bytes.
        if (!(s.valid && isFormatCharacter(s.value))) out.append(text.substr(i, s.length));
        i += s.length;
    }
    return out;
}

std::string AppGrouping::lowercased(std::string_view text) {
    locale_t locale = utf8Locale();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = decode(text, i);
        if (!s.valid) {
            out.append(text.substr(i, s.length));
        } else if (s.value < 0x80) {
            char c = static_cast<char>(s.value);
            // ASCII is lowered by hand, so it works even when no locale could be created; other
            // scalars are then copied unchanged.
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        } else if (locale) {
            // The result is encoded afresh because a lower-case form may need a different number
            // of bytes than the original.
            encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(s.value), locale)), out);
        } else {
            out.append(text.substr(i, s.length));
        }
        i += s.length;
    }
    return out;
}

} // namespace tavrix
