#pragma once
// The small views of the composer bar: the rounded pill around the text field, the size-switching
// slots above the input row, and the parts of a slot's outgoing child that must not take taps.
//
//     auto* pill = new ComposerPill(field, fill, 24, field);        // focus-aware outline, height follows
//     the field auto* slot = new ComposerSlot(clock);                         // mention panel, speaker
//     panel, reply slot->setChild(panel);                                        // grows in over 200 ms;
//     setChild(nullptr) shrinks out
//
// Times come from the injected clock; with animations disabled every switch takes 1 ms.

#include <QPointer>
#include <QWidget>

class QEasingCurve;

namespace zt::async {
class Clock;
}

namespace zt {

class TimedAnimation;

// Whether the platform asks for no animations (PlatformMotion, unless a test set the composer's own
// switch); the composer's switches then take 1 ms.
bool composerAnimationsDisabled();
void setComposerAnimationsDisabled(bool disabled);
// 200 ms, or 1 ms without animations.
qint64 composerSwitchMs();

// A decorated box (key "composer-pill") around `child`: the theme's focused input outline while
// `focusNode` has focus, else its enabled outline, filled with `color`, corners of `radius`. Its
// height follows the child's over 200 ms (ease-out cubic).
class ComposerPill : public QWidget {
    Q_OBJECT
public:
    ComposerPill(QWidget* focusNode, QColor color, qreal radius, QWidget* child, async::Clock& clock,
                 QWidget* parent = nullptr);

    void setColor(QColor color);
    QWidget* child() const { return child_; }
    bool showsFocus() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {64, sizeHint().height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int targetHeight() const;
    void follow();

    QPointer<QWidget> focusNode_;
    QColor color_;
    qreal radius_;
    QWidget* child_;
    TimedAnimation* grow_;
    int fromHeight_ = 0;
    int toHeight_ = 0;
};

// Shows one child at a time. A new child grows in from the bottom (ease-out), the old one shrinks out
// (ease-in) over 200 ms; while it shrinks the outgoing child takes no taps.
class ComposerSlot : public QWidget {
    Q_OBJECT
public:
    explicit ComposerSlot(async::Clock& clock, QWidget* parent = nullptr);

    // Takes ownership of `child`; null empties the slot.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    // The child still shrinking out, or null.
    QWidget* outgoing() const { return outgoing_; }
    bool isSwitching() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int childHeight(QWidget* child) const;
    void place();
    void settle();

    TimedAnimation* switch_;
    QPointer<QWidget> child_;
    QPointer<QWidget> outgoing_;
    int fromHeight_ = 0;
    bool entering_ = true;
};

}  // namespace zt
