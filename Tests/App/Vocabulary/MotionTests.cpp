#include "Controls/MeterMotion.hpp"
#include "Controls/PausedSteps.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"
#include "Vocabulary/Motion.hpp"
#include "Waiting.hpp"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

QEasingCurve toEasing(const Curve& curve) {
    QEasingCurve easing(QEasingCurve::BezierSpline);
    for (std::size_t i = 0; i + 5 < curve.bezier.size(); i += 6)
        easing.addCubicBezierSegment(QPointF(curve.bezier[i], curve.bezier[i + 1]),
                                     QPointF(curve.bezier[i + 2], curve.bezier[i + 3]),
                                     QPointF(curve.bezier[i + 4], curve.bezier[i + 5]));
    return easing;
}

} // namespace

TEST(Motion, springStepResponses) {
    // Critically damped: no overshoot. Under-damped: overshoots once, by e^(-ζπ/√(1-ζ²)).
    for (double t = 0; t < 1; t += 0.01)
        EXPECT_LE(Motion::springValue(0.35, 1.0, t), 1.0);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.0005)
        peak = std::max(peak, Motion::springValue(0.3, 0.68, t));
    EXPECT_NEAR(peak - 1, std::exp(-0.68 * M_PI / std::sqrt(1 - 0.68 * 0.68)), 1e-4);
    EXPECT_DOUBLE_EQ(Motion::springValue(0.32, 0.79, 0), 0);
    EXPECT_NEAR(Motion::springValue(2.0, 1.5, 100), 1, 1e-9);
}

TEST(Motion, springCurvesFollowTheOscillatorAsTheToolkitPlaysThem) {
    struct Case {
        double response, damping;
    } cases[] = {{0.35, 1.0}, {0.32, 0.79}, {0.38, 0.88}, {0.3, 0.68}, {0.38, 0.82}};
    for (const auto& c : cases) {
        Curve curve = Motion::spring(c.response, c.damping);
        ASSERT_EQ(curve.bezier.size() % 6, 0u);
        EXPECT_LE(curve.bezier.size() / 6, static_cast<std::size_t>(Motion::maxSegments));
        EXPECT_EQ(curve.bezier[curve.bezier.size() - 2], 1.0);
        EXPECT_EQ(curve.bezier.back(), 1.0);
        // Settled: within 0.1 % from the end of the curve on.
        EXPECT_LT(std::fabs(1 - Motion::springValue(c.response, c.damping, curve.duration)), 0.001);
        EXPECT_GE(std::fabs(1 - Motion::springValue(c.response, c.damping, curve.duration - 0.01)), 0.001);
        QEasingCurve easing = toEasing(curve);
        double worst = 0;
        for (int i = 0; i <= 990; ++i) {
            double u = i / 1000.0;
            worst = std::max(worst, std::fabs(easing.valueForProgress(u) -
                                              Motion::springValue(c.response, c.damping, u * curve.duration)));
        }
        // Ten segments follow the response to half its settling tolerance; in the last 1 % the curve lands on 1
        // exactly, where the response is still up to that tolerance short.
        EXPECT_LT(worst, 0.0005) << c.response << " / " << c.damping;
    }
    EXPECT_NEAR(Motion::navigation().duration, 0.514, 0.01);
    EXPECT_NEAR(Motion::micro().duration, 0.15, 1e-12);
    EXPECT_NEAR(Motion::press().duration, 0.12, 1e-12);
}

TEST(Motion, reducedMotionMakesEveryCurveZeroLength) {
    platform::FakeAppearance appearance;
    Theme theme(&appearance);
    EXPECT_FALSE(theme.reduceMotion()); // no answer: motion stays on
    QVariantMap curves = theme.curves();
    for (auto it = curves.begin(); it != curves.end(); ++it)
        EXPECT_GT(it.value().toMap().value("duration").toInt(), 0) << it.key().toStdString();

    int changed = 0;
    QObject::connect(&theme, &Theme::motionChanged, [&] { ++changed; });
    appearance.setAnimationsEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(theme.reduceMotion());
    curves = theme.curves();
    EXPECT_EQ(curves.size(), 7);
    for (auto it = curves.begin(); it != curves.end(); ++it)
        EXPECT_EQ(it.value().toMap().value("duration").toInt(), 0) << it.key().toStdString();
}

