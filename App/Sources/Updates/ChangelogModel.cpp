/*
 * Flattens a decoded changelog into the variant maps and lists that QML reads. The constructor
 * does all of it once: the web link, then each release with its dots and items, then the release
 * chosen for the current version with its hero and highlights. itemMap builds the items in all
 * three places, so they have the same keys everywhere. create hands QML the shared instance, or
 * makes one when there is none.
 */
#include "Updates/ChangelogModel.hpp"

#include "Updates/ChangeLook.hpp"
#include "Updates/ChangelogResource.hpp"
#include "Updates/WhatsNew.hpp"

#include <QColor>
#include <QDesktopServices>
#include <QJSEngine>
#include <QPointer>
#include <QUrl>

namespace tavrix::app {

namespace {

// A guarded pointer: it becomes null when the model is destroyed, so create then makes a new one
// instead of returning a dangling pointer.
QPointer<ChangelogModel> sharedModel;

QString qtText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor color(const AdaptiveColor& pair, bool dark) {
    Rgba c = pair.resolve(dark);
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha));
}

/// The light and dark values of a colour, or of the secondary text colour.
std::pair<QColor, QColor> pair(const std::optional<AdaptiveColor>& c) {
    // An area without a colour of its own falls back to the secondary colour here, for items and
    // dots alike.
    const AdaptiveColor value = c.value_or(Color::secondary);
    return {color(value, false), color(value, true)};
}

QVariantMap itemMap(const Changelog* changelog, const Changelog::Item& item) {
    const ChangeLook::Area area = ChangeLook::area(changelog, item.area);
    const ChangeLook::Kind kind = ChangeLook::kind(changelog, item.kind);
    const auto [areaLight, areaDark] = pair(area.color);
    // The chip takes the accent colours only when the area asks for an accent fill; otherwise it
    // repeats the area's own pair.
    std::pair<QColor, QColor> chip = area.chipFill == ChangeLook::Fill::accent
                                         ? std::pair(color(ChangeLook::accent, false), color(ChangeLook::accent, true))
                                         : pair(area.color);
    // A kind has a single colour, so it serves as both the light and the dark value. A kind
    // without one gets the accent pair.
    std::pair<QColor, QColor> tag = kind.color
                                        ? pair(AdaptiveColor::adaptive(*kind.color, *kind.color))
                                        : std::pair(color(ChangeLook::accent, false), color(ChangeLook::accent, true));
    // The picture keys start with empty values, so they exist in the map even when the item has no
    // usable picture.
    QVariantMap map{
        {"area", qtText(item.area)},
        {"kind", qtText(item.kind)},
        {"title", qtText(item.title)},
        {"text", qtText(item.text)},
        {"areaLabel", qtText(area.label)},
        {"areaSymbol", qtText(area.symbol)},
        {"areaLight", areaLight},
        {"areaDark", areaDark},
        {"chipLight", chip.first},
        {"chipDark", chip.second},
        {"tagText", qtText(kind.text)},
        {"tagLight", tag.first},
        {"tagDark", tag.second},
        {"picture", QString()},
        {"pictureWidth", 0},
        {"pictureHeight", 0},
        {"pictureFills", false},
    };
    // A size comes back only for an image that has a name and decodes, which is what permits
    // dereferencing `item.image` below.
    if (auto size = ChangelogResource::imageSize(item.image)) {
        map["picture"] = ChangelogResource::imageUrl(*item.image).toString();
        map["pictureWidth"] = size->width();
        map["pictureHeight"] = size->height();
        // A 300 by 400 picture gives true; a square one gives false.
        map["pictureFills"] = size->width() < size->height();
    }
    return map;
}

} // namespace

ChangelogModel::ChangelogModel(const Changelog* changelog, const AppInfo& info, QObject* parent)
    : QObject(parent), exists_(changelog != nullptr) {
    // Set before the null check, so the web link works even when there is no usable changelog.
    if (info.website) webLink_ = qtText(*info.website + "/changelog");
    if (!changelog) return;
    const std::string current = WhatsNew::currentVersion(info);

    for (std::size_t i = 0; i < changelog->releases.size(); ++i) {
        const Changelog::Release& release = changelog->releases[i];
        QVariantList items;
        for (const auto& item : release.items)
            items.append(itemMap(changelog, item));
        QVariantList dots;
        for (const auto& key : WhatsNew::areaDots(release)) {
            const auto [light, dark] = pair(changelog->color(key));
            dots.append(QVariantMap{{"light", light}, {"dark", dark}});
        }
        // "installed" needs both the first place in the list and the current version. When the
        // current version is second, no entry is marked as installed.
        releases_.append(QVariantMap{
            {"version", qtText(release.version)},
            {"title", qtText(release.title)},
            {"date", qtText(release.date)},
            {"summary", qtText(release.summary)},
            {"countLine", qtText(WhatsNew::countLine(release))},
            {"installed", i == 0 && release.version == current},
            {"dots", dots},
            {"items", items},
        });
    }

    // Without a matching release `whatsNew_` stays empty, and hasWhatsNew reports false from that.
    if (const Changelog::Release* release = WhatsNew::release(changelog, current)) {
        QVariant hero;
        double heroHeight = 0;
        if (auto index = WhatsNew::hero(*release)) {
            QVariantMap item = itemMap(changelog, release->items[*index]);
            // The hero is kept only if its picture could be read. Otherwise `hero` stays an
            // invalid variant and the height stays 0, while the rest of the map is still filled
            // in.
            if (!item.value("picture").toString().isEmpty()) {
                heroHeight = WhatsNew::pictureHeight(kHeroWidth, item.value("pictureWidth").toDouble(),
                                                     item.value("pictureHeight").toDouble());
                hero = item;
            }
        }
        QVariantList highlights;
        // The highlights are indexes into the release's items, so they must be resolved against
        // this same release.
        for (std::size_t index : WhatsNew::highlights(*release))
            highlights.append(itemMap(changelog, release->items[index]));
        whatsNew_ = QVariantMap{
            {"version", qtText(release->version)},
            {"versionTitle", qtText("Tavrix " + release->version)},
            {"title", qtText(release->title)},
            {"date", qtText(release->date)},
            {"seeAll", qtText(WhatsNew::seeAllTitle(release->items.size()))},
            {"hero", hero},
            {"heroHeight", heroHeight},
            {"highlights", highlights},
        };
    }
}

void ChangelogModel::setShared(ChangelogModel* model) {
    sharedModel = model;
}

ChangelogModel* ChangelogModel::create(QQmlEngine*, QJSEngine*) {
    if (!sharedModel) {
        sharedModel = new ChangelogModel(ChangelogResource::shared(), AppInfo::build());
        // The engine owns the instance made here and deletes it, which also clears the guarded
        // pointer.
        QJSEngine::setObjectOwnership(sharedModel.data(), QJSEngine::JavaScriptOwnership);
        return sharedModel.data();
    }
    // An instance that already exists is marked as owned by C++, so the engine does not delete it.
    // Whoever installed it must keep it alive while views use it.
    QJSEngine::setObjectOwnership(sharedModel.data(), QJSEngine::CppOwnership);
    return sharedModel.data();
}

void ChangelogModel::openWebLink() const {
    if (!webLink_.isEmpty()) QDesktopServices::openUrl(QUrl(webLink_));
}

} // namespace tavrix::app
