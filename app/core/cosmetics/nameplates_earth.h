#pragma once
// Three landscape nameplates: the glacier (an alpine lake under snowy peaks, a sheen sweeping the
// water and drifting flakes), the haunted hollow (a graveyard under an amber moon, lantern flicker,
// ground fog and three bats) and the hearthfire (a brick chimney breast with a log fire, its flames
// and sparks).
//
//     std::unique_ptr<NameplateArt> art = makeGlacierPlate();   // the registry does this
//
// Each keeps its weight at the right end and its name side calm. Every random choice is
// hash01/noise1 of fixed seeds, so a plate is a pure function of its shape and t; the costly layers
// ("fog", "logs") are plate rasters made once per size and ratio. UI thread only.

#include <memory>
#include <vector>

#include "core/cosmetics/bats/bat_painter.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

class GlacierPlate : public TablePlate {
public:
    GlacierPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static double shore(const PlateShape& shape);
    static double far(const PlateShape& shape, double x);
    static double near(const PlateShape& shape, double x);
    // The summits of the near range (indices into curve(near, 0, w, 1)), in order of x.
    static std::vector<QPointF> peaks(const PlateShape& shape);
    // Where the pine groups stop on the left: max(w − 5.8u, min(0.62w, 340)).
    static double pineLimit(const PlateShape& shape);
    // The centre line of the lake sheen at t.
    static double sheenX(const PlateShape& shape, double t);
    // Flake i at t: its centre and alpha (not drawn at 0.02 or less).
    static std::pair<QPointF, double> flake(const PlateShape& shape, int i, double t);

private:
    canvas::Paint flakePaint_;
    canvas::Paint sheenPaint_;
};

class HauntedHollowPlate : public TablePlate {
public:
    HauntedHollowPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static QPointF moon(const PlateShape& shape);
    static double hill(const PlateShape& shape, double x);
    // The two jack-o'-lanterns: centre and size.
    static std::vector<std::pair<QPointF, double>> lanterns(const PlateShape& shape);
    // Bat j at t: its centre and fade (0: not drawn).
    static std::pair<QPointF, double> batAt(const PlateShape& shape, int j, double t);
    // The lean of a grave stone at x of a kind.
    static double stoneTilt(double x, int kind);

private:
    BatPainter bat_;
    canvas::Paint fogPaint_;
    canvas::Paint flickerPaint_;
    GlowPixels flicker_;
    FadingPixels fogPasses_[2];
};

class HearthfirePlate : public TablePlate {
public:
    HearthfirePlate();
    ~HearthfirePlate() override;
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static QPointF fire(const PlateShape& shape);
    static QRectF opening(const PlateShape& shape);
    static canvas::Path archPath(const PlateShape& shape, double grow = 0);
    // The height factor of tongue b.
    static double tongueHeight(int b);
    // The centre of log k, lifted so that no corner sinks below 0.93h.
    static QPointF logCentre(const PlateShape& shape, int k);
    // Spark i at t: its centre and alpha.
    static std::pair<QPointF, double> spark(const PlateShape& shape, int i, double t);
    // The three logs and their coal bed (the "logs" raster).
    static void paintLogs(canvas::Canvas& canvas, const PlateShape& shape);
    // Whether the light summed by hand sums every pixel of the eight-pixel blocks a row of a puff
    // touches, as it once did, rather than only the halves of them its run reaches: the two lay the
    // same bytes, which tests hold them to.
    static void sumWholeBlocks(bool whole);

private:
    GlowRamp flameRamp_;
    GlowRamp sparkRamp_;
    canvas::Paint spritePaint_;
    canvas::Paint glowPaint_;
    GlowBatch flames_;  // the flames' puffs and cores, one vertex batch a frame
    GlowBatch sparks_;
    // On a raster canvas that only scales and moves, the bed's glow, the puffs and the sparks summed
    // by hand over the arch's device pixels instead, and laid through its coverage without a clip
    // (nameplates_hearth.cpp).
    class PuffLight;
    std::unique_ptr<PuffLight> light_;
    // The fire's flickering glow and (where the arch is not summed by hand) the bed's, each drawn once
    // at full opacity on pixels and laid at the frame's (about 190 KB and 25 KB at 300 x 64 and ratio
    // 2; 310 KB and 40 KB at 600 x 64).
    FadingPixels fireGlow_;
    FadingPixels bedGlow_;
};

std::unique_ptr<NameplateArt> makeGlacierPlate();
std::unique_ptr<NameplateArt> makeHauntedHollowPlate();
std::unique_ptr<NameplateArt> makeHearthfirePlate();

}  // namespace zt::cosmetics
