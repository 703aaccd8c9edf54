#pragma once

#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <functional>

namespace tavrix::test {

/// What a view needs before it renders: a fake appearance, the theme the views read (the shared one while it
/// lives) and a QML engine prepared as the program prepares its own. The engine goes first, the appearance last.
struct ViewRig {
    /// `prepare` sets the appearance up before the theme first reads it.
    explicit ViewRig(const std::function<void(platform::FakeAppearance&)>& prepare = {})
        : theme(prepared(appearance, prepare)) {
        app::Theme::setShared(&theme);
        app::prepareEngine(engine);
    }

    platform::FakeAppearance appearance;
    app::Theme theme;
    QQmlEngine engine;

private:
    static platform::FakeAppearance* prepared(platform::FakeAppearance& appearance,
                                              const std::function<void(platform::FakeAppearance&)>& prepare) {
        if (prepare) prepare(appearance);
        return &appearance;
    }
};

} // namespace tavrix::test
