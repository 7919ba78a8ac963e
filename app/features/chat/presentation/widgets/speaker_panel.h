#pragma once
// The speaker panel the composer shows above its input row: a surface with rounded top corners and
// square bottom corners holding the speaker picker, 420 px wide at the bottom-start corner when the
// room is at least 600 px wide, else as wide as the room.
//
//     auto* panel = new SpeakerPanel(clock, maxHeight, composer);
//     panel->setContent(picker);       // the panel's height follows the picker's, up to maxHeight
//
// When its shape changes (the room crosses 600 px, or the picker asks for another height) the panel
// moves to the new shape over 200 ms with an ease-out curve on the injectable clock, anchored at its
// bottom edge, from the shape shown at that moment. Widening and narrowing within the same side of
// 600 px follows the room at once. The first shape, before the panel is shown, is taken at once (the
// composer's slot grows the panel in). UI thread only.

#include <QSize>
#include <QWidget>

namespace zt::async {
class Clock;
}

namespace zt {

class TimedAnimation;

class SpeakerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 600;
    static constexpr int kWideWidth = 420;
    static constexpr qint64 kShapeMs = 200;
    static constexpr double kCornerRadius = 16;

    SpeakerPanel(async::Clock& clock, int maxHeight, QWidget* parent = nullptr);

    // Takes ownership of `content`, which fills the surface.
    void setContent(QWidget* content);
    // The painted surface ("speaker-panel").
    QWidget* surface() const { return surface_; }
    // The shape shown now, and the one it moves to.
    QSize shownSize() const;
    QSize targetSize() const;
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int wantedHeight() const;
    void followContent();
    // Starts moving from the shape shown now to the current target.
    void retarget();
    void snap();
    void place();

    QWidget* surface_;
    TimedAnimation* shape_;
    int maxHeight_;
    QSize from_;
    int toHeight_ = 0;
    bool wide_ = false;
    bool settled_ = false;  // painted once: later changes animate
};

}  // namespace zt