TEST(Motion, everyThemeCurvePlaysAsQmlTakesIt) {
    // Each named curve goes through a QML animation's easing, as the views give it, and is evaluated across its
    // whole length: it starts at 0, ends at 1 and never strays far (a spring overshoots by less than a fifth).
    platform::FakeAppearance appearance;
    Theme theme(&appearance);
    Theme::setShared(&theme);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QVariantMap curves = theme.curves();
    ASSERT_EQ(curves.size(), 7);
    for (auto it = curves.begin(); it != curves.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_LE(it.value().toMap().value("curve").toList().size(), 6 * Motion::maxSegments);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Tavrix.UI\n"
                                         "NumberAnimation { easing.type: Easing.BezierSpline;"
                                         " easing.bezierCurve: Theme.curves.%1.curve }")
                              .arg(it.key())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/Curve.qml")));
        std::unique_ptr<QObject> animation(component.create());
        ASSERT_TRUE(animation) << component.errorString().toStdString();
        auto easing = animation->property("easing").value<QEasingCurve>();
        ASSERT_EQ(easing.type(), QEasingCurve::BezierSpline);
        EXPECT_NEAR(easing.valueForProgress(0), 0, 1e-9);
        EXPECT_NEAR(easing.valueForProgress(1), 1, 1e-9);
        for (int i = 0; i <= 500; ++i) {
            double value = easing.valueForProgress(i / 500.0);
            ASSERT_GE(value, -1e-6) << i;
            ASSERT_LE(value, 1.2) << i;
        }
    }
    Theme::setShared(nullptr);
}

TEST(Motion, aMeterMovesOnlyWhileItsFillIsHalfAPixelAway) {
    // Each distance plays the meter spring until the fill stays within half a pixel of its end: small moves end
    // sooner, none outlasts the full spring, and a move under half a pixel does not animate at all.
    const Curve& full = Motion::meter();
    EXPECT_EQ(Motion::meterOver(0.4).duration, 0);
    EXPECT_TRUE(Motion::meterOver(0.4).bezier.empty());
    EXPECT_EQ(Motion::meterOver(std::nan("")).duration, 0);
    double last = 0;
    for (double pixels : {0.5, 1.0, 3.0, 8.0, 30.0, 100.0, 300.0, 511.0, 2000.0}) {
        SCOPED_TRACE(pixels);
        const Curve& curve = Motion::meterOver(pixels);
        EXPECT_GT(curve.duration, 0);
        EXPECT_GE(curve.duration, last);
        EXPECT_LE(curve.duration, full.duration);
        EXPECT_LE(curve.bezier.size() / 6, static_cast<std::size_t>(Motion::maxSegments));
        EXPECT_EQ(curve.bezier.back(), 1.0);
        // Where the curve ends, the spring is within half a pixel, or the full curve's 0.1 % of a long move.
        EXPECT_LE(std::fabs(1 - Motion::springValue(0.38, 0.82, curve.duration)) * pixels,
                  std::max(0.5, 0.001 * pixels));
        // On the way, the curve follows the spring as the full one does.
        QEasingCurve easing = toEasing(curve);
        for (int i = 0; i <= 95; ++i) {
            double u = i / 100.0;
            ASSERT_NEAR(easing.valueForProgress(u), Motion::springValue(0.38, 0.82, u * curve.duration), 0.002) << u;
        }
        last = curve.duration;
    }
    EXPECT_LT(Motion::meterOver(8).duration, 0.6 * full.duration);
    EXPECT_EQ(&Motion::meterOver(5000), &full);
}

TEST(Motion, aUsageMeterSpringsToItsFillAndSkipsWhatDoesNotShow) {
    {
        test::ViewRig view;
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\n"
                                  "UsageMeter { width: 120; label: \"CPU\"; text: \"50%\"; bar: 100; fraction: 0.5 }"));
        host.render(50);
        auto* fill = host.root()->findChild<QQuickItem*>(QStringLiteral("meterFill"));
        ASSERT_NE(fill, nullptr);
        EXPECT_TRUE(test::pumpUntil([&] { return fill->width() == 50; }));

        // A fifth of a point (under half a pixel at 2×): no motion.
        host.root()->setProperty("fraction", 0.502);
        EXPECT_NEAR(fill->width(), 50.2, 1e-9);
        // Half a point (one device pixel at 2×): no pixel lies between its ends, so it lands at once.
        host.root()->setProperty("fraction", 0.507);
        EXPECT_NEAR(fill->width(), 50.7, 1e-9);

        // Forty pixels: it moves (it has not landed at once), and lands exactly.
        host.root()->setProperty("fraction", 0.9);
        EXPECT_LT(fill->width(), 89);
        EXPECT_TRUE(test::pumpUntil([&] { return fill->width() == 90; }));

        // Another thing measured in the same bar: its share shows at once, whichever of the two is set first.
        host.root()->setProperty("key", "b");
        host.root()->setProperty("fraction", 0.3);
        EXPECT_DOUBLE_EQ(fill->width(), 30);
        test::pump(20);
        host.root()->setProperty("fraction", 0.7);
        host.root()->setProperty("key", "c");
        EXPECT_DOUBLE_EQ(fill->width(), 70);
        test::pump(20);
        // Later changes of the same thing move again.
        host.root()->setProperty("fraction", 0.2);
        EXPECT_GT(fill->width(), 21);
        EXPECT_TRUE(test::pumpUntil([&] { return fill->width() == 20; }));

        // Under reduced motion every change lands at once.
        view.appearance.setAnimationsEnabled(false);
        QCoreApplication::processEvents();
        host.root()->setProperty("fraction", 0.1);
        EXPECT_DOUBLE_EQ(fill->width(), 10);
    }
    Theme::setShared(nullptr);
}

