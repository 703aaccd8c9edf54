#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// An icon of the desktop's icon theme by its generic name ("web-browser"), else a plain grey tile.
class ThemeIconPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit ThemeIconPicture(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();

private:
    QString name_;
};

} // namespace tavrix::app
