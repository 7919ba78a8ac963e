#pragma once
// The foil-edge card frame ("card.foiledge", still time 1.5, no layer, no back pass): a narrow band
// of holographic foil laid once round the card's rounded edge, a mostly clear iridescent film over
// it, a hairline on either side and two prism glints that swell and fade at the top-left and
// bottom-right corners, half a cycle apart (6 s each). Foil and film slide in opposite directions;
// nothing else moves.
//
// The bands slide by moving their gradients, never their outlines: the canvas is translated and the
// rounded rectangle is stroked moved back, so an animated paint is four stroked rounded rectangles,
// at most two glint discs and one sparkle batch. Shaders, outlines and the keep-clear clip are made
// only when the size, radius, dark flag or keep-clear rects change. Everything stays outside the
// keep-clear ovals grown by 2 px. On a raster canvas the bands and hairlines are composed per pixel
// from coverages kept per device mapping (`CoverageStack`), and the clip is set only while a glint
// comes near a keep-clear oval. UI thread only.

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

class FoilEdgeFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    FoilEdgeFrame();

    double stillTime() const override { return 1.5; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The horizontal distance after which a repeating gradient from the origin to v repeats.
    static double periodOf(QPointF v);
    // The 45° point of corner `corner`'s arc on the card inset by `inset` (0 top-left, 1 top-right,
    // 2 bottom-right, 3 bottom-left).
    static QPointF cornerMid(const CardShape& shape, int corner, double inset);
    // How far the foil and the film have slid at t (each within one period; the film's is negative).
    double foilShift(double t) const;
    double filmShift(double t) const;
    // The opacity of glint k (0 top-left, 1 bottom-right) at t.
    static double glintAt(int k, double t);

    // Of the last build: the clip (none without keep-clear rects), the periods and the paints.
    const std::optional<canvas::Path>& clip() const { return clip_; }
    double foilPeriod() const { return foilPeriod_; }
    double filmPeriod() const { return filmPeriod_; }
    const canvas::Paint& innerLine() const { return inner_; }
    int builds() const { return builds_; }

private:
    void ensure(const CardShape& shape);
    // The bands and hairlines composed from their kept coverages; false on a canvas that cannot
    // take them, which then draws them as strokes.
    bool paintComposed(canvas::Canvas& canvas, const CardShape& shape, double t);
    // Whether glint `corner`'s disc of `size` reaches near a keep-clear oval (the clip then matters).
    bool glintNearClear(const CardShape& shape, int corner, double size) const;

    canvas::Paint foil_;
    canvas::Paint film_;
    canvas::Paint outer_;
    canvas::Paint inner_;
    PrismGlints glints_;
    CoverageStack stack_;
    std::optional<canvas::Path> clip_;
    std::optional<QSizeF> size_;
    double radius_ = -1;
    bool dark_ = false;
    std::vector<QRectF> keepClear_;
    canvas::RRect rr_;
    canvas::RRect outerRect_;
    canvas::RRect innerRect_;
    double foilPeriod_ = 1;
    double filmPeriod_ = 1;
    double s_ = 1;
    int builds_ = 0;
};

}  // namespace zt::cosmetics
