/*
 * Keeps the Home list between one and three stats and works out what the side pickers offer and
 * how wide the preview's wings are. The static functions hold the rules on plain strings; the QML
 * methods convert Qt types and call them or NotchPrefs::home. The chips and the Home figures are
 * built from the stored text QML passes in, while a tap reads the list from the shared
 * SettingsModel's store and writes it back there.
 */
#include "Settings/NotchPaneRules.hpp"

#include "Notch/NotchPrefs.hpp"
#include "QtText.hpp"
#include "SettingsModel.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <algorithm>

namespace tavrix::app {

namespace {

enum class Side { none, icon, stat };

// Text that is neither "icon" nor a stat's raw value counts as none, so an unknown stored value
// takes no width.
Side sideKind(std::string_view value) {
    if (value == "icon") return Side::icon;
    if (NotchStat::fromRawValue(value)) return Side::stat;
    return Side::none;
}

std::string joined(const std::vector<NotchStat>& stats) {
    std::string text;
    for (NotchStat s : stats) {
        // The comma goes before every entry but the first, so two stats give "a,b" and an empty
        // list gives empty text.
        if (!text.empty()) text += ',';
        text += s.rawValue();
    }
    return text;
}

} // namespace

std::optional<std::string> NotchPaneRules::toggle(const SettingsStore& settings, NotchStat stat) {
    std::vector<NotchStat> home = NotchPrefs::home(settings);
    auto it = std::find(home.begin(), home.end(), stat);
    if (it != home.end()) {
        // The last stat can't be removed: the Home list never becomes empty through a toggle.
        if (home.size() <= 1) return std::nullopt;
        home.erase(it);
    } else {
        // A fourth stat is refused; `chips` disables the unselected chips at the same count.
        if (home.size() > 2) return std::nullopt;
        home.push_back(stat);
    }
    return joined(home);
}

std::vector<NotchPaneRules::Option> NotchPaneRules::sideOptions(std::string_view taken) {
    std::vector<Option> options{{"None", "none"}};
    // The other side's value is left out so both sides can't show the same thing, but "None" stays
    // on offer for both.
    if (taken != "icon") options.push_back({"Tavrix icon", "icon"});
    for (NotchStat::Kind k : NotchStat::allCases) {
        const NotchStat stat(k);
        if (stat.rawValue() == taken) continue;
        options.push_back({std::string(stat.title()), std::string(stat.rawValue())});
    }
    return options;
}

NotchPaneRules::Widths NotchPaneRules::widths(std::string_view left, std::string_view right, bool gauges, bool labels,
                                              bool playing) {
    // Only gauges without labels are narrow. With them, an icon on the left and a stat on the
    // right give 36 and 44; with labels, 36 and 90.
    const double statWidth = gauges && !labels ? 44 : 90;
    auto width = [&](Side side) { return side == Side::none ? 0.0 : side == Side::icon ? 36.0 : statWidth; };
    const Side l = sideKind(left), r = sideKind(right);
    if (!playing) return {width(l), width(r)};
    double leftWing = 0;
    // While sound plays both picks share the left wing, so the pair of stats is tested first. A
    // stat beside an icon takes the stat's width alone.
    if (l == Side::stat && r == Side::stat)
        leftWing = gauges ? 58 : 132;
    else if (l == Side::stat || r == Side::stat)
        leftWing = statWidth;
    else if (l == Side::icon || r == Side::icon)
        leftWing = 36;
    return {leftWing, 60};
}

QVariantList NotchPaneRules::chips(const QString& storedHome) const {
    const auto home = NotchPrefs::home(std::optional<std::string>(storedHome.toStdString()));
    QVariantList list;
    for (NotchStat::Kind k : NotchStat::allCases) {
        const NotchStat stat(k);
        // A selected chip stays enabled even as the last one; tapping it then stores nothing and
        // `tap` returns false.
        const bool selected = std::find(home.begin(), home.end(), stat) != home.end();
        list.append(QVariantMap{{"stat", qt(stat.rawValue())},
                                {"title", qt(stat.title())},
                                {"metric", qt(stat.metric().rawValue())},
                                {"selected", selected},
                                {"enabled", selected || home.size() < 3}});
    }
    return list;
}

QStringList NotchPaneRules::home(const QString& storedHome) const {
    QStringList list;
    for (NotchStat stat : NotchPrefs::home(std::optional<std::string>(storedHome.toStdString())))
        list.append(qt(stat.rawValue()));
    return list;
}

bool NotchPaneRules::tap(const QString& name) const {
    SettingsModel* model = SettingsModel::shared();
    auto stat = NotchStat::fromRawValue(name.toStdString());
    if (!model || !stat) return false;
    auto stored = toggle(model->store(), *stat);
    if (!stored) return false;
    model->set(QStringLiteral("notchHomeStats"), qt(*stored));
    return true;
}

QVariantList NotchPaneRules::options(const QString& taken) const {
    QVariantList list;
    for (const auto& o : sideOptions(taken.toStdString()))
        list.append(QVariantMap{{"title", qt(o.title)}, {"value", qt(o.value)}});
    return list;
}

QVariantMap NotchPaneRules::wingWidths(const QString& left, const QString& right, bool gauges, bool labels,
                                       bool playing) const {
    const Widths w = widths(left.toStdString(), right.toStdString(), gauges, labels, playing);
    return {{"left", w.left}, {"right", w.right}};
}

} // namespace tavrix::app
