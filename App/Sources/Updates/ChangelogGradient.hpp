#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The release banners' gradient: from the top-leading to the bottom-trailing corner through #2772AF,
/// #5048C4, #BE2BC0 and #E0782A at even stops, in a rounded rectangle of `radius`. With `glow`, a radial
/// light lies over it from the top-leading corner (white at 0.35 fading out at 320 points). Painted, so the
/// software scene graph draws it.
class ChangelogGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool glow READ glow WRITE setGlow NOTIFY changed)

public:
    explicit ChangelogGradient(QQuickItem* parent = nullptr);

    double radius() const { return radius_; }
    void setRadius(double radius);
    bool glow() const { return glow_; }
    void setGlow(bool glow);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double radius_ = 0;
    bool glow_ = false;
};

} // namespace tavrix::app
