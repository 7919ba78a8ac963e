#pragma once
// Bubble decorations whose built geometry or colours follow the bubble's colour as well as its size
// and corner radius (`Sized`).
//
// - SilverLiningBubble ("bubble.silverlining", still time 2.2): the bubble as a cloud. Big and small
//   puffs alternate along the outline, fewer and flatter along the bottom, drawn in the bubble's own
//   colour with a bright lining along the upper edges and a darker underside; each puff breathes so
//   the edge billows. Its one pass is the moving back pass. A translucent bubble keeps the cloud
//   outside its outline; an opaque one is covered too.
// - SnowcapBubble ("bubble.snowcap", still time 3.1): two lumpy layers of snow on the top edge
//   wrapping round both top corners with a soft shadow, an ice glaze on the bottom-right corner with
//   three icicles (still front); a drop forming, hanging and falling from the middle icicle every 9 s
//   and two or three sparkles on the snow (moving front).
// - RivetsBubble ("bubble.rivets", still time 1.0): a brass rim just inside the edge and four
//   riveted corner brackets (still front); two meshing gears in the top-right corner, the large one
//   turning once every 16 s (moving front).
// - ComicBubble ("bubble.comic", still time 3): halftone dots in the bottom-left corner (still back),
//   a wobbly ink outline heavier to the bottom right with a cream halo on dark bubbles (still front)
//   and a burst star popping out at the top-right corner once every 8 s (moving front).
// - SlimeBubble ("bubble.slime", still time 2): green goo over the top-right corner with up to two
//   drips and a long drip down the right side that stretches for 5.2 s and snaps back every 8.4 s;
//   everything is drawn in the moving front pass.
//
// UI thread only.

#include <QImage>
#include <QPointF>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

class SilverLiningBubble final : public BubbleArt {
public:
    struct Puff {
        QPointF position;
        QPointF normal;
        double radius;
        double outset;
        double speed;
        double phase;
        bool big;
    };
    struct Sample {
        QPointF point;
        QPointF normal;
        std::vector<int> near;
    };

    SilverLiningBubble();

    double stillTime() const override { return 2.2; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    const std::vector<Puff>& puffs() const { return puffs_; }
    const std::vector<Sample>& samples() const { return samples_; }
    // The cloud's outline points at t, one per sample (after a pass or `silhouette`).
    const std::vector<QPointF>& edgePoints() const { return edgePoints_; }
    void silhouette(double t);
    canvas::Color lining() const { return light_; }
    canvas::Color underside() const { return shadow_; }
    canvas::Color rimShade() const { return tintShade_; }
    const Sized& cache() const { return cache_; }
    // Rebuilds when the key changed (tests).
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void fill(canvas::Canvas& canvas, double dy);
    // The fills composed in software from the outline's coverage (opaque bubbles on a raster canvas
    // that is not turned); false when the vector fills must draw.
    bool paintComposed(canvas::Canvas& canvas, const BubbleShape& shape);

    Sized cache_;
    std::array<canvas::Color, 4> shades_{};
    std::array<double, 4> shadeStops_{};
    std::vector<QPointF> mapped_;
    QImage image_;
    // Whether `image_` holds the last frame composed at `keptPhase_` with this build's colours, the
    // outline it showed, and the blocks of columns per row that edges reached in it and now.
    bool kept_ = false;
    QTransform keptPhase_;
    std::vector<QPointF> keptEdges_;
    std::vector<quint32> blocks_;
    std::vector<quint32> lastBlocks_;
    std::vector<quint32> want_;
    canvas::Paint fillPaint_;
    canvas::Path outline_;
    std::vector<Puff> puffs_;
    std::vector<Sample> samples_;
    std::vector<QPointF> puffCentres_;
    std::vector<QPointF> edgePoints_;
    std::vector<double> puffRadii_;
    canvas::Path outside_;
    std::shared_ptr<const canvas::Shader> shading_;
    canvas::Color light_{0};
    canvas::Color shadow_{0};
    canvas::Color tintShade_{0};
    bool dark_ = false;
};

// The curve helpers of these decorations: Catmull-Rom curves as cubic segments, and a coloured band.
namespace sets {
// Appends a smooth curve through `points` to a path already standing on the first point; fewer than
// two points add nothing. The ends use their own point as the missing neighbour.
void smoothRun(canvas::Path& path, std::span<const QPointF> points);
// A new closed path smooth through all points and across the joint; empty for fewer than three.
canvas::Path smoothClosed(std::span<const QPointF> points);
// A triangle list over the band between two rows of points, one colour per point; empty (no
// vertices) for fewer than two points.
canvas::Vertices strip(std::span<const QPointF> tops, std::span<const QPointF> bottoms,
                       std::span<const canvas::Color> topColours,
                       std::span<const canvas::Color> bottomColours);
}  // namespace sets

class SnowcapBubble final : public BubbleArt {
public:
    struct Drop {
        QPointF position;
        double size;    // half-width; 0 when gone
        double aspect;  // height over width
    };

    SnowcapBubble();

    double stillTime() const override { return 3.1; }
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // Small lumps along the front layer's lower edge, about one every 9 px of a bubble w wide.
    static double bumps(double x, double w);
    // Icicle i hanging from `base`.
    static canvas::Path icicle(QPointF base, double width, double length, int i);
    // The water drop on the middle icicle at t (after a build).
    Drop drop(double t) const;

