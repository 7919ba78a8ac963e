#pragma once
// The first bubble decorations of the registry (bubble_decorations.h): vines, aqua glass and lace.
// Each keeps its geometry per bubble size and corner radius (`SizedCache`) and picks its light or
// dark colours on every pass. Their layouts are readable for tests and the review tools.
//
// - VinesBubble ("bubble.vines", still time 2.1): a vine weaving in and out of the edge from the top
//   edge round the top-right corner and down the right side, a second one along the bottom on
//   bubbles wider than 120, leaves with tendrils, flowers and buds, a spray at the top-right corner.
//   Still back: the vine runs under the content and the curls; still front: the runs over it and the
//   buds; moving front: the swaying leaves and the flowers.
// - AquaBubble ("bubble.aqua", still time 0.8): water glass: a pool of light under the bubble, the
//   tint, a bottom glow, a top sheen and halo rings (still back); glints drifting along the bottom
//   and a light sweep every 8.2 s (moving back); the outline, a glossy rim, a corner highlight and a
//   glint (still front).
// - LaceBubble ("bubble.lace", still time 0.6): stitches inside the edge (still back); threads,
//   scallops with picots and beads (still front); two twinkles and a swaying bow at the bottom-right
//   corner (moving front).
//
// UI thread only.

#include <QPointF>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class VinesBubble final : public BubbleArt {
public:
    struct Leaf {
        QPointF at;    // the leaf's base
        double angle;  // the canvas turn of the leaf shape (its tip points along angle − π/2)
        double size;
        double phase;
        int shade;  // 0..2
    };
    struct Curl {
        // 19 points of a tendril leaving `origin` along `heading` and winding 0.9 of a turn to `turn`
        // (±1, clockwise for +1).
        Curl(QPointF origin, double heading, double turn);
        std::vector<QPointF> points;
    };
    struct Flower {
        QPointF centre;
        double size;
    };

    VinesBubble();

    double stillTime() const override { return 2.1; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    // The leaves and flowers composed straight into the canvas's image.
    void paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels) override;

    const std::vector<canvas::Path>& backStems() const { return backStems_; }
    const std::vector<canvas::Path>& frontStems() const { return frontStems_; }
    const std::vector<std::vector<QPointF>>& frontStemLines() const { return frontStemLines_; }
    const std::vector<Leaf>& leaves() const { return leaves_; }
    const std::vector<Curl>& curls() const { return curls_; }
    const std::vector<Flower>& flowers() const { return flowers_; }
    const std::vector<QPointF>& buds() const { return buds_; }
    const SizedCache& cache() const { return cache_; }

    // The unit leaf (stem end near the origin, tip at (0, −1.04)) and its veins.
    static const canvas::Path& leafShape();
    static const canvas::Path& veinShape();

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void vine(const Perimeter& p, int seed, double from, double to, double width, double tipWidth,
              bool reverse);
    void flower(canvas::Canvas& canvas, QPointF centre, double size, double turn);
    void paintLeaves(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage* onto);
    // Leaf i's turn at t (its sway about its base).
    double leafTurn(size_t i, double t) const;
    // The moving front composed in `pixels_` (`unit`: device pixels per bubble unit).
    void composeFront(double t, double unit);
    void composeFlower(QPointF centre, double size, double turn, double unit);

    SizedCache cache_;
    PassPixels pixels_;
    // The shapes the composed front fills: the leaf, its edge and veins where they are wider than a
    // hairline, the petal; and a disc's outline, made per disc in the bubble's units.
    FlatShape leafOutline_;
    FlatShape leafEdgeOutline_;
    FlatShape veinOutline_;
    FlatShape petalOutline_;
    canvas::Path disc_;
    canvas::Paint leafPaint_;
    canvas::Paint leafEdge_;
    canvas::Paint veinPaint_;
    canvas::Paint barkPaint_;
    canvas::Paint tendrilPaint_;
    std::vector<canvas::Path> backStems_;
    std::vector<canvas::Path> frontStems_;
    std::vector<std::vector<QPointF>> frontStemLines_;
    std::vector<Leaf> leaves_;
    std::vector<Curl> curls_;
    std::vector<Flower> flowers_;
    std::vector<QPointF> buds_;
};

