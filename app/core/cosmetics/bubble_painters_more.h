#pragma once
// More single-file bubble decorations of the registry (bubble_decorations.h). Each keeps its
// geometry per bubble size and corner radius (`SizedCache`, the neon none at all) and picks its light
// or dark colours on every pass. Layouts are readable for tests and the review tools.
//
// - NeonBubble ("bubble.neon", still time 0.4, layered): a glowing tube round the outline whose
//   colours run round it, humming and now and then flickering, and a neon heart beside the upper
//   right edge (moving front); a pink glow just inside the edge (still back).
// - StarlitBubble ("bubble.starlit", still time 0.9, layered): a violet halo, a violet-to-cyan rim
//   and a small constellation at the top-right corner (still front); twinkling stars along the
//   outline and a shooting star along the bottom every 8.5 s (moving front).
// - SakuraBubble ("bubble.sakura", still time 2.4): a cherry branch round the top-right corner, and
//   on bubbles at least 120 × 34 a second one round the bottom-left, weaving in and out of the edge
//   with twigs, blossom clusters and buds: a pink glow and the pieces outside the bubble (still
//   back), the pieces over it and the flowers (still front), three petals tumbling down the right
//   side (moving front).
// - EmberBubble ("bubble.ember", still time 1.7, layered): the bottom edge smoulders: a scorch and
//   soot band inside it (still back), a fire ribbon with a hot core along it (still front), glow
//   pools below, flaring embers and rising sparks (moving front).
// - PixelBubble ("bubble.pixel", still time 0.3): a retro text box: square corners (still back), a
//   hard-edged two-pixel frame with a drop shadow (still front) and a blinking, bobbing arrow at the
//   bottom right (moving front).
// - CircuitBubble ("bubble.circuit", still time 0.7, layered): a teal outline, up to three printed
//   traces ending in pads and a chip beyond the bottom-right corner (still front); pulses along the
//   traces, a blinking status light and a packet running back along the second trace (moving front).
// - RunesBubble ("bubble.runes", still time 1.0, layered): a violet band between two rails (still
//   front) carrying runic glyphs that drift clockwise under a wave of light (moving front).
// - StainedGlassBubble ("bubble.stainedglass", still time 2.0): panes, amber squares and ruby corner
//   pieces round the rim with their light spilling inward (still back), the lead cames and solder
//   (still front) and a highlight sweeping round every 7.5 s (moving front).
// - LoveLetterBubble ("bubble.letter", still time 0.9): a stitched border with little hearts (still
//   back), a wax seal on the bottom-right corner beating twice every 3.5 s and two hearts floating up
//   from it (moving front).
//
// UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/streak.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

class GlowRamp;

class NeonBubble final : public BubbleArt {
public:
    NeonBubble();

    double stillTime() const override { return 0.4; }
    bool layered() const override { return true; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The tube's brightness: a hum near 0.92..1, in about one seventh-of-a-second slot in twenty a
    // dim flicker of 0.35..0.65.
    static double power(int seed, double t);
    // Where the heart hangs: min(0.32 h, 13) down, 5.6 right of the edge there.
    static QPointF heartAt(const BubbleShape& shape);
    // The tube and the heart composed from their coverages (raster canvases), for tests.
    const CoverageStack& stack() const { return stack_; }

private:
    bool paintComposed(canvas::Canvas& canvas, const BubbleShape& shape, double t);
    void paintCoreAndHeart(canvas::Canvas& canvas, const BubbleShape& shape, double t);

    canvas::Paint tube_;
    CoverageStack stack_;
    std::array<std::array<quint32, CoverageStack::kRamp>, 3> glows_{};
};

class StarlitBubble final : public BubbleArt {
public:
    struct Star {
        QPointF position;
        double size;     // 1.3..3
        double period;   // 1.6..3.4 s
        double phase;    // 0..1
        double rampPos;  // 0..1
    };

    StarlitBubble();