    const canvas::Path& backSnow() const { return backSnow_; }
    const canvas::Path& frontSnow() const { return frontSnow_; }
    const canvas::Path& glaze() const { return glaze_; }
    const std::vector<canvas::Path>& icicles() const { return icicles_; }
    const std::vector<QPointF>& tips() const { return tips_; }
    const std::vector<QPointF>& sparkles() const { return sparkles_; }
    const std::optional<canvas::Vertices>& shadow() const { return shadow_; }
    int dripFrom() const { return dripFrom_; }
    bool dark() const { return dark_; }
    const Sized& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);

    Sized cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Path backSnow_;
    canvas::Path frontSnow_;
    canvas::Path glaze_;
    std::vector<canvas::Path> icicles_;
    std::vector<std::shared_ptr<const canvas::Shader>> icicleShaders_;
    std::vector<QPointF> tips_;
    std::vector<QPointF> sparkles_;
    std::optional<canvas::Vertices> shadow_;
    std::shared_ptr<const canvas::Shader> backShader_;
    std::shared_ptr<const canvas::Shader> frontShader_;
    std::shared_ptr<const canvas::Shader> glazeShader_;
    int dripFrom_ = 0;
    bool dark_ = false;
};

class RivetsBubble final : public BubbleArt {
public:
    RivetsBubble();

    double stillTime() const override { return 1.0; }
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // A gear of straight-flanked teeth round its centre, with round holes (even-odd).
    static canvas::Path gear(int teeth, int holes, double pitchRadius);
    // The large gear's turn at t: once round every 16 s.
    static double turn(double t);
    // The small gear's turn when the large one has turned by `theta`, meshing at `meshAngle`.
    static double smallTurn(double theta, double meshAngle);

    const canvas::Path& plates() const { return plates_; }
    const std::vector<QPointF>& rivets() const { return rivets_; }
    QPointF gear1Centre() const { return gear1Centre_; }
    QPointF gear2Centre() const { return gear2Centre_; }
    double meshAngle() const { return meshAngle_; }
    bool dark() const { return dark_; }
    const Sized& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);
    void rivet(canvas::Canvas& canvas, QPointF centre, double size);
    void drawGear(canvas::Canvas& canvas, const canvas::Path& gear, QPointF centre, double angle,
                  double rivetSize, double rootRadius);
    // The gear's four fills composed per pixel (a fill of a gear's many spans costs the raster engine
    // a hand-off to its threads); false where the canvas cannot take them.
    bool gearOnPixels(canvas::Canvas& canvas, const canvas::Path& gear, QPointF centre);

    Sized cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Path plates_;
    canvas::Path plateLight_;
    canvas::Path plateShade_;
    canvas::RRect rim_;
    std::vector<QPointF> rivets_;
    QPointF gear1Centre_;
    QPointF gear2Centre_;
    double meshAngle_ = 0;
    bool dark_ = false;
    canvas::Matrix4 gearMatrix_{};
    PassPixels gearPixels_;
};

class ComicBubble final : public BubbleArt {
public:
    ComicBubble();

    double stillTime() const override { return 3; }
    void paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // How far the burst has popped out at t: 0 for all but the first 1.15 s of every 8 s.
    static double popAt(double t);

    const canvas::Path& ink() const { return ink_; }
    const canvas::Path& halo() const { return halo_; }
    const canvas::Path& dots() const { return dots_; }
    QPointF popCentre() const { return popCentre_; }
    double popScale() const { return popScale_; }
    bool dark() const { return dark_; }
    const Sized& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);

    Sized cache_;
    canvas::Paint fill_;
    canvas::Path ink_;
    canvas::Path halo_;
    canvas::Path dots_;
    canvas::Path burst_;
    canvas::Path burstCore_;
    QPointF popCentre_;
    double popScale_ = 6;
    bool dark_ = false;
};

class SlimeBubble final : public BubbleArt {
public:
    struct Drip {
        int root;      // the inner-edge sample it hangs from
        double reach;  // from the inner edge down to its bottom
        double neck;   // half-width of its neck
        double blob;   // size of its round end
    };
    struct LongDrip {
        double reach;
        double neck;
        double blob;
    };

    SlimeBubble();

    double stillTime() const override { return 2; }
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The long drip down the right side at t: stretching for 5.2 s, then snapping back.
    static LongDrip longDrip(double t);
    // The long drip's nine outline points below the band's end.
    static std::vector<QPointF> hang(QPointF endOuter, QPointF endInner, double reach, double neck,
                                     double blob);
    // Rebuilds the whole slime's outline for t (after a build).
    void outlineAt(double t);

    const std::vector<QPointF>& outer() const { return outer_; }
    const std::vector<QPointF>& inner() const { return inner_; }
    const std::vector<Drip>& drips() const { return drips_; }
    const std::vector<canvas::Path>& streaks() const { return streaks_; }
    const canvas::Path& outline() const { return outline_; }
    bool dark() const { return dark_; }
    const Sized& cache() const { return cache_; }
    void ensure(const BubbleShape& shape);

private:
    void build(const BubbleShape& shape);

    Sized cache_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    std::vector<QPointF> outer_;
    std::vector<QPointF> inner_;
    std::vector<Drip> drips_;
    std::vector<canvas::Path> streaks_;
    std::shared_ptr<const canvas::Shader> shader_;
    // The moving front composed per pixel on a raster canvas: the body's gradient table at the
    // theme's opacity, and outlines made per piece.
    PassPixels pixels_;
    std::array<quint32, CoverageStack::kRamp> bodyTable_{};
    canvas::Path piece_;
    QPointF startOuter_;
    QPointF startInner_;
    QPointF endOuter_;
    QPointF endInner_;
    QPointF startCap_;
    canvas::Path outline_;
    bool dark_ = false;
};

}  // namespace zt::cosmetics
