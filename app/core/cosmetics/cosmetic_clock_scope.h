#pragma once
// The cosmetic animation clock of a subtree (a chat, a list screen), and whether a list under it is
// scrolling.
//
//     auto* scope = new CosmeticClockScope(listScreen);   // 30 steps a second
//     scope->track(listView);                              // its scroll bars count as scrolling
//     // in a decoration widget below it:
//     ticking_.sync(animate && art != nullptr);            // CosmeticTicking
//     painter draws at ticking_.clock().value()
//
// The scope owns one shared clock. It runs while at least one decoration retains it, the subtree is
// shown (not hidden, not minimised) and nothing scrolls; its time counts running time only, so after
// a pause it goes on where it stopped. It steps from its own step timer, or, while the motion scope
// above hands out a capped pace, from the pace's timer (never both).
//
// The scrolling flag turns on at a scroll update with a non-zero delta and off 150 ms after the
// last one; while it is on the process-wide scroll count (CosmeticClock) is raised by one. The scope
// clears the flag when it goes away.
//
// CosmeticTicking attaches one decoration to a clock: the nearest scope's (through an OnScreenClock,
// which passes ticks on only while the decoration is within 48 px of its scroll area's viewport),
// else the capped pace's, else a per-frame ticker of its own. UI thread only.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/utils/bool_notifier.h"

class QAbstractScrollArea;
class QWidget;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class CosmeticPace;
class CosmeticSteps;
class FrameSource;

class CosmeticClockScope : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kScrollSettleMs = 150;

    // Lives as a child of `root`; its subtree is everything below `root`. `frames` (the step timer's)
    // defaults to the windows.
    explicit CosmeticClockScope(QWidget* root, int framesPerSecond = 30);
    CosmeticClockScope(QWidget* root, int framesPerSecond, async::Clock& clock,
                       FrameSource* frames = nullptr);
    ~CosmeticClockScope() override;

    // The scope of the nearest root at or above `widget`; null outside any scope.
    static CosmeticClockScope* of(const QWidget* widget);
    // Its shared clock; null outside any scope.
    static SharedCosmeticClock* maybeOf(const QWidget* widget);
    // Its scrolling flag; null outside any scope.
    static const BoolNotifier* scrollingOf(const QWidget* widget);

    QWidget* root() const;
    int framesPerSecond() const { return framesPerSecond_; }
    const BoolNotifier& scrolling() const { return scrolling_; }
    SharedCosmeticClock& shared();
    CosmeticSteps& steps();
    bool onPace() const { return onPace_; }
    double elapsed() const { return elapsed_; }
    // The time `clock` (the shared clock, or one that follows it) will most likely show next: its own
    // guess, or, where it has none (before its first step, after a jump or a pause), one whole step of
    // the scope's step timer on, the first step it takes from there; none while the scope follows a
    // capped pace. Frames of that time are drawn ahead; one the clock does not come to is dropped.
    std::optional<double> nextOf(const CosmeticClock& clock);

    // A scroll update of a list below the scope.
    void scrolled(double delta);
    // Reports the scroll bar movements of `area` as scroll updates.
    void track(QAbstractScrollArea* area);
    // Reads the motion scope above again (its capped pace) and reruns the running rule.
    void dependenciesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();
    void update();
    void setOnPace(bool on);
    void advance(double dt);
    bool shownNow() const;

    int framesPerSecond_;
    async::Clock& clock_;
    FrameSource* frames_;
    BoolNotifier scrolling_;
    std::unique_ptr<async::Timer> settle_;
    std::unique_ptr<SharedCosmeticClock> shared_;
    std::unique_ptr<CosmeticSteps> steps_;
    double elapsed_ = 0;
    QPointer<CosmeticPace> pace_;
    bool onPace_ = false;
    QMetaObject::Connection motionChanged_;
    bool dying_ = false;
};

// A clock that follows a shared clock while its owner is within 48 px of its scroll area's viewport.
// Parked outside, it watches the scroll bars and catches up as soon as the owner comes into reach.
class OnScreenClock : public CosmeticClock {
    Q_OBJECT

public:
    static constexpr double kReachPx = 48;

    OnScreenClock(CosmeticClock& source, QWidget* owner);
    ~OnScreenClock() override;

    const CosmeticClock* source() const { return source_; }
    bool parked() const { return parked_; }
    // Whether the owner is visible enough to animate.
    bool onScreen() const;

private:
    void step();
    void moved();
    void watch(QAbstractScrollArea* area);

    QPointer<CosmeticClock> source_;
    QPointer<QWidget> owner_;
    // Only compared with, never called: as a QObject, since the area may be in its destructor when
    // this clock goes (a plain object is no longer the area it was).
    QPointer<QObject> watched_;
    QList<QMetaObject::Connection> watching_;
    bool parked_ = false;
};

// What every animated decoration widget holds: it attaches the widget to a clock and keeps the
// animating count. The widget calls `sync` with its wish to animate (its animate option and that it
// has an art) whenever that changes; showing and hiding it, and changes of the motion scope, sync
// again by themselves.
class CosmeticTicking : public QObject {
    Q_OBJECT

public:
    // `usesClockScope` false: never joins a scope's clock (profile effects).
    explicit CosmeticTicking(QWidget* owner, bool usesClockScope = true, FrameSource* frames = nullptr);
    ~CosmeticTicking() override;

    void sync(bool animate);
    // The clock the painters repaint on and read their time from.
    CosmeticClock& clock();
    bool animating() const { return animating_; }
    bool retained() const { return retained_; }
    bool counted() const { return counted_; }
    bool ownTickerRunning() const { return ownFrame_.has_value() || ownTicking_; }

Q_SIGNALS:
    // The clock the painters use changed (a repaint is due).
    void ticked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRetained(bool retained);
    void setCounted(bool counted);
    void startOwnTicker();
    void stopOwnTicker();
    void ownFrame(qint64 stampUs);
    bool tickingEnabled() const;

    QPointer<QWidget> owner_;
    bool usesClockScope_;
    FrameSource& frames_;
    CosmeticClock own_;
    SharedCosmeticClock* shared_ = nullptr;
    QPointer<QObject> sharedOwner_;  // the scope or the pace that owns `shared_`
    std::unique_ptr<OnScreenClock> onScreen_;
    bool wish_ = false;
    bool retained_ = false;
    bool counted_ = false;
    bool animating_ = false;
    bool ownTicking_ = false;
    std::optional<int> ownFrame_;
    std::optional<qint64> ownStartUs_;
    QMetaObject::Connection motionChanged_;
    QMetaObject::Connection clockChanged_;
};

}  // namespace zt
