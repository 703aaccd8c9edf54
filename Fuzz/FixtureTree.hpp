#pragma once

// A file tree written from fuzz input, for the readers that walk /proc, /sys and /dev under a root folder.
//
// The input is text: a line "--- PATH" starts a file whose content is every line up to the next entry line;
// "--> PATH TARGET" makes a symbolic link; "--/ PATH" makes a folder. Paths are relative to the tree's root.
// Lines before the first entry are left out.
//
// The tree never reaches outside its root: a path with a ".." component or a NUL is dropped, a link target
// may climb ("../../devices/x") only with leading ".." components and never above the root, an absolute
// target is taken under the root, and links are made last, never inside a folder that is a link. Each tree
// is written in a fresh folder under /dev/shm (or the temporary folder) and removed when the object goes.
// A target may instead name the links whose target text is kept as given (fd links such as
// "/dev/dri/card0"), for code that reads them with readlink and never follows them; every other link is then
// left out, so that no path leads through one of them by another way.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fuzz {

class FixtureTree {
public:
    static constexpr std::size_t maxEntries = 96;
    static constexpr std::size_t maxFileBytes = 1 << 16;

    /// Whether a link (given by its path's components) keeps its target text as written.
    using VerbatimLink = std::function<bool(const std::vector<std::string>&)>;

    explicit FixtureTree(std::string_view spec, VerbatimLink verbatim = {}) : verbatim_(std::move(verbatim)) {
        std::error_code error;
        auto base = std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path(error);
        std::string pattern = (base / "tavrix-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        write(parse(spec));
    }
    ~FixtureTree() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    enum class Kind { file, link, folder };
    struct Entry {
        Kind kind;
        std::vector<std::string> path;
        std::string content; ///< a file's bytes or a link's target
    };

    /// The path's components, or nothing when it is not a plain relative path.
    static std::vector<std::string> components(std::string_view path) {
        std::vector<std::string> parts;
        while (!path.empty()) {
            auto slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
            if (part.empty() || part == ".") continue;
            if (part == ".." || part.find('\0') != std::string_view::npos || part.size() > 200) return {};
            parts.emplace_back(part);
        }
        if (parts.size() > 16) return {};
        return parts;
    }

    static std::vector<Entry> parse(std::string_view spec) {
        std::vector<Entry> entries;
        Entry* file = nullptr;
        while (!spec.empty() && entries.size() < maxEntries) {
            auto nl = spec.find('\n');
            std::string_view line = spec.substr(0, nl);
            spec.remove_prefix(nl == std::string_view::npos ? spec.size() : nl + 1);
            if (line.size() >= 4 && line.substr(0, 2) == "--" && line[3] == ' ' &&
                (line[2] == '-' || line[2] == '>' || line[2] == '/')) {
                file = nullptr;
                std::string_view rest = line.substr(4);
                if (line[2] == '>') {
                    auto space = rest.find(' ');
                    if (space == std::string_view::npos) continue;
                    auto path = components(rest.substr(0, space));
                    std::string_view target = rest.substr(space + 1);
                    if (path.empty() || target.empty() || target.find('\0') != std::string_view::npos) continue;
                    entries.push_back({Kind::link, std::move(path), std::string(target)});
                    continue;
                }
                auto path = components(rest);
                if (path.empty()) continue;
                entries.push_back({line[2] == '-' ? Kind::file : Kind::folder, std::move(path), {}});
                if (line[2] == '-') file = &entries.back();
                continue;
            }
            if (file && file->content.size() < maxFileBytes) {
                file->content.append(line);
                if (nl != std::string_view::npos) file->content += '\n';
            }
        }
        return entries;
    }

    std::filesystem::path join(const std::vector<std::string>& parts, std::size_t count) const {
        std::filesystem::path path = root_;
        for (std::size_t i = 0; i < count; ++i)
            path /= parts[i];
        return path;
    }

    /// True when every folder on the way to the entry is a real folder (or not there yet) and the entry
    /// itself does not exist.
    bool plainWay(const std::vector<std::string>& parts) const {
        for (std::size_t i = 1; i <= parts.size(); ++i) {
            std::error_code error;
            auto status = std::filesystem::symlink_status(join(parts, i), error);
            if (status.type() == std::filesystem::file_type::not_found) return true;
            if (i == parts.size() || status.type() != std::filesystem::file_type::directory) return false;
        }
        return false;
    }

    /// The target as written in the tree: absolute targets under the root, relative ones climbing no higher
    /// than the root and only before their first descending component. Empty when unsafe.
    std::string target(const Entry& link) const {
        if (verbatim_) return verbatim_(link.path) ? link.content : std::string();
        std::string_view text = link.content;
        std::string prefix;
        if (text.front() == '/') {
            prefix = root_.string();
            while (!text.empty() && text.front() == '/')
                text.remove_prefix(1);
        }
        std::size_t climbs = 0;
        bool descended = false;
        for (std::string_view rest = text; !rest.empty();) {
            auto slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
            if (part == "..") {
                if (descended || !prefix.empty()) return {};
                ++climbs;
            } else if (!part.empty() && part != ".") {
                descended = true;
            }
        }
        if (climbs >= link.path.size()) return {};
        return prefix.empty() ? std::string(text) : prefix + "/" + std::string(text);
    }

    void write(const std::vector<Entry>& entries) {
        for (const auto& entry : entries) {
            if (entry.kind == Kind::link || !plainWay(entry.path)) continue;
            std::error_code error;
            auto path = join(entry.path, entry.path.size());
            if (entry.kind == Kind::folder) {
                std::filesystem::create_directories(path, error);
                continue;
            }
            std::filesystem::create_directories(path.parent_path(), error);
            std::ofstream(path, std::ios::binary) << entry.content;
        }
        for (const auto& entry : entries) {
            if (entry.kind != Kind::link || !plainWay(entry.path)) continue;
            auto to = target(entry);
            if (to.empty()) continue;
            std::error_code error;
            auto path = join(entry.path, entry.path.size());
            std::filesystem::create_directories(path.parent_path(), error);
            std::filesystem::create_symlink(to, path, error);
        }
    }

    VerbatimLink verbatim_;
    std::filesystem::path root_;
};

} // namespace fuzz
