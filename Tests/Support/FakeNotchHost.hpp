/*
 * Stands in for the notch panel and the mouse pointer in memory: calls through the interface
 * change plain public fields, which a test can preset or read back. Control runs the other way in
 * move(), which calls the handler left with watchPointer().
 */
#pragma once

#include "Notch/NotchHost.hpp"

#include <functional>

namespace tavrix::test {

/// A panel that records what the controller asks of it, and a pointer the test moves.
class FakeNotchHost final : public app::NotchHost {
public:
    QPointF pointer() const override { return at; }
    bool popupOpen() const override { return popup; }
    bool hasPanel() const override { return panel; }
    void makePanel() override {
        panel = true;
        ++panelsMade;
    }
    void removePanel() override { panel = false; }
    void placePanel(const QRectF& f) override {
        frame = f;
        ++placed;
    }
    bool ignoresMouse() const override { return ignores; }
    void setIgnoresMouse(bool i) override { ignores = i; }
    void watchPointer(std::function<void()> m) override {
        moved = std::move(m);
        ++watches;
    }
    void stopWatchingPointer() override {
        // Counts down only while a handler is held, so a repeated stop changes nothing. Two
        // watches in a row give 2, and one stop then leaves 1.
        if (moved) --watches;
        moved = nullptr;
    }
    bool watchingPointer() const override { return static_cast<bool>(moved); }

    void move(QPointF p) {
        at = p;
        if (moved) moved();
    }

    QPointF at{5, 700};
    bool popup = false;
    bool panel = false;
    int panelsMade = 0;
    int placed = 0;
    QRectF frame;
    bool ignores = true;
    std::function<void()> moved;
    int watches = 0;
};

} // namespace tavrix::test
