#pragma once
// The seafoam card frame ("card.seafoam", still time 3): a strip of beach along the card's bottom edge.
// Sea water washes up from the bottom and recedes once every 7.5 s (reaching the left side first),
// with a soft foam line on its edge, a foam sheet behind the wave that dissolves through growing
// holes, streaks running down from the edge as the water falls back, flecks drifting in it and two
// ripple lines under its surface. Two scallop shells and three pebbles of sea glass lie near the
// bottom corners (from s 0.6), a teal wash lies behind the card and a thin rim runs round it over
// everything.
//
// The layout (three seeded sets of foam holes, one per wave in turn) and three still layers (shells,
// back wash, rim) are rebuilt when the size, radius, surface colour or keep-clear rects change; the
// water, foam and lines are vertex meshes made per paint, sharing one triangle index list while the
// number of samples stays. On a raster canvas that only moves and scales, the water's mesh (cut to
// the water by hand) and the ripple and foam lines' meshes are laid by hand, each composed into one
// image kept by the frame (as large as the largest box laid since the layout), with the rails and columns
// walked (at 340 × 480 @2 the image holds 681 × 72 device pixels, 196 KB, the tables about
// 310 KB). The front pass is cut round keep-clear areas that reach into the bottom
// 48s; the rim always is. UI thread only.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/polygon_coverage.h"
#include "core/cosmetics/card_frames_c.h"
#include "core/cosmetics/soft_line.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class SeafoamFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    struct Hole {
        double x;
        double depth;
        double radius;
        double stretch;
        double cos;
        double sin;
        double ease;
        double swell;
        std::array<double, 14> outline;
    };
    // One sample of the water's edge.
    struct Sample {
        double x;
        double y;
        double phase;
    };
    struct Streak {
        QPointF from;
        QPointF control;
        QPointF to;
        double width;
    };

    SeafoamFrame();

    double stillTime() const override { return 3; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // How high the water stands above the bottom edge at x, and the wave's phase there (after a build).
    std::pair<double, double> reach(double x, double t) const;
    // The edge samples at t, from one step left of the card to at least one step right of it.
    std::vector<Sample> samples(double t) const;
    // The oval of fleck i at t over these samples; none while it rests, over water shallower than 7s or
    // smaller than 0.15s.
    std::optional<QRectF> fleck(int i, double t, std::span<const Sample> samples) const;
    // Foam streak i of wave d; none where the phase is below 0.2 or its fade has dropped to 0.05.
    std::optional<Streak> streak(int i, std::int64_t wave, std::span<const Sample> samples) const;
    static std::int64_t waveOf(double t) { return std::int64_t(std::floor(t / 7.5 + 0.07)); }
    // The outline of `rrect` below y = top: its own sides and bottom corners, element for element as
    // the whole outline has them, closed by a line across at `top`. The raster engine lays a clip out
    // over every row it spans, and where both reach it covers each pixel below `top` as the whole
    // outline does (the same edges in the same directions). None unless the top corners end above
    // `top` and the bottom ones start below it.
    static std::optional<canvas::Path> lowerOutline(const canvas::RRect& rrect, double top);

    // The layout of the last build.
    const std::vector<std::vector<Hole>>& holeSets() const { return holeSets_; }
    bool clipFoam() const { return clipFoam_; }
    bool hasClearMask() const { return clearMask_.has_value(); }
    int ornaments() const { return ornaments_; }
    // How far inside the card's outline every pixel the shell bake covers lies (card units).
    double shellsInset() const { return shellsInset_; }
    // The water mesh's index list, and how often it was made and the hole noise computed.
    const std::vector<std::uint16_t>& meshIndices() const { return meshIndices_; }
    int indexBuilds() const { return indexBuilds_; }
    int noiseComputations() const { return noiseComputations_; }

private:
    struct Candidate {
        double x, depth, radius, stretch, angle;
        std::int64_t key;
    };

    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    void paintBackStill(canvas::Canvas& canvas, const CardShape& shape);
    void paintShells(canvas::Canvas& canvas);
    void paintRim(canvas::Canvas& canvas, const CardShape& shape);
    void scallop(canvas::Canvas& canvas, QPointF at, double size, double angle, bool rose);
    void seaGlass(canvas::Canvas& canvas, QPointF at, int kind, double size, double angle);
    void softCurve(canvas::Canvas& canvas, QPointF from, QPointF control, QPointF to, canvas::Color colour,
                   double width);
    int nearest(double x, int n) const;
    // Whether the shell bake's covered pixels lie far enough inside the card's outline on this canvas
    // (and no keep-clear area cuts the bottom) that the card's clips change none of the pixels they reach.
    bool shellsWithinCard(canvas::Canvas& canvas) const;
    // How far inside the card's outline the shell bake's covered pixels all lie, and a bake pixel's
    // size (card units).
    void measureShells(const CardShape& shape);
    void water(canvas::Canvas& canvas, std::span<const Sample> samples);
    void foam(canvas::Canvas& canvas, std::span<const Sample> samples, double t);
    void foamLine(canvas::Canvas& canvas, std::span<const Sample> samples, double t);
    // The foam layer's bounds.
    QRectF foamBounds() const { return QRectF(QPointF(-4 * s_, h_ - 46 * s_), QPointF(w_ + 4 * s_, h_ + 2 * s_)); }
    // Cuts the holes (`holePoints_`, seven points each) blurred by `sigma` out of the foam on a raster
    // canvas with a plain scale and shift: their coverage summed by hand, blurred as the raster engine
    // blurs a mask and laid destination-out on device pixels. False on any other canvas, which then
    // fills them as a path.
    bool holesOnPixels(canvas::Canvas& canvas, double sigma);
    // A soft line of the front pass: its points, colour, half-width at each point and blur.
    struct SoftStroke {
        std::span<const QPointF> points;
        canvas::Color colour;
        std::function<double(int)> halfWidth;
        double sigma;
    };
    // Draws the lines one over the other. On a raster canvas that only moves and scales, the lines whose
    // mesh runs left to right along every rail and top to bottom across every section are composed by
    // hand into `bands_`, each pixel interpolated between the rails above and below it, and laid once;
    // any other line is drawn as its mesh, in turn.
    void softLines(canvas::Canvas& canvas, std::span<const SoftStroke> lines);
    // Composes one mesh into `bands_` (device pixels from `bandsOrigin_`) over device columns and rows
    // the box holds; false, drawing nothing, for a mesh it cannot lay so.
    bool bandOnPixels(const SoftLine::Mesh& mesh, const QTransform& device);
    // Opens `bands_` over `bounds` (the canvas's units) within the clip: 1, none visible 0, too large −1.
    int openBands(canvas::Canvas& canvas, const QRectF& bounds, const QTransform& device);
    // The water mesh (rows of `samples.size()` vertices) composed by hand, cut to the water below the
    // edge and laid; false, drawing nothing, where it is drawn through the canvas.
    bool waterOnPixels(canvas::Canvas& canvas, std::span<const Sample> samples, std::span<const float> positions,
                       std::span<const std::int32_t> colours);

    bool clipFoam_ = false;
    frames_c::Built built_;
    frames_c::Bake shellBake_;
    frames_c::Bake stillBake_;
    frames_c::Bake rimBake_;
    SoftLine softLine_;
    canvas::Paint softPaint_;
    canvas::Paint fill_;
    canvas::Paint line_;
    canvas::Path water_;
    canvas::Path holes_;
    std::vector<QPointF> holePoints_;
    std::vector<QRectF> sheetPieces_;  // the foam sheet's triangles' bounds between two samples
    std::vector<QRectF> sheetDevice_;  // the same on device pixels
    canvas::PolygonCoverage holeCover_;
    QImage holeMask_;   // the holes' coverage, grown to the largest box seen
    QImage holeImage_;  // that coverage as white pixels, laid destination-out
    QImage bands_;      // the soft lines composed by hand, grown to the largest box seen; clear between draws
    QPoint bandsOrigin_;
    QSize bandsSize_;
    QRect bandsDirty_;
    std::vector<double> railX_;
    std::vector<double> railY_;
    std::vector<float> waterPositions_;
    std::vector<std::int32_t> waterColours_;
    std::vector<std::array<float, 4>> railColour_;  // premultiplied, in the pixel's byte order
    std::vector<double> columnYs_;
    std::vector<int> columnRows_;
    std::vector<std::array<float, 4>> columnColours_;
    std::vector<std::vector<Candidate>> holeRows_;
    std::vector<std::vector<Hole>> holeSets_;
    std::vector<double> holeNoise_;
    std::int64_t noiseWave_ = -1;
    int noiseRow_ = -1;
    std::vector<std::uint16_t> meshIndices_;
    canvas::Paint meshPaint_;
    double s_ = 1;
    double w_ = 0;
    double h_ = 0;
    bool dark_ = false;
    std::optional<canvas::Path> clearMask_;
    // The card's outline below its bottom 52s, the front pass's clip (the whole outline without it).
    std::optional<canvas::Path> lowerOutline_;
    int ornaments_ = 0;
    double shellsInset_ = 0;
    double shellPixel_ = 0;
    int indexBuilds_ = 0;
    int noiseComputations_ = 0;
};

}  // namespace zt::cosmetics
