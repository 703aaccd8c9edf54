#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// One screen as the notch sees it, in global coordinates (origin at the top left, y downwards).
struct ScreenInfo {
    QString name;
    QRectF frame;
    /// The height of the top band that the camera housing takes (0 on a screen without a notch).
    double topInset = 0;
    /// The widths of the usable strips left and right of the notch in that band; absent without a notch.
    std::optional<double> auxiliaryTopLeftWidth;
    std::optional<double> auxiliaryTopRightWidth;

    bool operator==(const ScreenInfo&) const = default;
};

/// The screens in their order, and a signal when they change (added, removed, moved, resized). Main thread.
class Screens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::vector<ScreenInfo> screens() const = 0;

signals:
    void changed();
};

/// The size given by a "WIDTHxHEIGHT" text (both whole numbers above 0, the width narrower than
/// `screenWidth` so that usable strips remain on both sides, the height at most half of `screenHeight`);
/// nothing for anything else.
std::optional<QSizeF> parseNotchSize(std::string_view text, double screenWidth, double screenHeight);

/// A screen of `frame` with a notch of `notch` at its top centre.
ScreenInfo notchedScreen(QString name, QRectF frame, QSizeF notch);

/// The desktop's screens. No Linux screen has a notch; `TAVRIX_NOTCH=WIDTHxHEIGHT` (X11 only) makes the
/// primary screen report one of that size at its top centre.
std::unique_ptr<Screens> makeSystemScreens();

} // namespace tavrix::app
