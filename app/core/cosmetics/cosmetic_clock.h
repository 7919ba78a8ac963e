#pragma once
// The one notion of time every painted cosmetic animates against.
//
// - CosmeticClock: seconds as a double; `changed` fires only when the value differs (a NaN always
//   differs). Painters repaint on it and read `value()`.
// - SharedCosmeticClock: one clock many decorations hold; its owner keeps its stepping on exactly
//   while at least one decoration retains it (`onChange` runs after every effective retain and
//   release, and the owner reads `retains()` and writes `running`).
// - The process-wide counters: decorations that animate (read by the pace judge) and clock scopes
//   whose list is scrolling (read by the low-end detector). Never below zero.
//
// UI thread only.

#include <QObject>
#include <functional>
#include <optional>

namespace zt {

class CosmeticClock : public QObject {
    Q_OBJECT

public:
    explicit CosmeticClock(double seconds = 0, QObject* parent = nullptr)
        : QObject(parent), seconds_(seconds) {}

    double value() const { return seconds_; }
    // Stores the value and notifies only when it differs from the stored one.
    void setSeconds(double seconds);
    // The value the clock will most likely show next: this one plus the last step, when that moved it
    // forward by less than a second (painters draw that frame ahead); none after a jump or a stop.
    std::optional<double> next() const;

    static int animatingCount();
    static int scrollingCount();
    static void raiseAnimating();
    static void lowerAnimating();
    static void raiseScrolling();
    static void lowerScrolling();

Q_SIGNALS:
    void changed();

private:
    double seconds_;
    double step_ = 0;
};

class SharedCosmeticClock {
public:
    explicit SharedCosmeticClock(std::function<void()> onChange = {}) : onChange_(std::move(onChange)) {}
    SharedCosmeticClock(const SharedCosmeticClock&) = delete;
    SharedCosmeticClock& operator=(const SharedCosmeticClock&) = delete;

    CosmeticClock& clock() { return clock_; }
    int retains() const { return retains_; }
    void retain();
    // Does nothing at a count of 0.
    void release();

    // The owner's record of whether its stepping is on.
    bool running = false;

private:
    std::function<void()> onChange_;
    CosmeticClock clock_;
    int retains_ = 0;
};

}  // namespace zt
