#pragma once

#include <QObject>
#include <QSequentialAnimationGroup>

#include <cstdint>
#include <vector>

namespace tavrix::app {

/// Plays values one after another, each after its pause. A pause is not an animation that draws: while only
/// pauses run, the window draws no frame, so a motion shown in whole device pixels draws one frame per pixel,
/// and never more than one per display frame: values are held to a 60 Hz grid counted from the start, so
/// motions started together land in the same frames.
class PausedSteps : public QObject {
    Q_OBJECT

public:
    /// One value on the way, `wait` ms after the one before (or after the start).
    struct Step {
        double wait = 0;
        double value = 0;
        bool operator==(const Step&) const = default;
    };

    /// The display frame the values are held to, in ms.
    static constexpr double framePeriod = 1000.0 / 60;

    explicit PausedSteps(QObject* parent = nullptr);

    /// `steps` as a display shows them: each value at the first frame (of `period` ms, counted from the start)
    /// at or after its moment; of the values that meet in one frame only the last is shown.
    static std::vector<Step> onFrames(const std::vector<Step>& steps, double period = framePeriod);

    /// Stops what plays and plays `steps`. The start comes from the event loop: starting an animation while
    /// Qt's animation timer waits on pauses advances every running animation at once, and this is called from
    /// inside other views' bindings.
    void play(const std::vector<Step>& steps);
    /// Stops what plays; no step of it comes any more.
    void stop();

signals:
    void reached(double value);

private:
    QSequentialAnimationGroup* group_ = nullptr;
    std::uint64_t generation_ = 0;
};

} // namespace tavrix::app
