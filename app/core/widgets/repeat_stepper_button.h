#pragma once
// A plus or minus button that repeats its step while held, faster and faster (seat and slot
// counts). A tap runs one step. A press that is held runs its first repeat after 400 ms, then
// after gaps that shrink by a fifth each time down to 50 ms: 400, 320, 256, 204.8, … ms. The
// release that ends a hold adds no step. Moving the pointer more than 18 logical pixels from where
// the press began, releasing, cancelling, losing the action and going away all stop the repeats.
//
// Times come from the given clock (the default clock unless a test hands a fake one).

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"

class QAbstractButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class RepeatStepperButton : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kFirstGapUs = 400'000;
    static constexpr qint64 kFloorGapUs = 50'000;
    static constexpr qreal kSlop = 18;

    // `onPressed` empty: disabled. `label` is what assistive technology reads.
    RepeatStepperButton(Glyph icon, QString label, std::function<void()> onPressed,
                        QWidget* parent = nullptr);
    RepeatStepperButton(Glyph icon, QString label, std::function<void()> onPressed, async::Clock& clock,
                        QWidget* parent = nullptr);
    ~RepeatStepperButton() override;

    // The next repeat gap after `gapUs` (microseconds): 0.8 × the gap rounded to the nearest
    // microsecond (halves away from zero), but never below 50 ms.
    static qint64 gapAfter(qint64 gapUs);

    // Replacing the action with an empty one disables the button and stops any repeat.
    void setOnPressed(std::function<void()> onPressed);
    bool isActive() const { return static_cast<bool>(onPressed_); }
    bool isRepeating() const;

    QAbstractButton* iconButton() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void down(const QPointF& at);
    void repeat();
    void stop();
    void pressed();
    void arm();

    std::function<void()> onPressed_;
    async::Clock& clock_;
    QAbstractButton* button_;
    std::unique_ptr<async::Timer> timer_;
    qint64 gapUs_ = kFirstGapUs;
    // Microseconds from the press to the next repeat, and the press's time on the clock.
    qint64 dueUs_ = 0;
    qint64 downAtMs_ = 0;
    std::optional<QPointF> downAt_;
    bool repeated_ = false;
};

}  // namespace zt