    double stillTime() const override { return 0.9; }
    bool layered() const override { return true; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // round(clamp(length / 18, 6, 24)).
    static int starCount(double perimeterLength);
    // How far into its 0.9 s flight the shooting star is at t (t mod 8.5), none while none flies.
    static std::optional<double> flight(double t);

    const std::vector<Star>& stars() const { return stars_; }
    const std::vector<QPointF>& constellation() const { return constellation_; }
    const std::array<QPointF, 10>& trail() const { return trail_; }
    const SizedCache& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void shootingStar(canvas::Canvas& canvas, const BubbleShape& shape, const GlowRamp& ramp,
                      canvas::BlendMode mode, double t);

    SizedCache cache_;
    PassPixels pixels_;
    canvas::Paint glowPaint_;
    canvas::Paint sparklePaint_;
    canvas::Paint linePaint_;
    Streak streak_;
    std::array<QPointF, 10> trail_{};
    std::vector<Star> stars_;
    std::vector<QPointF> constellation_;
};

class PixelBubble final : public BubbleArt {
public:
    struct Arrow {
        bool shown;
        double drop;  // 0 or 2 px
    };

    PixelBubble();

    double stillTime() const override { return 0.3; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // Off for 28 % of every 1/1.1 s, dropped by 2 px in the second half of every 1/1.4 s.
    static Arrow arrow(double t);

    const canvas::Path& corners() const { return corners_; }
    const SizedCache& cache() const { return cache_; }

private:
    void box(canvas::Canvas& canvas, canvas::Color colour, double left, double top, double right,
             double bottom);

    SizedCache cache_;
    canvas::Paint fill_;
    canvas::Path corners_;
};

class CircuitBubble final : public BubbleArt {
public:
    // A polyline with lookup by the fraction of its length.
    struct Trace {
        explicit Trace(std::vector<QPointF> points);
        // f clamped to 0..1; a single point gives that point.
        QPointF at(double f) const;

        std::vector<QPointF> points;
        canvas::Path path;
        std::vector<double> distances;
        double length = 0;
    };

    CircuitBubble();

    double stillTime() const override { return 0.7; }
    bool layered() const override { return true; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    const std::vector<Trace>& traces() const { return traces_; }
    QRectF chip() const { return chip_; }
    const SizedCache& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    // The outline of a spark's round-capped stroke from tail to head (kept until the next call).
    std::span<const QPointF> sparkOutline(QPointF tail, QPointF head);

    SizedCache cache_;
    PassPixels pixels_;
    std::vector<QPointF> spark_;
    canvas::Paint light_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    std::vector<Trace> traces_;
    QRectF chip_;
};

class RunesBubble final : public BubbleArt {
public:
    RunesBubble();

    double stillTime() const override { return 1.0; }
    bool layered() const override { return true; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    // The glyphs composed straight onto the clear layer.
    void paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels) override;

    // max(4, floor(length / 12.5)).
    static int glyphCount(double perimeterLength);
    // The glyph that slot i of n shows at t on an outline of that length.
    static int glyphAt(int slot, double t, double perimeterLength);
    // The 14 glyphs, each a path of separate strokes.
    static const std::vector<canvas::Path>& runes();
    // Each glyph's glow and ink strokes as outlines to fill.
    static const std::vector<std::array<canvas::Path, 2>>& strokedRunes();
    // The same outlines as polygons, for glyphs of `glyphScale` device pixels a unit.
    static const std::vector<std::array<std::vector<std::vector<QPointF>>, 2>>& runePolygons(
        double glyphScale);

    const canvas::Path& rails() const { return rails_; }
    const canvas::Path& ring() const { return ring_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void paintGlyphs(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage* onto);

    SizedCache cache_;
    PassPixels pixels_;
    std::vector<char> strokedLater_;  // per glyph slot: its ink is stroked over the composed pass
    canvas::Paint stroke_;
    canvas::Paint glyphFill_;
    std::optional<Perimeter> band_;
    canvas::Path rails_;
    canvas::Path ring_;
};

class StainedGlassBubble final : public BubbleArt {
public:
    enum class Kind { Pane = 0, Square = 1, Ruby = 2 };
    struct Breakpoint {
        double at;
        Kind kind;
    };
    struct Strip {
        std::vector<QPointF> inner;
        std::vector<QPointF> ends;
        canvas::Color colour;
    };

