#pragma once
// The starlight card frame ("card.starlight", still time 2.2, drawn in a layer on a dark card): a
// band of night sky along the card's edge with violet and teal nebulae, star dust, twinkling stars,
// three small constellations whose lines draw themselves in and fade on a 13 s cycle, and a shooting
// star across a corner for one second of every 12 (top-left and bottom-right in turn). On a dark card the sky lies
// behind the card and shows again over it in a soft band; on a light card it is a 14s band inside the
// edge bounded by a gold line, and the back pass draws nothing.
//
// Sky, nebulae, dust and the soft band are baked at one pixel per logical pixel when the size, radius,
// surface colour or keep-clear rects change; stars keep 6s clear of the keep-clear ellipses. UI thread
// only.

#include <QPointF>
#include <array>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/streak.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

class StarlightFrame final : public frames_b::CardCache {
public:
    struct Twinkle {
        QPointF at;
        double size;
        double period;
        double phase;
        double hue;
        bool big;
    };

    StarlightFrame();

    double stillTime() const override { return 2.2; }
    bool usesLayer() const override { return true; }
    // A light card's variant draws source-over alone (and nothing behind the card): a layer would
    // only clear and lay the whole pass area again.
    bool usesLayerOn(const CardShape& shape) const override { return shape.isDark(); }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The number of twinkling star places and dust grains for a rim of length L at scale s.
    static int starPlaces(double L, double s);
    static int dustGrains(double L, double s);
    // Whether the shooting star flies at t, and across which corner (0 top-left, 1 bottom-right).
    static std::optional<int> shootingCorner(double t);

    // The layout of the last build.
    const std::vector<Twinkle>& stars() const { return stars_; }
    const std::vector<std::vector<QPointF>>& constellations() const { return constellations_; }
    bool hasSkyImage() const { return skyImage_.has_value(); }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    std::vector<QPointF> along(const CardShape& shape, const frames_b::Rim& rim, QPointF start, int count,
                               double spacing, int seed) const;
    void paintSky(canvas::Canvas& canvas, const CardShape& shape, const frames_b::Rim& rim) const;
    // What does not move: the sky band (or the soft band on a dark card), the shade and the outline.
    void paintStill(canvas::Canvas& canvas, const CardShape& shape);
    void star(canvas::Canvas& canvas, QPointF at, canvas::BlendMode mode, bool big, double size, double hue,
              double a);
    void shootingStar(canvas::Canvas& canvas, const CardShape& shape, canvas::BlendMode mode, double t);
    // Which of a constellation's lines to draw: all without the keep-clear clip or under it, those
    // clear of it (drawn before it is set) or those near it (drawn under it).
    enum class Lines { open, clipped, clearOfClip, nearClear };
    // Constellation i's lines at t, at `scale` device pixels a unit.
    void lines(canvas::Canvas& canvas, const CardShape& shape, int i, double t, Lines which, double scale);
    // Begins the bands' pass images; false, and none begun, on a canvas that cannot take them (any but
    // a raster canvas with a plain scale and shift).
    bool beginBands(canvas::Canvas& canvas);
    // The glows and stars at t composed by hand into the bands, each piece into the band of the rim
    // it lies along (source-over only): a band's image is laid once.
    void piecesOnPixels(double t);
    // Which band (0 top, 1 right, 2 bottom, 3 left) a piece at `at` is composed in.
    int bandOf(QPointF at) const;

    canvas::Paint light_;
    canvas::Paint fill_;
    canvas::Paint line_;
    Streak streak_{12};
    std::array<QPointF, 12> trail_{};
    canvas::Paint image_;
    std::vector<Twinkle> stars_;
    std::vector<std::vector<QPointF>> constellations_;
    canvas::Path clip_;
    canvas::Path clipTight_;
    canvas::Path bandRing_;
    std::optional<canvas::Path> skyBand_;
    std::optional<canvas::RRect> bandInner_;
    std::optional<canvas::Picture> outline_;
    std::optional<frames_b::Baked> skyImage_;
    std::optional<frames_b::Baked> bandImage_;
    std::optional<frames_b::Baked> shadeImage_;
    BandBaker stillBake_{BandBaker::Whole::anyBandsMeet};
    double stillRatio_ = 0;  // device pixels per unit the still part was baked at
    double s_ = 1;
    double w_ = 0;
    double h_ = 0;
    bool dark_ = false;
    // Whether a glow, star or line can reach the keep-clear clip (else it is left unset).
    bool nearClear_ = true;
    // The bands' bounds (each holds the whole reach of its pieces) and one pass image each.
    std::array<QRectF, 4> bandBounds_{};
    std::array<PassPixels, 4> bands_;
};

}  // namespace zt::cosmetics
