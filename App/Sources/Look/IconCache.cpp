/*
 * Finds, draws and keeps app icons, and hands them to QML by image URL. A request's id is decoded
 * to a desktop file path; on a cache miss the file's icon name is read, resolved to a QIcon and
 * drawn into a fixed-size image. The map has no lock, so the provider moves requests from other
 * threads to the main thread.
 */
#include "IconCache.hpp"

#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QThread>
#include <QUrl>

namespace tavrix::app {

namespace {

/// Desktop files and icon files are outside input: read only ordinary files of a sane size.
constexpr qint64 kMaxDesktopFile = 256 * 1024;
constexpr qint64 kMaxIconFile = 16 * 1024 * 1024;

// Directories are refused, a link to a regular file passes, and a file of exactly maxSize is still
// accepted.
bool isOrdinaryFile(const QString& path, qint64 maxSize) {
    QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() <= maxSize;
}

std::optional<std::string> readIconName(const std::string& desktopFile) {
    QString path = QString::fromStdString(desktopFile);
    if (!isOrdinaryFile(path, kMaxDesktopFile)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The read is capped as well, since the file can grow after its size was checked.
    QByteArray bytes = file.read(kMaxDesktopFile);
    return desktopEntryIcon(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Tries the most specific source first. An absolute path is loaded directly; a bare name such as
// "foo" is looked up in the theme, then as foo.png, foo.svg and foo.xpm in the pixmaps folder. A
// relative path containing a slash goes straight to the generic icon, which may itself be null if
// the theme has none; draw copes with that.
QIcon iconFor(const std::optional<std::string>& name) {
    if (name) {
        QString value = QString::fromStdString(*name);
        if (value.startsWith(QLatin1Char('/'))) {
            if (isOrdinaryFile(value, kMaxIconFile)) {
                QIcon icon(value);
                if (!icon.isNull()) return icon;
            }
        } else if (!value.contains(QLatin1Char('/'))) {
            QIcon icon = QIcon::fromTheme(value);
            if (!icon.isNull()) return icon;
            for (const char* suffix : {".png", ".svg", ".xpm"}) {
                QString pixmap = QStringLiteral("/usr/share/pixmaps/") + value + QLatin1String(suffix);
                if (isOrdinaryFile(pixmap, kMaxIconFile)) return QIcon(pixmap);
            }
        }
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

QImage draw(const QIcon& icon) {
    QImage image(IconCache::kPixelSize, IconCache::kPixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The ratio is 40 / 20 = 2, so all painting below is in points from 0 to 20 while the image
    // holds twice as many pixels.
    image.setDevicePixelRatio(static_cast<qreal>(IconCache::kPixelSize) / IconCache::kPointSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, IconCache::kPointSize, IconCache::kPointSize);
    if (!icon.isNull()) {
        icon.paint(&painter, box.toRect());
    } else {
        // No picture anywhere: a plain grey tile stands in for the program.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x8E, 0x8E, 0x93));
        // The tile covers 2 to 18 points both ways; the pale bar on it runs from x 5 to 15 and y 5
        // to 7.5.
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRoundedRect(QRectF(5, 5, 10, 2.5), 1, 1);
    }
    return image;
}

} // namespace

// The first Icon key decides: the callback returns false there even when the value is empty, and
// the result then stays absent.
std::optional<std::string> desktopEntryIcon(std::string_view text) {
    std::optional<std::string> icon;
    readDesktopEntryGroup(text, [&](std::string_view key, std::string_view value) {
        if (key != "Icon") return true;
        if (!value.empty()) icon = std::string(value);
        return false;
    });
    return icon;
}

IconCache& IconCache::shared() {
    static IconCache cache;
    return cache;
}

const QImage& IconCache::icon(const std::string& bundlePath) {
    auto found = icons_.find(bundlePath);
    if (found != icons_.end()) return found->second;
    // Generic and placeholder images are stored too, so a path without an icon is not searched
    // again. References into an unordered_map survive later insertions, which keeps the returned
    // one valid.
    return icons_.emplace(bundlePath, draw(iconFor(readIconName(bundlePath)))).first->second;
}

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    std::string path = QUrl::fromPercentEncoding(id.toUtf8()).toStdString();
    QImage image;
    // Copies the image on the main thread. The lambda refers to locals of this call, which stay
    // alive because the queued call below blocks until it has run; blocking on the main thread
    // itself would deadlock, hence the thread check.
    auto fetch = [&] { image = IconCache::shared().icon(path); };
    // The cache belongs to the main thread; an asynchronous image load asks it there.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        fetch();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), fetch, Qt::BlockingQueuedConnection);
    if (size) *size = image.size();
    return image;
}

} // namespace tavrix::app
