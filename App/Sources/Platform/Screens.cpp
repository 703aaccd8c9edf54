#include "Platform/Screens.hpp"

#include <charconv>

namespace tavrix::app {

namespace {

std::optional<int> wholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<QSizeF> parseNotchSize(std::string_view text, double screenWidth, double screenHeight) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = wholeNumber(text.substr(0, x));
    const auto height = wholeNumber(text.substr(x + 1));
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    // At least one point of usable strip must remain on either side.
    if (*width > screenWidth - 2) return std::nullopt;
    // A notch is a strip at the top: it leaves at least half the screen below it.
    if (*height > screenHeight / 2) return std::nullopt;
    return QSizeF(*width, *height);
}

ScreenInfo notchedScreen(QString name, QRectF frame, QSizeF notch) {
    ScreenInfo screen;
    screen.name = std::move(name);
    screen.frame = frame;
    screen.topInset = notch.height();
    const double side = (frame.width() - notch.width()) / 2;
    screen.auxiliaryTopLeftWidth = side;
    screen.auxiliaryTopRightWidth = frame.width() - notch.width() - side;
    return screen;
}

} // namespace tavrix::app
