/*
 * Maps a page's raw value to its QML view in two steps: `viewFile` picks the file name, and
 * `viewUrl` adds the module's resource folder and checks that the file is there. An unknown page
 * comes out empty from both.
 */
#include "Main/PageRoutes.hpp"

#include "QtText.hpp"
#include "Vocabulary/Section.hpp"

#include <QFile>

namespace tavrix::app {

QStringList PageRoutes::sections() {
    QStringList all;
    for (Section::Kind kind : Section::allCases)
        all.append(qt(Section(kind).rawValue()));
    return all;
}

QString PageRoutes::viewFile(const QString& section) {
    auto page = Section::fromRawValue(section.toStdString());
    if (!page) return {};
    switch (*page) {
    case Section::overview:
        return QStringLiteral("OverviewView.qml");
    case Section::cpu:
    case Section::memory:
    case Section::gpu:
    case Section::power:
    case Section::disk:
    case Section::network:
        return QStringLiteral("SectionPage.qml");
    case Section::sound:
        return QStringLiteral("SoundPage.qml");
    case Section::bluetooth:
        return QStringLiteral("BluetoothPage.qml");
    case Section::insights:
        return QStringLiteral("InsightsPage.qml");
    }
    return {};
}

QUrl PageRoutes::viewUrl(const QString& section) {
    const QString file = viewFile(section);
    if (file.isEmpty()) return {};
    // `QFile` takes resource paths that begin with ":/", while a URL needs "qrc:/", so putting
    // "qrc" in front below turns one form into the other.
    const QString path = QStringLiteral(":/qt/qml/Tavrix/UI/") + file;
    if (!QFile::exists(path)) return {};
    return QUrl(QStringLiteral("qrc") + path);
}

} // namespace tavrix::app
