/*
 * Checks the way from a desktop entry to a drawn icon: text parsing, the shared cache, and the
 * image provider that hands cached images to the views. The parser test works on strings alone.
 * The others share one process-wide cache, so the fixture sets the icon theme before the first of
 * them asks for an image.
 */
#include "IconCache.hpp"

#include <QIcon>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tavrix::app;

namespace {

std::string fixture(const char* path) {
    return std::string(TAVRIX_APP_FIXTURES "/") + path;
}

class IconCacheTest : public ::testing::Test {
protected:
    // The fixture folder goes first in the search path, so its icons are found before installed
    // ones of the same name.
    static void SetUpTestSuite() {
        QIcon::setThemeSearchPaths(QStringList{QString::fromStdString(fixture("icons"))} + QIcon::themeSearchPaths());
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
};

} // namespace

// Only the exact key inside [Desktop Entry] counts: in the third case "wrong" and the localised
// "de" are passed over for "right". An empty value gives nullopt, not an empty string.
TEST(DesktopEntry, iconKeyOfTheDesktopEntryGroup) {
    struct Case {
        const char* text;
        std::optional<std::string> icon;
    } cases[] = {
        {"[Desktop Entry]\nIcon=firefox\n", "firefox"},
        {"[Desktop Entry]\r\nName=X\r\nIcon = /opt/x/icon.png \r\n", "/opt/x/icon.png"},
        {"[Desktop Action new]\nIcon=wrong\n[Desktop Entry]\nIcon[de]=de\nIcon=right\n", "right"},
        {"[Desktop Entry]\n# Icon=commented\nName=X\n", std::nullopt},
        {"[Desktop Entry]\nIcon=\n", std::nullopt},
        {"Icon=outside-any-group\n", std::nullopt},
        {"", std::nullopt},
        {"[Desktop Entry]\nIconic=no\nIcon", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopEntryIcon(c.text), c.icon) << c.text;
}

TEST_F(IconCacheTest, drawsTheThemeIconOnceAtTwentyPoints) {
    IconCache& cache = IconCache::shared();
    const QImage& first = cache.icon(fixture("applications/org.example.Editor.desktop"));
    const QImage& again = cache.icon(fixture("applications/org.example.Editor.desktop"));
    // Equal addresses mean the second call returned the stored image instead of drawing another.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.size(), QSize(40, 40));
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(20, 20));
    // The fixture icon is a blue tile.
    QColor centre = first.pixelColor(20, 8);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_GT(centre.blue(), centre.red() + 80);
}

TEST_F(IconCacheTest, neverFailsOnBadEntries) {
    IconCache& cache = IconCache::shared();
    // Reading /dev/zero never reaches an end, so an unbounded read would hang here.
    for (const std::string& path :
         {fixture("applications/org.example.NoIcon.desktop"), fixture("applications"),
          std::string("/nonexistent/app.desktop"), std::string("/dev/zero"), std::string("")}) {
        const QImage& image = cache.icon(path);
        EXPECT_EQ(image.size(), QSize(40, 40)) << path;
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(20, 20)) << path;
    }
}

TEST_F(IconCacheTest, theViewsReceiveTheCachedIcon) {
    AppIconProvider provider;
    std::string path = fixture("applications/org.example.Editor.desktop");
    QSize size;
    QImage image =
        provider.requestImage(QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(path))), &size, QSize());
    EXPECT_EQ(size, QSize(40, 40));
    // QImage copies that share pixel data have equal cache keys, so a redrawn or rescaled image
    // would differ.
    EXPECT_EQ(image.cacheKey(), IconCache::shared().icon(path).cacheKey());
}
