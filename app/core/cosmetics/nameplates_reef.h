#pragma once
// The sunken reef nameplate: a reef seen from the side in teal water that darkens towards the name.
// A far ridge with a violet sea fan stands in the middle distance; a rock shelf rises out of the
// sand at the right and carries three branching corals and a brain coral.
//
//     std::unique_ptr<NameplateArt> art = makeSunkenReefPlate();   // the registry does this
//
// The still holds the water, the far reef, the rock, the sand and the corals. The moving layer adds
// slanting light shafts (kept on pixels once and added by hand at each frame's opacity), a net of
// caustic light on the sand (each cell of a drifting jittered grid clipped to its Voronoi cell every
// frame; cells left of the fade, and on pixels those above the sand's top, are skipped before any
// clipping; on pixels stroked into the sand's rows, by hand from two device pixels a unit, and scaled
// by the sand's coverage there), an anemone on the rock, swaying kelp
// (on pixels filled by hand) and bubbles rising from two vents before the buttons. A pure function of
// its shape and t; UI thread only.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_more.h"

namespace zt::cosmetics {

class SunkenReefPlate : public TablePlate {
public:
    // One tapered piece of a branching coral.
    struct CoralPiece {
        QPointF from;
        QPointF to;
        double w0;
        double w1;
    };
    // A kelp clump: its distance from the right edge in units, height (times h), lean, seed, blades.
    struct Clump {
        double offset;
        double height;
        double lean;
        int seed;
        int blades;
    };
    static constexpr Clump kClumps[5] = {{0.32, 1.05, -0.06, 0, 2},
                                         {0.62, 0.85, 0.05, 1, 1},
                                         {2.2, 0.95, -0.08, 2, 2},
                                         {3.45, 0.8, 0.06, 3, 1},
                                         {4.3, 0.7, -0.03, 4, 2}};

    SunkenReefPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // The sand line at x.
    static double floor(const PlateShape& shape, double x);
    // The rock's top at x: the sand line left of w − 3.6 u, full height from w − 2 u.
    static double rock(const PlateShape& shape, double x);
    // The shelf between the rock's top and 0.03 h below the sand line.
    static canvas::Path rockPath(const PlateShape& shape);
    static void farReef(canvas::Canvas& canvas, const PlateShape& shape);
    // The pieces of a branching coral in growth order (at most six per stem).
    static std::vector<CoralPiece> coralPieces(QPointF base, double size, int seed, int stems);
    static void branching(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, canvas::Color colour,
                          canvas::Color light, double size, int seed, int stems);
    // clamp(round(rx · ry / (9 s²)), 8, 40).
    static int grooveCount(double rx, double ry, double scale);
    static void brain(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, double rx, double ry);
    // The caustic net at t, faded in from `from` to `to`, clipped to the sand. On a raster canvas that
    // only scales and moves, drawn into the kept rows the sand covers and laid from there.
    void caustics(canvas::Canvas& canvas, const PlateShape& shape, double t, double from, double to);

