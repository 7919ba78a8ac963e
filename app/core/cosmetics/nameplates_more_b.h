#pragma once
// The ink peaks nameplate: an ink-wash landscape on warm paper. Grey ranges stand in layers towards
// the right end, their feet dissolving into the paper; two bands of mist drift between them, a
// red-crowned crane crosses now and then and a small red seal sits before the buttons.
//
//     std::unique_ptr<NameplateArt> art = makeInkPeaksPlate();   // the registry does this
//
// The still layer holds the three far ranges and the paper stains; the moving layer draws the high
// mist, the nearest range (plate raster "near"), the low mist, the crane during the first 10 s of
// every 24 s and the seal (plate raster "seal"). The mist bands are `TiledBand`s: until their
// rasters are ready the frame draws without them. A pure function of its shape and t; UI thread
// only.

#include <memory>

#include "core/cosmetics/nameplates_more.h"

namespace zt::cosmetics {

class InkPeaksPlate : public TablePlate {
public:
    // One mountain range: its foot line and tallest peak as fractions of h, and its ink strength.
    struct Range {
        int seed;  // 1010, 1020, 1030 or 1040: it also picks the range's row of peak constants
        double base;
        double height;
        double tone;
    };
    static constexpr Range kFar{1010, 0.62, 0.42, 0.14};
    static constexpr Range kMiddle{1020, 0.74, 0.50, 0.26};
    static constexpr Range kNear{1030, 0.88, 0.62, 0.42};
    static constexpr Range kNearest{1040, 1.02, 0.86, 0.70};
    static constexpr canvas::Color kPaper = 0xFFF2EFE6u;

    InkPeaksPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;
    canvas::Color ink() const override { return 0xFF1A1A1Au; }
    canvas::Color inkMuted() const override { return 0xFF4A4740u; }

    // One range with its wash, crest line, dry brush (when `dry`) and its fades into the paper
    // below its foot and towards the name side.
    static void range(canvas::Canvas& canvas, const PlateShape& shape, const Range& range, bool dry = false);
    // The y of the range's crest at x.
    static double ridge(const PlateShape& shape, const Range& range, double x);
    // One period of a mist band: soft paper ovals, three copies a period apart.
    static void mist(canvas::Canvas& canvas, const PlateShape& shape, int seed, double period, double level,
                     double thickness);
    // The crane at flight phase 0..1 (nothing once it has shrunk below 0.6) with wing beat `beat`.
    static void flightAt(canvas::Canvas& canvas, const PlateShape& shape, double phase, double beat);
    // The crane of size s at `position`, flying towards −x; glide 0..1 holds the wings still.
    static void crane(canvas::Canvas& canvas, QPointF position, double size, double beat, double glide,
                      double scale);
    // The seal's square: side 0.15 h, its left edge at w − max(buttonsRoom(82), 3) − side, top 0.68 h.
    static QRectF sealSquare(const PlateShape& shape);
    static void seal(canvas::Canvas& canvas, const PlateShape& shape);

    const TiledBand& highMist() const { return high_; }
    const TiledBand& lowMist() const { return low_; }

private:
    TiledBand high_;
    TiledBand low_;
    PaintedPart near_;
};

std::unique_ptr<NameplateArt> makeInkPeaksPlate();

}  // namespace zt::cosmetics
