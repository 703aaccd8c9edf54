#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavrix::app {

/// The small app icons of the views, by app id (on Linux the desktop file's path): the icon its desktop
/// entry names (Icon=, an absolute picture file or a name looked up in the icon theme), drawn once into a
/// 40 × 40 pixel image shown at 20 × 20 points and kept for the life of the process. Never fails: an entry
/// without a usable icon gets the theme's generic program icon, or a drawn placeholder. Main thread only.
class IconCache {
public:
    static constexpr int kPointSize = 20;
    static constexpr int kPixelSize = 40;

    static IconCache& shared();

    /// The icon for the app at `bundlePath`; the same image object on every call for one path.
    const QImage& icon(const std::string& bundlePath);

private:
    std::unordered_map<std::string, QImage> icons_;
};

/// The value of the Icon key of the [Desktop Entry] group, trimmed; absent when there is none or it is empty.
std::optional<std::string> desktopEntryIcon(std::string_view text);

/// Serves "image://appicon/<percent-encoded app id>" from the icon cache.
class AppIconProvider : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tavrix::app