    // Where light shaft i stands at t (its sway included).
    static double shaftX(const PlateShape& shape, int i, double t);
    // The four light shafts at t, added (Plus) at their opacities. On a raster canvas that only scales
    // and moves, each is drawn once on pixels for its place across a device pixel and added from there
    // by hand, all four in one composition through the clip.
    void lightShafts(canvas::Canvas& canvas, const PlateShape& shape, double t);
    // w − 1.95 u.
    static double anemoneX(const PlateShape& shape);
    // The x of vent 0 or 1.
    static double ventX(const PlateShape& shape, int vent);
    // Bubble j of a vent at t: its centre and radius; none when it is too small to draw or its vent
    // lies left of 0.85 artTo.
    struct Bubble {
        QPointF centre;
        double radius;
    };
    static std::optional<Bubble> bubble(const PlateShape& shape, int vent, int j, double t);
    // A kelp blade: its outline (one edge up, the other back down), its bounds, and the ends and colours
    // of the gradient across it.
    struct BladeShape {
        std::array<QPointF, 30> points;
        QRectF bounds;
        QPointF from;
        QPointF to;
        std::array<canvas::Color, 3> colours;
        // The outline as a closed path.
        canvas::Path outline() const;
    };
    static BladeShape bladeShape(const PlateShape& shape, QPointF base, int seed, double length, double lean,
                                 double t, double fade);
    void blade(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, int seed, double length,
               double lean, double t, double fade);
    // Every clump's blades at t. On a raster canvas that only scales and moves, filled by hand.
    void kelp(canvas::Canvas& canvas, const PlateShape& shape, double t);
    // The bubbles rising from the vents at t. On a raster canvas that only scales and moves, whose clip
    // leaves their box whole, filled by hand in one pass.
    void bubbles(canvas::Canvas& canvas, const PlateShape& shape, double t);
    static void anemone(canvas::Canvas& canvas, QPointF base, double size, double t);
    // A box round every piece of the anemone of `size` standing at `base`.
    static QRectF anemoneBounds(QPointF base, double size);
    // The anemone in one pass of pixels laid at `opacity`, on a raster canvas that only scales and moves
    // whose clip leaves its box whole; false (nothing drawn) elsewhere.
    bool anemoneOnPixels(canvas::Canvas& canvas, QPointF base, double size, double t, double opacity);

private:
    // The device rows the sand covers (for one map to device pixels and size): the caustics' image
    // and the sand's coverage of each of its pixels. About 5 bytes a pixel of those rows.
    struct SandBand {
        QTransform device;
        QSizeF size;
        QImage image;
        QPoint at;    // the device pixel under the image's top-left
        QRect dirty;  // the image's pixels drawn on this frame (the rest are clear)
        std::vector<quint8> cover;
        std::vector<int> sandTop;      // each column's first row the sand covers (INT_MAX for none)
        std::vector<QPointF> corners;  // a cell's corners on the image, reused cell after cell
        std::vector<QPointF> line;     // its outline flattened
        std::vector<float> nearest;    // the pixels round it: 12 bytes each
    };
    // Adds the stroke of round joins of `width` (image pixels) along a cell's outline (its corners
    // on the screen, mapped to the image by `toImage`) to the band's image, Plus-blended in `colour`.
    static void strokeLoop(SandBand& band, const QTransform& toImage, std::span<const QPointF> corners,
                           double width, canvas::Color colour);
    // Each light shaft drawn once at full opacity on pixels and laid at the frame's opacity, at the
    // nearest of four places across a device pixel: about 45 KB a place at 64 px tall and ratio 2.
    FadingPixels shafts_[4];
    // The columns of each row of a kept shaft image that hold any light (first, end), for the last few
    // images of each shaft (the places it is kept at): only those are added.
    struct LitRows {
        qint64 key = 0;  // the image's cache key
        std::vector<std::pair<int, int>> rows;
    };
    std::array<std::array<LitRows, 4>, 4> shaftRows_;
    std::array<int, 4> shaftRowsNext_ = {};
    const std::vector<std::pair<int, int>>& litRows(int shaft, const QImage& image);
    PassPixels kelp_;  // the kelp blades, on pixels
    // Each blade's gradient table, with the colours it was found for (they change with the width).
    struct BladeTable {
        std::array<canvas::Color, 3> colours;
        const quint32* table = nullptr;
    };
    std::array<BladeTable, 9> bladeTables_;
    PassPixels anemone_;
    PassPixels bubblePass_;
    canvas::Path disc_;                     // a bubble's disc, reused
    const quint32* anemoneTables_[3] = {};  // its stalk's, back ring's and front ring's gradients
    SandBand sand_;
    canvas::Paint shaft_;
    canvas::Paint caustic_;
    canvas::Paint blade_;
    canvas::Paint bubble_;
    canvas::Paint bubbleRim_;
};

std::unique_ptr<NameplateArt> makeSunkenReefPlate();

}  // namespace zt::cosmetics
