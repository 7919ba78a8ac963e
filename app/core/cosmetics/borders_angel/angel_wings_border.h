#pragma once
// The angel wings border ("border.angelwings"): a pair of feathered wings drawn from a picture page,
// rooted at the upper left and upper right of the avatar and spreading outward, the right wing
// rising and falling with a slow breath. The page holds a left wing; the right one is its mirror.
// No ring. Behind the avatar each wing draws its shoulder, shaded where it lies over the avatar,
// and its feathers; in front, the feathers within r + 0.75 of the centre once more.
//
// The card-size pictures serve radii from 34, the chat-size ones below; the breath always comes from
// the card size. Until the pictures arrive (`AngelWingFrames`), or after they failed, both passes
// draw nothing. The left wing never moves: on a raster canvas both its passes are painted once per
// place into device-pixel images (`PixelLayer`). UI thread only.

#include <QPointF>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders_angel/angel_wing_frames.h"

namespace zt::cosmetics {

// The placement of one wing on the avatar: the root on the circle of 0.96 r at `rootAngle`, the
// arm (root to wrist) along `arm`, the root-to-tip distance `reach` × r.
struct Wing {
    bool left = true;
    double rootAngle = 0;
    double rootRadius = 0.96;
    double arm = 0;
    double reach = 1;

    static const Wing& leftWing();
    static const Wing& rightWing();
};

class AngelWingsBorder final : public SetBorder {
public:
    AngelWingsBorder();

    double stillTime() const override { return 0; }

    // The breath at t (degrees) from the card-size curve; 0 while the pictures are absent.
    static double lift(double t);
    // The wing's arm direction at t: the right wing's turned up by the lift.
    static double armAngle(const Wing& wing, double t);
    // The pictures a radius uses: card from 34, chat below; null while absent.
    static const Wings* wingsFor(double radius);
    // Where page point `point` of `wings` lands on the canvas for the wing at t.
    QPointF onCanvas(QPointF point, QPointF centre, const Wings& wings, const Wing& wing, double t) const;

    double shadeWidth() const { return shadeWidth_; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    QPointF rootOf(QPointF centre, const Wing& wing) const;
    void place(canvas::Canvas& canvas, QPointF centre, const Wings& wings, const Wing& wing, double t) const;
    void drawLayer(canvas::Canvas& canvas, QPointF centre, const Wings& wings, const Wing& wing,
                   const WingLayer& layer, double t);
    void drawShoulder(canvas::Canvas& canvas, QPointF centre, const Wings& wings, const Wing& wing, double t);

    double shadeWidth_ = 1;
    canvas::Path clip_;
    canvas::Paint imagePaint_;
    canvas::Paint layerPaint_;
    canvas::Paint shadePaint_;
    // The left wing's pictures reach as far as its layers' corners (set up for `leftFor_`).
    void fitLeft(const Wings& wings);
    const Wings* leftFor_ = nullptr;
    PixelLayer leftBehind_;
    PixelLayer leftInFront_;
};

}  // namespace zt::cosmetics