class AquaBubble final : public BubbleArt {
public:
    AquaBubble();

    double stillTime() const override { return 0.8; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;

    // round(clamp(w / 34, 2, 6)) glints drift along the bottom.
    static int glintCount(double width);
    // A tapered sliver along the outline centred at s, reaching `before` back and `after` forward,
    // `inset` inside the edge, half-width `width` at its middle.
    static canvas::Path sliver(const Perimeter& perimeter, double s, double before, double after,
                               double inset, double width);

    const canvas::Path& highlight() const { return highlight_; }
    const canvas::Path& backGlint() const { return backGlint_; }
    double rx() const { return rx_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    // `composed`: into `pixels_`, else on the canvas.
    void sweep(canvas::Canvas& canvas, const BubbleShape& shape, double t, bool composed);
    std::shared_ptr<const canvas::Shader> rim(const BubbleShape& shape, bool dark) const;

    SizedCache cache_;
    PassPixels pixels_;
    canvas::Paint glassPaint_;
    canvas::Paint rimPaint_;
    canvas::Paint waterPaint_;
    canvas::RRect clip_;
    std::shared_ptr<const canvas::Shader> tint_;
    std::shared_ptr<const canvas::Shader> sheen_;
    double rx_ = 0;
    double ry_ = 5;
    canvas::Path highlight_;
    canvas::Path backGlint_;
    std::shared_ptr<const canvas::Shader> rimLight_;
    std::shared_ptr<const canvas::Shader> rimDark_;
};

class LaceBubble final : public BubbleArt {
public:
    LaceBubble();

    double stillTime() const override { return 0.6; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // max(5, round(length / 11)).
    static int scallopCount(double perimeterLength);
    // How bright twinkle i (0 or 1) is at t: sin²(πu) of its place u in its 1.7 s life.
    static double twinkleStrength(int i, double t);
    // The index into the twinkle spots of twinkle i at t, of `count` spots.
    static int twinkleSpot(int i, double t, int count);

    const canvas::Path& threads() const { return threads_; }
    const std::vector<QPointF>& beads() const { return beads_; }
    const std::vector<QPointF>& picots() const { return picots_; }
    const std::vector<QPointF>& stitches() const { return stitches_; }
    const std::vector<QPointF>& glints() const { return glints_; }
    QPointF bowAt() const { return bowAt_; }
    double bowTurn() const { return bowTurn_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void bow(canvas::Canvas& canvas, double t);

    SizedCache cache_;
    canvas::Paint fillPaint_;
    canvas::Paint threadPaint_;
    canvas::Paint dotPaint_;
    canvas::Path threads_;
    std::vector<QPointF> beads_;
    std::vector<QPointF> picots_;
    std::vector<QPointF> stitches_;
    std::vector<QPointF> glints_;
    QPointF bowAt_;
    double bowTurn_ = 0;
};

}  // namespace zt::cosmetics

namespace zt::cosmetics {

// "bubble.frost" (still time 1.6): rime and fern-like ice crystals grown from the top-left and
// bottom-right corners, stopping short of the text box and the outline (still back); an icy double
// line round the outline (still front); a turning snowflake outside the top-right corner and
// sparkles on fern tips (moving front). The geometry follows size and radius only.
class FrostBubble final : public BubbleArt {
public:
    struct Rime {
        QPointF from;
        QPointF to;
        double strength;
    };

    FrostBubble();

    double stillTime() const override { return 1.6; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // clamp(min(w, h) / 46, 0.62, 1).
    static double fernScale(QSizeF size);
    // v turned by a.
    static QPointF rotate(QPointF v, double a);
    // How far a fern may grow from `base` along `direction` (a multiple of 0.5): it stops on
    // entering `box` shrunk by 0.5 or within 0.6 of the outline.
    static double fit(QPointF base, QPointF direction, const QRectF& box, const BubbleShape& shape,
                      double length);

    const canvas::Path& spines() const { return spines_; }
    const canvas::Path& barbs() const { return barbs_; }
    const canvas::Path& crystals() const { return crystals_; }
    const std::vector<Rime>& rime() const { return rime_; }
    const std::vector<QPointF>& glintSpots() const { return glintSpots_; }
    QPointF flakeAt() const { return flakeAt_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void corner(const BubbleShape& shape, const Perimeter& p, double s0, int seed, const QRectF& box,
                double scale);
    void frond(QPointF base, QPointF direction, int index, int seed, double length);

    SizedCache cache_;
    canvas::Paint glintPaint_;
    canvas::Paint linePaint_;
    canvas::Path spines_;
    canvas::Path barbs_;
    canvas::Path crystals_;
    std::vector<Rime> rime_;
    std::vector<QPointF> glintSpots_;
    QPointF flakeAt_;
};

// "bubble.whiskers" (still time 2.6): the bubble as a cat's head: two ears on the top edge in the
// bubble's colour with a pink inner ear, one flicking every 6.4 s in turn (moving back), and three
// swaying whiskers on each side, one side twitching every 5.2 s (moving front).
class WhiskersBubble final : public BubbleArt {
public:
    struct Flick {
        int ear;  // 0 left, 1 right
        double amount;
    };

    WhiskersBubble();

    // An ear's turn and stretch along its length at a time.
    struct EarPose {
        double turn;
        double stretch;
        bool operator==(const EarPose&) const = default;
    };

    double stillTime() const override { return 2.6; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    bool sameBack(double a, double b) const override;

    // Ear 0 (left) or 1 (right) at t.
    static EarPose earPose(int ear, double t);
    // The height of the middle whisker: max(h / 2, h − clamp(0.45 r + 8, 10, 15)).
    static double whiskerY(const BubbleShape& shape);
    static Flick flick(double t);
    // The sideways bend at the tip of whisker j (0..2) of side 0 (left) or 1 (right).
    static double bend(int side, int j, double t);

    const std::vector<QPointF>& ears() const { return ears_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void placeEar(canvas::Canvas& canvas, int ear, const EarPose& pose) const;

    SizedCache cache_;
    canvas::Paint fill_;
    canvas::Paint shadow_;
    canvas::Paint stroke_;
    canvas::Paint innerFill_;
    std::vector<QPointF> ears_;
    canvas::Path outside_;
    canvas::Path whisker_;
};

// "bubble.spiderweb" (still time 2.4): a cobweb across the top-right corner and a smaller one
// across the bottom-left on wide bubbles (still back), dew drops that twinkle (moving back) and a
// spider on a thread beside the right edge that climbs every 11.25 s (moving front).
class SpiderwebBubble final : public BubbleArt {
public:
    SpiderwebBubble();

    double stillTime() const override { return 2.4; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The outline from the sample nearest `from` to the one nearest `to` the short way round, about a
    // point per pixel, 0.5 inside the edge.
    static std::vector<QPointF> along(const Perimeter& perimeter, QPointF from, QPointF to);
    // How strongly dew drop i twinkles at t.
    static double twinkle(int i, double t);
    // The y of the spider's centre at t.
    double drop(double t) const;

    const canvas::Path& spokes() const { return spokes_; }
    const canvas::Path& spiral() const { return spiral_; }
    const canvas::Path& frame() const { return frame_; }
    const std::vector<QPointF>& dew() const { return dew_; }
    const std::vector<QPointF>& spokeEnds() const { return spokeEnds_; }
    int webs() const { return webs_; }
    int spokeCount() const { return spokeCount_; }
    QPointF threadAnchor() const { return threadAnchor_; }
    double hangY() const { return hangY_; }
    const SizedCache& cache() const { return cache_; }

private:
    void ensure(const BubbleShape& shape);
    void build(const BubbleShape& shape);
    void spin(const std::vector<QPointF>& edge, QPointF hub, int spokes, std::span<const double> rings,
              const std::function<bool(int, int)>& dropAt, int seed);
    void spider(canvas::Canvas& canvas, QPointF centre, bool climbing, bool dark, double t);

    SizedCache cache_;
    canvas::Paint silkStroke_;
    canvas::Paint fill_;
    canvas::Paint legStroke_;
    canvas::Path spokes_;
    canvas::Path spiral_;
    canvas::Path frame_;
    std::vector<QPointF> dew_;
    std::vector<QPointF> spokeEnds_;
    canvas::Path legs_;
    canvas::Path thread_;
    QPointF hub_;
    QPointF threadAnchor_;
    double hangY_ = 0;
    int webs_ = 0;
    int spokeCount_ = 0;
};

}  // namespace zt::cosmetics

namespace zt::cosmetics {

class CardShape;

// "bubble.gilded" (still time 1.5): an engraved gold frame: a soft halo, a double frame line, a shell
// with a pearl and two scrolled tendrils in every corner, gold beads between the lines and, on
// bubbles at least 120 wide, a rosette with a ruby in the middle of the bottom edge (still front);
// a golden glow just inside the edge (still back); a glint that runs round the frame during the
// first 3.575 s of every 8.2 s and the ruby's twinkle (moving front).
class GildedBubble final : public BubbleArt {
public:
    struct Piece {
        canvas::Path path;
        QRectF bounds;
    };
    struct Glint {
        QPointF at;
        double strength;
    };

    GildedBubble();

    double stillTime() const override { return 1.5; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The shape's rectangle deflated by d, its corner radius max(0, r − d); the card frames of
    // card_frames_a inset their cards the same way.
    static canvas::RRect inset(const BubbleShape& shape, double d);
    static canvas::RRect inset(const CardShape& shape, double d);
    // The mirror across y = x (swaps x and y), shared with the gilded card frame.
    static const canvas::Matrix4& diagonal();
    // One shell of five lobes round `centre` of size `size`; its rib lines go to `ribs`.
    static canvas::Path shell(QPointF centre, canvas::Path& ribs, double size);
    // A tendril along x from `start` curling up at `end`.
    static canvas::Path scroll(double start, double end);
    static std::vector<QPointF> spiral(QPointF centre, double startAngle, double sweep, double endRadius);
    // Eight leaves and a disc round the origin.
    static canvas::Path rosette();
    // Where the glint stands at t and how strongly, none outside its sweep.
    std::optional<Glint> glint(double t) const;

    // The corner geometry of the last build: shell centre offset e, shell size, reaches and the
    // tendril spans left in.
    double shellOffset() const { return e_; }
    double shellSize() const { return z_; }
    bool horizontalTendrils() const { return hTendril_; }
    bool verticalTendrils() const { return vTendril_; }
    bool wide() const { return wide_; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    const std::vector<QPointF>& pearls() const { return pearlAt_; }
    QPointF rubyAt() const { return rubyAt_; }
    const SizedCache& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void ruby(canvas::Canvas& canvas);

    SizedCache cache_;
    canvas::Paint fillPaint_;
    canvas::Paint linePaint_;
    canvas::Path ornaments_;
    canvas::Path lights_;
    canvas::Path shadows_;
    canvas::Path ribs_;
    std::vector<Piece> pieces_;
    canvas::Path pearls_;
    std::vector<QPointF> pearlAt_;
    canvas::RRect outer_;
    canvas::RRect inner_;
    std::optional<Perimeter> round_;
    QPointF rubyAt_;
    bool wide_ = false;
    double e_ = 0;
    double z_ = 0;
    bool hTendril_ = false;
    bool vTendril_ = false;
};

}  // namespace zt::cosmetics
