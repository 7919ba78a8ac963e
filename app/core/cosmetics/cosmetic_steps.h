#pragma once
// The step timer that advances a shared cosmetic clock about `fps` (30) times a second, always by
// whole display frames, so each step lands on a displayed frame whatever the refresh rate.
//
//     CosmeticSteps steps([&](double dt) { elapsed += dt; clock.setSeconds(elapsed); });
//     steps.setView(widget);      // its screen's refresh rate sets the frame period
//     steps.setRunning(true);
//
// One step: a one-shot timer of (frames − 0.75) periods, then the window's next frame (its next
// update request, stamped from the injectable clock); the step is the number of whole periods since
// the previous step's frame (at least one; frames-per-step after a (re)start). A hidden or
// minimised window, or one wholly covered by others, produces no frames, so the clock stands still
// there. UI thread only.

#include <QPointer>
#include <QWidget>

class QWindow;
#include <functional>
#include <memory>
#include <optional>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

// Where a step timer gets its display frames from (the window by default; tests stand in).
class FrameSource {
public:
    virtual ~FrameSource();
    // The refresh rate of the display that shows `view` (or of the primary one); 0 when unknown.
    virtual double refreshRate(const QWidget* view) const = 0;
    // Calls `onFrame` with the frame's time stamp (µs) at the start of the next frame of `view`'s
    // window (of the active window when null); answers an id for `cancelFrame`.
    virtual int requestFrame(QWidget* view, std::function<void(qint64)> onFrame) = 0;
    virtual void cancelFrame(int id) = 0;

    // The source over Qt windows, stamped from the default clock. A window the windowing system says
    // is wholly covered by other windows (X11 tells this; Qt keeps such a window exposed) gets no
    // frames until it shows again, so the clocks stepping on them stand still there.
    static FrameSource& windows();
    // What the windowing system said of `window`, for the windows' source (tests tell it directly).
    static void setWindowCovered(QWindow* window, bool covered);
};

class CosmeticSteps {
public:
    // `clock` (timers) defaults to the default clock, `frames` to FrameSource::windows().
    explicit CosmeticSteps(std::function<void(double)> onStep, double fps = 30, async::Clock* clock = nullptr,
                           FrameSource* frames = nullptr);
    ~CosmeticSteps();
    CosmeticSteps(const CosmeticSteps&) = delete;
    CosmeticSteps& operator=(const CosmeticSteps&) = delete;

    bool running() const { return running_; }
    // The same value does nothing; off forgets the previous frame and cancels what is pending.
    void setRunning(bool running);
    void setView(QWidget* view) { view_ = view; }

    // The frame period in µs: 1,000,000 / rate, a rate below 20, above 500 or unknown taken as 60.
    double periodUs() const;
    // max(1, round(1,000,000 / fps / period)).
    int framesPerStep() const;
    // round((frames − 0.75) × period).
    qint64 timerUs() const;
    static double periodForRate(double rate);
    static int framesFor(double fps, double periodUs);

private:
    void next();
    void onFrame(qint64 stampUs);

    std::function<void(double)> onStep_;
    double fps_;
    async::Clock& clock_;
    FrameSource& frames_;
    QPointer<QWidget> view_;
    bool running_ = false;
    std::optional<qint64> lastStampUs_;
    std::unique_ptr<async::Timer> timer_;
    std::optional<int> frameId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
