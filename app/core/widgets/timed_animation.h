#pragma once
// A value from 0 to 1 that moves over time on the injectable clock, for the small animations of
// shared controls (snackbar entrance and exit, blur fade). It ticks about every 16 ms only while it
// moves, and always lands a tick on the moment it arrives, so tests on a FakeClock see exact ends.
//
// Like a toolkit animation controller: forward() runs to 1 and reverse() to 0, each taking its
// duration scaled by the distance still to go.

#include <QObject>
#include <memory>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class TimedAnimation : public QObject {
    Q_OBJECT

public:
    enum class Direction { forward, reverse };

    explicit TimedAnimation(async::Clock& clock, double value = 0, QObject* parent = nullptr);
    ~TimedAnimation() override;

    double value() const { return value_; }
    bool isRunning() const;
    Direction direction() const { return direction_; }

    // Jumps to `value` (clamped to 0..1) and stops.
    void setValue(double value);
    // Runs to 1 over durationMs × (1 − value).
    void forward(qint64 durationMs);
    // Runs to 0 over durationMs × value.
    void reverse(qint64 durationMs);
    void stop();

    static constexpr qint64 kFrameMs = 16;

Q_SIGNALS:
    void valueChanged(double value);
    // Reached 1 (forward) or 0 (reverse).
    void finished(zt::TimedAnimation::Direction direction);

private:
    void run(Direction direction, qint64 durationMs);
    void tick();

    async::Clock& clock_;
    std::unique_ptr<async::Timer> timer_;
    double value_;
    double from_ = 0;
    double to_ = 0;
    qint64 startMs_ = 0;
    qint64 durationMs_ = 0;
    Direction direction_ = Direction::forward;
};

// The standard curves of the design, as cubic Béziers over 0..1.
double easeOut(double t);       // (0, 0, 0.58, 1)
double easeOutCubic(double t);  // (0.215, 0.61, 0.355, 1)
double easeInCubic(double t);   // (0.55, 0.055, 0.675, 0.19)

}  // namespace zt
