#pragma once
// The cosmetic animation clock of a subtree (a chat, a list screen), and whether a list under it is
// scrolling. Widgets below find the nearest scope with `scrollingOf`.
//
// The scrolling flag turns on at a scroll update with a non-zero delta and off 150 ms after the
// last one; while it is on the process-wide scroll count (CosmeticClock) is raised by one. The scope
// clears the flag when it goes away.

#include <QObject>
#include <QPointer>
#include <memory>

#include "core/utils/bool_notifier.h"

class QAbstractScrollArea;
class QWidget;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class CosmeticClockScope : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kScrollSettleMs = 150;

    // Lives as a child of `root`; its subtree is everything below `root`.
    explicit CosmeticClockScope(QWidget* root, int framesPerSecond = 30);
    CosmeticClockScope(QWidget* root, int framesPerSecond, async::Clock& clock);
    ~CosmeticClockScope() override;

    // The scope of the nearest root at or above `widget`; null outside any scope.
    static CosmeticClockScope* of(const QWidget* widget);
    // Its scrolling flag; null outside any scope.
    static const BoolNotifier* scrollingOf(const QWidget* widget);

    QWidget* root() const;
    int framesPerSecond() const { return framesPerSecond_; }
    const BoolNotifier& scrolling() const { return scrolling_; }

    // A scroll update of a list below the scope.
    void scrolled(double delta);
    // Reports the scroll bar movements of `area` as scroll updates.
    void track(QAbstractScrollArea* area);

private:
    void settle();

    int framesPerSecond_;
    BoolNotifier scrolling_;
    std::unique_ptr<async::Timer> settle_;
};

}  // namespace zt
