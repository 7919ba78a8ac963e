#pragma once
// Two ornate nameplates: the sakura breeze (a flowering cherry branch reaching in from the top-right
// corner, petals drifting towards the name and fading out) and the royal velvet (crushed wine-red
// velvet with a band of gold trellis, fleurs-de-lis and bosses framed by a twisted cord, a glint
// sweeping the gold and motes rising).
//
//     std::unique_ptr<NameplateArt> art = makeRoyalVelvetPlate();   // the registry does this
//
// The velvet's gold geometry is built per plate size and kept between paints: a new size rebuilds
// it, a new corner radius does not (the still raster ignores the radius too). UI thread only.

#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

// A denser polyline along `points` with a hand-drawn wobble (the branches of the sakura).
std::vector<QPointF> crookedLine(const std::vector<QPointF>& points, int seed, double step, double jitter);
// A tapering branch along `points`; knots only with `knots` and 8 points or more.
void paintLimb(canvas::Canvas& canvas, const std::vector<QPointF>& points, double width, double tipRatio,
               bool knots = true);
// The upward normal of limb point i; (0, −1) where its neighbours coincide.
QPointF limbNormal(const std::vector<QPointF>& points, int i);

class SakuraBreezePlate : public TablePlate {
public:
    struct Cluster {
        QPointF point;
        double size;
        int count;
    };

    SakuraBreezePlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // The blossom clusters in order, those in the buttons band dropped (unless `all`).
    static std::vector<Cluster> clusters(const PlateShape& shape, bool all = false);
    // Petal i at t: centre and fade (0: not drawn).
    static std::pair<QPointF, double> petal(const PlateShape& shape, int i, double t);
    static canvas::Path petalPath(double width, double length);

private:
    canvas::Paint petalPaint_;
};

class RoyalVelvetPlate : public TablePlate {
public:
    RoyalVelvetPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static double goldFrom(const PlateShape& shape);
    static double goldTo(const PlateShape& shape);
    static double cordInset(const PlateShape& shape);
    // The fleur-de-lis in unit coordinates, made once per thread.
    static const canvas::Path& fleur();
    // The glint's centre line at t, none between glints.
    static std::optional<double> glintCentre(const PlateShape& shape, double t);
    // Mote i at t: centre and brightness (skipped at 0.03 or less, or in the buttons' corner).
    static std::pair<QPointF, double> mote(const PlateShape& shape, int i, double t);

    // The built geometry (tests).
    void build(const PlateShape& shape);
    const canvas::Path& goldWork() const { return goldWork_; }
    const canvas::Path& cordPath() const { return cordPath_; }
    // The x of every ornamented column of the last build.
    const std::vector<double>& ornamentColumns() const { return ornamented_; }

private:
    void paintCord(canvas::Canvas& canvas, const PlateShape& shape);
    // The glint centred at `cx` over the gold work, the lattice (through its clip) and the cord, each
    // laid Plus as the canvas would (on the clear moving layer), from their coverages kept per device
    // map and size; false where the canvas is not a raster canvas that only scales and moves.
    bool layGlint(canvas::Canvas& canvas, const PlateShape& shape, double cx);

    // One draw of the glint as the engine lays it: the pixels it covers (of `GlintMasks::rect`, by row
    // and column) with their coverage, and the columns they span.
    struct GlintDraw {
        std::vector<qint16> x;
        std::vector<qint16> y;
        std::vector<quint8> cover;
        int left = 0;
        int right = -1;
    };
    // The glint's draws on device pixels in the order the canvas lays them, and the two images of the
    // band it lights in a frame.
    struct GlintMasks {
        QTransform device;
        QSizeF size;
        QRect rect;                    // the device pixels the draws cover
        std::vector<GlintDraw> draws;  // the gold work, each line of the trellis, the cord
        QImage ramp;                   // the glint's gradient over the band
        QImage lit;                    // the draws composed over the band
    };
    // One draw of `draw` under `device`, within the bounds (local) it paints inside.
    static GlintDraw glintDraw(const QTransform& device, const QRect& rect,
                               const std::function<void(canvas::Canvas&)>& draw, const QRectF& bounds);

    std::optional<QSizeF> builtSize_;
    canvas::Path goldWork_;
    canvas::Path lattice_;
    std::vector<std::pair<QPointF, QPointF>> latticeLines_;  // the lattice's lines, in its order
    QRectF latticeBand_;
    canvas::Path latticeClip_;
    canvas::Path cordPath_;
    canvas::Paint glintPaint_;
    canvas::Paint twinklePaint_;
    std::vector<double> ornamented_;
    GlintMasks glint_;
    GlowPixels moteGlows_;
};

std::unique_ptr<NameplateArt> makeSakuraBreezePlate();
std::unique_ptr<NameplateArt> makeRoyalVelvetPlate();

}  // namespace zt::cosmetics
