#pragma once

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The settings the views bind to, each with its default. The default's JSON type is the key's type: a
/// stored value of another type reads as the default (an integer where a double is expected is widened).
namespace SettingKeys {

struct Key {
    std::string key;
    SettingsStore::Value fallback;
};

/// Every known key with its default, in key order.
const std::vector<Key>& all();
/// The default of a known key; absent for a key this table does not know.
std::optional<SettingsStore::Value> fallback(std::string_view key);
/// Whether the app keeps a setting under the key: one of the table's, or one kept by the app's parts
/// themselves (per-app sound, the alerts' memory, ...). How a settings file is recognised as the app's.
bool isOwn(std::string_view key);
/// What a view sees under the key now: the stored value when its type is the key's type, else the default.
/// A key the table does not know gives the stored value as it is (null when absent).
SettingsStore::Value read(const SettingsStore& settings, std::string_view key);
/// A value as it should be stored under the key: a whole double for an integer key becomes an integer.
SettingsStore::Value normalised(std::string_view key, SettingsStore::Value value);

} // namespace SettingKeys

} // namespace tavrix::app
