#pragma once

#include "Platform/Screens.hpp"

#include <utility>
#include <vector>

namespace tavrix::test {

/// Screens set by the test; `set` announces the change as a hot-plug would.
class FakeScreens final : public app::Screens {
public:
    std::vector<app::ScreenInfo> screens() const override { return list; }
    void set(std::vector<app::ScreenInfo> screens) {
        list = std::move(screens);
        emit changed();
    }
    std::vector<app::ScreenInfo> list;
};

/// A plain screen without a notch.
inline app::ScreenInfo plainScreen(QRectF frame, QString name = QStringLiteral("external")) {
    app::ScreenInfo s;
    s.name = std::move(name);
    s.frame = frame;
    return s;
}

} // namespace tavrix::test