TEST(Motion, pausedStepsShowAtMostOneValuePerDisplayFrameAndKeepTheLast) {
    using S = PausedSteps::Step;
    struct Case {
        const char* name;
        std::vector<S> steps;
        double period;
        std::vector<S> frames;
    } cases[] = {
        {"four pixels within two frames", {{5, 1}, {5, 2}, {5, 3}, {5, 4}}, 1000.0 / 60, {{17, 3}, {16, 4}}},
        {"steps slower than frames keep their moments", {{100, 1}, {100, 2}}, 1000.0 / 60, {{100, 1}, {100, 2}}},
        {"a moment on a frame stays in it", {{10, 1}, {10, 2}, {1, 3}}, 10, {{10, 1}, {10, 2}, {10, 3}}},
        {"a value at the start shows at once", {{0, 1}, {3, 2}}, 10, {{0, 1}, {10, 2}}},
        {"nothing to play", {}, 10, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PausedSteps::onFrames(c.steps, c.period), c.frames) << c.name;

    // A spring over many pixels: no two values in one 60 Hz frame, the same end at the same time (to the frame).
    const Curve& spring = Motion::meterOver(200);
    const auto pixels = MeterMotion::steps(0, 200, toEasing(spring), spring.duration * 1000, 1);
    const auto frames = PausedSteps::onFrames(pixels);
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(frames.size(), pixels.size());
    double pixelEnd = 0, frameEnd = 0;
    for (const S& s : pixels)
        pixelEnd += s.wait;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frameEnd += frames[i].wait;
        if (i > 0) EXPECT_GE(frames[i].wait, 16) << i;
    }
    EXPECT_EQ(frames.back().value, 200);
    EXPECT_GE(frameEnd, pixelEnd);
    EXPECT_LT(frameEnd, pixelEnd + 17);
}

TEST(Motion, aMeterMoveShowsOneWidthPerDevicePixelItsCurvePasses) {
    using S = PausedSteps::Step;
    const QEasingCurve linear(QEasingCurve::Linear);
    struct Case {
        const char* name;
        double from, to, duration, scale;
        std::vector<S> steps;
    } cases[] = {
        {"four pixels", 0, 4, 400, 1, {{50, 1}, {100, 2}, {100, 3}, {100, 4}}},
        {"shrinking at twice the scale", 2, 0, 400, 2, {{51, 1.5}, {100, 1}, {100, 0.5}, {100, 0}}},
        {"an end between pixels comes with its pixel", 100, 100.8, 1000, 1, {{625, 100.8}}},
        {"an end on a pixel the curve reaches only at its end", 0, 1.5, 1000, 1, {{334, 1}, {666, 1.5}}},
        {"no pixel passed: the end at once", 10.6, 11.3, 400, 1, {{0, 11.3}}},
        {"no scale yet counts points", 0, 1, 400, 0, {{200, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterMotion::steps(c.from, c.to, linear, c.duration, c.scale), c.steps) << c.name;

    // A curve that goes past its end and comes back shows both ways.
    auto back = MeterMotion::steps(0, 10, QEasingCurve(QEasingCurve::OutBack), 1000, 1);
    EXPECT_EQ(back.back(), (S{back.back().wait, 10}));
    EXPECT_TRUE(std::any_of(back.begin(), back.end(), [](const S& s) { return s.value == 11; }));

    // The meter's own spring over eight pixels: a width per pixel (and none between), in the curve's time.
    const Curve& spring = Motion::meterOver(8);
    QVariantList points;
    for (double v : spring.bezier)
        points.append(v);
    auto eight = MeterMotion::steps(0, 8.3, MeterMotion::easing(points), spring.duration * 1000, 1);
    EXPECT_GE(eight.size(), 8u);
    EXPECT_LE(eight.size(), 10u);
    double total = 0;
    for (const S& s : eight)
        total += s.wait;
    EXPECT_LE(total, spring.duration * 1000);
    EXPECT_EQ(eight.back().value, 8.3); // the exact end, with the last pixel
    EXPECT_EQ(eight[eight.size() - 2].value, 7);
}
