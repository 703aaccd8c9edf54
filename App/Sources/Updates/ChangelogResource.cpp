/*
 * Loads the changelog and its pictures from one folder, the app's own unless useFolder names
 * another. The folder and the decoded result sit in one process-wide State, which shared fills on
 * its first call. Picture lookups build their file path from the same folder, so changing it
 * redirects them too.
 */
#include "Updates/ChangelogResource.hpp"

#include <QFile>
#include <QImageReader>

namespace tavrix::app::ChangelogResource {

namespace {

struct State {
    QString folder = kFolder;
    bool read = false;
    std::optional<Changelog> changelog;
};

State& state() {
    static State s;
    return s;
}

/// The file's path in the folder; empty for a name that is not a plain file name.
QString path(const std::optional<std::string>& name) {
    if (!name || name->empty()) return {};
    const QString file = QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()));
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file == QLatin1String(".") ||
        file == QLatin1String("..")) {
        return {};
    }
    return state().folder + QLatin1Char('/') + file;
}

} // namespace

const Changelog* shared() {
    State& s = state();
    if (!s.read) {
        // Set before the file is opened, so a failed read is remembered too and not tried again
        // until useFolder resets it.
        s.read = true;
        QFile file(s.folder + QStringLiteral("/changelog.json"));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // A read that broke off midway is dropped instead of being decoded as a shortened
            // document.
            if (file.error() == QFileDevice::NoError)
                s.changelog =
                    decodeChangelog(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
    }
    return s.changelog ? &*s.changelog : nullptr;
}

void useFolder(const QString& folder) {
    State& s = state();
    s.folder = folder.isEmpty() ? kFolder : folder;
    s.read = false;
    // Pointers returned earlier by shared refer into this optional and must not be used after the
    // reset.
    s.changelog.reset();
}

std::optional<QImage> image(const std::optional<std::string>& name) {
    const QString file = path(name);
    if (file.isEmpty()) return std::nullopt;
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull()) return std::nullopt;
    return picture;
}

std::optional<QSize> imageSize(const std::optional<std::string>& name) {
    // Decoded whole, so a file whose header reads but whose data does not counts as no picture.
    auto picture = image(name);
    if (!picture) return std::nullopt;
    return picture->size();
}

QUrl imageUrl(const std::string& name) {
    const QString file = path(name);
    // A resource path needs the qrc scheme to be a URL: ":/Changelog/a.png" becomes
    // "qrc:/Changelog/a.png".
    if (file.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + file);
    return QUrl::fromLocalFile(file);
}

} // namespace tavrix::app::ChangelogResource