    StainedGlassBubble();

    double stillTime() const override { return 2.0; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The band's depth: min(min(w, h) / 5.5, 5.4).
    static double depth(QSizeF size);
    // The pieces of one straight edge and of one corner arc, as the layout lays them.
    static std::vector<Breakpoint> straight(double start, double length, double square);
    static std::vector<Breakpoint> corner(double start, double quarter, double square);
    // Where the sweep stands at t on an outline of that length.
    static double sweepAt(double t, double length);

    const std::vector<Breakpoint>& breakpoints() const { return breakpoints_; }
    const std::vector<canvas::Path>& panes() const { return panes_; }
    const std::vector<canvas::Color>& colours() const { return colours_; }
    const std::vector<Kind>& kinds() const { return kinds_; }
    const std::vector<double>& mids() const { return mids_; }
    const std::vector<QPointF>& joints() const { return joints_; }
    const std::vector<Strip>& strips() const { return strips_; }
    // The spill mesh of the light (0) or dark (1) variant, when made.
    const std::optional<canvas::Vertices>& spill(int slot) const { return spill_[size_t(slot)]; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    canvas::Vertices spillMesh(double strength) const;

    SizedCache cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Path band_;
    canvas::Path rails_;
    double length_ = 0;
    std::vector<Breakpoint> breakpoints_;
    std::vector<canvas::Path> panes_;
    canvas::Path outline_;
    std::vector<canvas::Color> colours_;
    std::vector<Kind> kinds_;
    std::vector<std::shared_ptr<const canvas::Shader>> shaders_;
    std::vector<double> mids_;
    canvas::Path leads_;
    std::vector<QPointF> joints_;
    std::vector<Strip> strips_;
    std::array<std::optional<canvas::Vertices>, 2> spill_;
};

class LoveLetterBubble final : public BubbleArt {
public:
    LoveLetterBubble();

    double stillTime() const override { return 0.9; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The seal's heartbeat: a strong beat 0.224 s and a weaker one 0.56 s into every 3.5 s.
    static double beat(double t);
    // How many hearts sit in the stitching of a contour that long: max(2, round(length / 54)).
    static int heartCount(double contourLength);

    const canvas::Path& dashes() const { return dashes_; }
    const std::vector<QPointF>& hearts() const { return hearts_; }
    // Arc lengths along the stitching contour: of every heart, of every kept dash's middle.
    const std::vector<double>& heartArcs() const { return heartArcs_; }
    const std::vector<double>& dashMiddles() const { return dashMiddles_; }
    double contourLength() const { return contourLength_; }
    QPointF sealCentre() const { return sealCentre_; }
    double rise() const { return rise_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void seal(canvas::Canvas& canvas, double radius, double t);

    SizedCache cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint waxFill_;
    canvas::Path dashes_;
    std::vector<QPointF> hearts_;
    std::vector<double> heartArcs_;
    std::vector<double> dashMiddles_;
    double contourLength_ = 0;
    QPointF sealCentre_;
    double rise_ = 0;
};

class SakuraBubble final : public BubbleArt {
public:
    struct Blossom {
        QPointF offset;  // from the cluster's anchor
        double size;     // petal length
        double spin;
        double tilt;
        double axis;
    };
    struct Cluster {
        QPointF anchor;
        std::vector<Blossom> blossoms;
        std::optional<QPointF> bud;  // from the anchor
        // Moved just enough that every blossom keeps within the bubble grown by 11 left and right,
        // 6.4 above and 13 below (the bottom and right bounds win).
        static Cluster fit(const BubbleShape& shape, QPointF anchor, std::vector<Blossom> blossoms,
                           std::optional<QPointF> bud);
    };
    struct Run {
        canvas::Path path;
        std::vector<QPointF> points;
        std::vector<double> halfWidths;
    };
    struct Bud {
        QPointF position;
        double angle;
        double scale;
    };
    struct Petal {
        QPointF position;
        double size;  // 0: not showing
        double spin;
    };
    // A petal's turn in three dimensions: the 2-D part and the z entry.
    struct Tumble {
        double r00, r01, r10, r11, r22;
        double facing() const { return r00 * r11 - r01 * r10; }
    };

    SakuraBubble();

    double stillTime() const override { return 2.4; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // clamp(h, 20, 30).
    static double glowRadius(const BubbleShape& shape);
    // Falling petal i (0..2) at t, after a build for the shape.
    Petal petalAt(const BubbleShape& shape, int i, double t) const;
    // Petal slot i turned by `spin` about its own fixed axis.
    static Tumble tumble(int i, double spin);

    const std::vector<canvas::Path>& backRuns() const { return backRuns_; }
    const std::vector<Run>& frontRuns() const { return frontRuns_; }
    const std::vector<canvas::Path>& twigs() const { return twigs_; }
    const std::vector<Cluster>& clusters() const { return clusters_; }
    const std::vector<Bud>& endBuds() const { return endBuds_; }
    QPointF glowCentre() const { return glowCentre_; }
    QPointF petalOrigin() const { return petalOrigin_; }
    const SizedCache& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void branch(const BubbleShape& shape, const Perimeter& perimeter, int seed, double centre, double before,
                double after, double width);
    void cluster(canvas::Canvas& canvas, const Cluster& cluster, bool dark);
    void blossom(canvas::Canvas& canvas, QPointF centre, double size, double tilt, double axis, double spin,
                 bool dark);
    void bud(canvas::Canvas& canvas, QPointF position, double angle, double scale);

    SizedCache cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint roundStroke_;
    canvas::Matrix4 petalMatrix_{};
    std::vector<canvas::Path> backRuns_;
    std::vector<Run> frontRuns_;
    std::vector<canvas::Path> twigs_;
    std::vector<Cluster> clusters_;
    std::vector<Bud> endBuds_;
    canvas::Path outline_;
    QPointF glowCentre_;
    QPointF petalOrigin_;
};

class EmberBubble final : public BubbleArt {
public:
    struct Ember {
        QPointF point;
        double heat;
    };

    EmberBubble();

    double stillTime() const override { return 1.7; }
    bool layered() const override { return true; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // Bands between three equally long rows, each quad fading from its first row's colour to the
    // next row's.
    static canvas::Vertices mesh(const std::vector<QPointF>& a, const std::vector<QPointF>& b,
                                 const std::vector<QPointF>& c, canvas::Color ca, canvas::Color cb,
                                 canvas::Color cc);

    const std::vector<QPointF>& edge() const { return edge_; }
    const std::vector<QPointF>& glowTop() const { return glowTop_; }
    const std::vector<QPointF>& charTop() const { return charTop_; }
    const std::vector<Ember>& embers() const { return embers_; }
    const canvas::Path& fire() const { return fire_; }
    const canvas::Path& core() const { return core_; }
    // The still back pass's meshes of the light (0) or dark (1) variant, when made.
    const std::optional<canvas::Vertices>& glowMesh(int slot) const { return glowMeshes_[size_t(slot)]; }
    const std::optional<canvas::Vertices>& charMesh(int slot) const { return charMeshes_[size_t(slot)]; }
    const SizedCache& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    // The outline of a spark's round-capped stroke from tail to head (kept until the next call).
    std::span<const QPointF> sparkOutline(QPointF tail, QPointF head);

    SizedCache cache_;
    PassPixels pixels_;
    std::vector<QPointF> spark_;
    canvas::Paint light_;
    canvas::Paint fill_;
    canvas::Paint sparkStroke_;
    std::vector<QPointF> edge_;
    std::vector<QPointF> glowMid_;
    std::vector<QPointF> glowTop_;
    std::vector<QPointF> charMid_;
    std::vector<QPointF> charTop_;
    std::vector<Ember> embers_;
    canvas::Path fire_;
    canvas::Path core_;
    std::array<std::optional<canvas::Vertices>, 2> glowMeshes_;
    std::array<std::optional<canvas::Vertices>, 2> charMeshes_;
};

}  // namespace zt::cosmetics
