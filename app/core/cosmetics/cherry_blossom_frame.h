#pragma once
// The cherry-blossom card frame ("card.sakura", still time 3.1): two flowering branches grow from the
// top-left and bottom-right corners along both edges, weaving across the card's outline (the pieces
// that swing outward lie behind the card, the others over it with a highlight and bark marks). Twigs
// carry blossoms and buds, clusters sit in the two corners, a pink line traces the rim, and up to six
// petals tumble down the side edges toward the bottom corners.
//
// The layout (branches, twigs, clusters, petal sources) is rebuilt whenever the size, radius, surface
// colour or keep-clear rects change, and its still art is baked into two one-image layers; a paint
// draws two glows and an image behind the card, an image and the petals over it. Branches, twigs and
// clusters keep away from the keep-clear ellipses; the front pass is clipped round them. On a raster
// canvas the back pass and the front image are laid from pixels kept per device place
// (`PlacedStill`, the front one cut by the clip once), and the clip is set only while a petal comes
// near a kept area. UI thread only.

#include <QPointF>
#include <array>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_b.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

class CherryBlossomFrame final : public frames_b::CardCache {
public:
    struct Blossom {
        QPointF offset;  // in units of s
        double size;     // in units of s
        double turn;
        double tilt;
        double axis;
    };
    struct Cluster {
        QPointF centre;
        std::vector<Blossom> blossoms;
        std::optional<QPointF> bud;  // offset in units of s
    };
    struct Twig {
        std::vector<QPointF> points;
        double startWidth;
        double endWidth;
    };
    struct PetalSource {
        double at;  // arc position
        int dir;    // −1 down the left edge, +1 down the right edge
    };
    struct Petal {
        QPointF at;
        double size = 0;  // 0: not visible
        double spin = 0;
    };
    // The four arms' reaches: top-left forward and back, bottom-right forward and back.
    using Reaches = std::array<double, 4>;

    CherryBlossomFrame();

    double stillTime() const override { return 3.1; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // How far an arm from `start` in direction `dir` may grow, at most `maxLength`: up to 2s short of
    // the first probe (6s inside the rim, every 2s) that meets a keep-clear ellipse grown by 22s.
    static double armReach(const CardShape& shape, const frames_b::Rim& rim, int dir, double start,
                           double maxLength);
    // The branch's half-width at arc position `at` of a branch from corner position a with arms f
    // (forward) and k (back): 1.6s at the corner, 0.3s at the tips; 0.3s on the corner point of an arm
    // of reach 0.
    static double halfWidth(double at, double a, double f, double k, double s);
    // Petal slot i at t (size 0 when not visible).
    Petal petalAt(const CardShape& shape, int i, double t) const;
    // Draws petal slot i; false when it is not visible or seen edge-on.
    bool paintPetal(canvas::Canvas& canvas, const CardShape& shape, int i, double t);
    // The tumble's facing (R00 R11 − R01 R10) of slot i turned by `spin`.
    static double facing(int i, double spin);

    // The layout of the last build.
    const Reaches& reaches() const { return reaches_; }
    const std::vector<Cluster>& clusters() const { return clusters_; }
    const std::vector<Twig>& twigs() const { return twigs_; }
    const std::vector<PetalSource>& petalSources() const { return petalSources_; }
    int backRuns() const { return int(backRuns_.size()); }
    int frontRuns() const { return int(frontRuns_.size()); }

private:
    struct FrontRun {
        canvas::Path path;
        std::vector<QPointF> points;
        std::vector<double> widths;
    };
    struct TipBud {
        QPointF at;
        double angle;
    };

    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    void vine(const CardShape& shape, const frames_b::Rim& rim, double a, double f, double k, int seed);
    void paintBackWood(canvas::Canvas& canvas) const;
    void paintFrontWood(canvas::Canvas& canvas, const CardShape& shape);
    void paintFlowers(canvas::Canvas& canvas);
    void wood(canvas::Canvas& canvas, const FrontRun& run) const;
    void cluster(canvas::Canvas& canvas, const Cluster& c);
    void blossom(canvas::Canvas& canvas, QPointF centre, double tilt, double axis, double radius,
                 double turn);
    void bud(canvas::Canvas& canvas, QPointF at, double angle, double size);

    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Matrix4 petalMatrix_{};
    canvas::Paint imagePaint_;
    std::optional<frames_b::Baked> backLayer_;
    std::optional<frames_b::Baked> frontLayer_;
    PlacedStill backPixels_;
    PlacedStill frontPixels_;
    canvas::Path clip_;
    std::vector<PetalSource> petalSources_;
    std::optional<frames_b::Rim> track_;
    double leftFoot_ = 0;
    double rightFoot_ = 0;

    double s_ = 1;
    bool dark_ = false;
    Reaches reaches_{};
    std::vector<canvas::Path> backRuns_;
    std::vector<FrontRun> frontRuns_;
    std::vector<Twig> twigs_;
    std::vector<Cluster> clusters_;
    std::vector<TipBud> tipBuds_;
    QPointF c1_;
    QPointF c2_;
};

}  // namespace zt::cosmetics
