#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// Which view shows each page of the main window. The views live in the app's QML module under their own
/// names; a page whose view is not in the module shows an empty page.
class PageRoutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// Every page's raw value, in order.
    Q_PROPERTY(QStringList sections READ sections CONSTANT)

public:
    using QObject::QObject;

    static QStringList sections();

    /// The view's file name for a page: "OverviewView.qml", "SectionPage.qml" for the six metric pages,
    /// "SoundPage.qml", "BluetoothPage.qml", "InsightsPage.qml"; empty for an unknown page.
    Q_INVOKABLE static QString viewFile(const QString& section);
    /// The view's address in the module, or an empty address when the module has no such view.
    Q_INVOKABLE static QUrl viewUrl(const QString& section);
};

} // namespace tavrix::app
