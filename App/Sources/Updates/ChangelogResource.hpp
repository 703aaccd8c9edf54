#pragma once

#include "Updates/Changelog.hpp"

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace tavrix::app {

/// The changelog the app carries: "changelog.json" and its pictures in the resource folder "Changelog",
/// decoded on first use and kept for the life of the process. Main thread only.
namespace ChangelogResource {

/// The app's own folder.
inline const QString kFolder = QStringLiteral(":/Changelog");

/// The decoded changelog; none when the file is missing, unreadable or not a valid changelog.
const Changelog* shared();
/// Reads the changelog from another folder from now on (tests); the app's own folder when empty.
void useFolder(const QString& folder);

/// The picture `name` in the folder; none for no name, a name that is not a plain file name, a missing
/// file or one that is not a picture.
std::optional<QImage> image(const std::optional<std::string>& name);
/// The size of that picture; none as for `image`.
std::optional<QSize> imageSize(const std::optional<std::string>& name);
/// Where the views load that picture from.
QUrl imageUrl(const std::string& name);

} // namespace ChangelogResource

} // namespace tavrix::app
