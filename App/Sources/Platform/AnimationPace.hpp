#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>

namespace tavrix::app {

/// Qt advances animations at the screen's rate, some 60 times a second. When the scene graph draws on the CPU,
/// each of those frames is a full pass of the software renderer: a row moving in or a fade costs as much per
/// frame as a new figure does. The pace advances every animation on a timer of its own instead, `interval`
/// apart, so those frames come half as often while the curves and durations stay as they are.
class AnimationPace final : public QAnimationDriver {
public:
    /// Half the usual rate: still smooth to the eye for the small moves of this program.
    static constexpr int cpuInterval = 33;

    explicit AnimationPace(int interval, QObject* parent = nullptr);

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    int interval_;
    QBasicTimer timer_;
};

/// Whether the windows' scene graph draws on the CPU: the software scene graph, picked by the program
/// (`softwareChosen`) or named by the user (`QT_QUICK_BACKEND` "software", or its older name "softwarecontext").
bool drawsOnCpu(bool softwareChosen, const QString& quickBackend);

/// Installs a pace of `AnimationPace::cpuInterval` for the application's animations when `cpu`; otherwise
/// Qt's own driver stays. Call once, before the first window.
void paceAnimations(bool cpu);

} // namespace tavrix::app
