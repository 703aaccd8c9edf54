#pragma once

#include "Updates/AppInfo.hpp"
#include "Updates/Changelog.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrix::app {

/// The changelog as the views read it, worked out once: every release with its lines, dots and items (each
/// item with its area's label, symbol and colours, its kind's tag and its picture), the release the What's
/// New window presents with its hero and highlights, and the link to the changelog on the web.
///
/// An item is {area, kind, title, text, areaLabel, areaSymbol, areaLight, areaDark, areaKnown, chipLight,
/// chipDark, tagText, tagLight, tagDark, picture (URL, "" when none), pictureWidth, pictureHeight,
/// pictureFills (taller than wide)}. Colours come as a light and a dark value; the view picks after
/// `Theme.dark`.
class ChangelogModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Changelog)
    QML_SINGLETON

    /// Whether the app has a usable changelog.
    Q_PROPERTY(bool exists READ exists CONSTANT)
    /// {version, title, date, summary, countLine, installed, dots: [{light, dark}], items: [item]}, newest
    /// first.
    Q_PROPERTY(QVariantList releases READ releases CONSTANT)
    /// Whether the What's New window has a release to present.
    Q_PROPERTY(bool hasWhatsNew READ hasWhatsNew CONSTANT)
    /// {versionTitle, title, date, seeAll, hero: item or null, heroHeight, highlights: [item]}.
    Q_PROPERTY(QVariantMap whatsNew READ whatsNew CONSTANT)
    /// The changelog's web page; "" when the build names no web site.
    Q_PROPERTY(QString webLink READ webLink CONSTANT)

public:
    /// The width the What's New window draws its hero picture at.
    static constexpr double kHeroWidth = 512;

    ChangelogModel(const Changelog* changelog, const AppInfo& info, QObject* parent = nullptr);

    /// The instance QML gets; the application (or a test) may install one before the first view loads.
    static void setShared(ChangelogModel* model);
    static ChangelogModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool exists() const { return exists_; }
    QVariantList releases() const { return releases_; }
    bool hasWhatsNew() const { return !whatsNew_.isEmpty(); }
    QVariantMap whatsNew() const { return whatsNew_; }
    QString webLink() const { return webLink_; }

    /// Opens the changelog's web page through the desktop's URL handler.
    Q_INVOKABLE void openWebLink() const;

private:
    bool exists_ = false;
    QVariantList releases_;
    QVariantMap whatsNew_;
    QString webLink_;
};

} // namespace tavrix::app
