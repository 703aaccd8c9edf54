#include "Tray/TrayBackdrop.hpp"

#include <algorithm>

namespace tavrix::app {

bool TrayBackdrop::dark() const {
    if (trayDark) return *trayDark;
    if (darkShellBar) return true;
    return scheme == platform::ColorScheme::dark;
}

namespace TrayBackdropRules {

namespace {

// Relative luminance of an sRGB colour given in 0…1 per channel, without the transfer curve: enough to tell
// a light bar from a dark one.
double luminance(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

constexpr std::size_t kEnoughPixels = 40;

} // namespace

bool darkShellBar(std::string_view desktops) {
    bool gnome = false;
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        const std::string_view name = desktops.substr(0, colon);
        desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
        if (name == "GNOME-Classic" || name == "GNOME-Flashback") return false;
        if (name == "GNOME") gnome = true;
        // sway's own bar and waybar's stock style are dark, and neither says so to a client.
        if (name == "sway") return true;
    }
    return gnome;
}

bool darkHostBar(std::string_view program) {
    return program == "waybar";
}

std::optional<bool> darkFromTrayColors(const std::vector<std::uint32_t>& colors) {
    if (colors.size() < 3) return std::nullopt;
    auto channel = [&](std::size_t i) { return std::min<std::uint32_t>(colors[i], 65535) / 65535.0; };
    return luminance(channel(0), channel(1), channel(2)) >= 0.5;
}

std::optional<bool> darkFromPixels(const QImage& pixels, const std::vector<QRect>& ownIcons) {
    if (pixels.isNull()) return std::nullopt;
    const QImage image = pixels.convertToFormat(QImage::Format_ARGB32);
    std::vector<double> around, all;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            if (qAlpha(c) < 128) continue; // a see-through tray says nothing of what shows through it
            const double l = luminance(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0);
            all.push_back(l);
            const QPoint point(x, y);
            if (std::none_of(ownIcons.begin(), ownIcons.end(), [&](const QRect& r) { return r.contains(point); }))
                around.push_back(l);
        }
    }
    std::vector<double>& used = around.size() >= kEnoughPixels ? around : all;
    if (used.empty()) return std::nullopt;
    auto middle = used.begin() + static_cast<std::ptrdiff_t>(used.size() / 2);
    std::nth_element(used.begin(), middle, used.end());
    return *middle < 0.5;
}

} // namespace TrayBackdropRules

} // namespace tavrix::app
