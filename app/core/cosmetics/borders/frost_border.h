#pragma once
// The frost border ("border.frost"): an icy ring under a turning sweep of pale blues with rims and a
// fixed highlight, five clusters of faceted ice crystals standing outward from the ring behind the
// avatar, frost ferns running along the outside of the ring between the clusters (from radius 30), a
// glint that circles once every 3.2 s and lights the crystals as it passes, seven twinkling
// sparkles and a turning snowflake at the upper right.
//
// Crystals, clusters and ferns are built once per radius. A cluster the glint is not lighting is one
// still picture ("frost-cluster:" + cluster + ":" + radius + ":" + turn) and the snowflake another
// ("frost-flake:" + radius); both are shared by every frost border at that radius. Each border holds
// the stills it last drew with the turn they were made for, so a frame builds no keys or closures;
// each still is laid once more into the device's pixels (`PixelLayer`), as are the back glow, the
// ferns and the rims with the fixed highlight, so a frame draws them as images one to one; the turning
// ice is coloured pixel by pixel over its coverage (`ringpx::SweptRing`). With
// headwear the clusters and the snowflake turn aside by their keep-clear turns. One object is drawn
// by one thread at a time.

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/sparkle_batch.h"

namespace zt::cosmetics {

class StillArt;

class FrostBorder final : public Border {
public:
    // A crystal: its angle on the ring, its tilt off the radial direction (radians), its length and
    // width (ring widths).
    struct Crystal {
        double angle = 0;
        double tilt = 0;
        double length = 0;
        double width = 0;
    };
    static constexpr std::array<double, 5> kAnchors = {-2.3, -1.05, 0.35, 1.75, 2.85};

    FrostBorder();

    double stillTime() const override { return 0.55; }

    // Crystal `index` (0 the main one) of cluster `cluster`, from its hashes.
    static Crystal crystalOf(int cluster, int index);
    // The glint's angle at t: a lap every 3.2 s from the top.
    static double sweep(double t) { return 2 * M_PI * t / 3.2 - M_PI / 2; }
    // The turn that moves the cluster nearest `anchor` clear of the head room; 0 without one.
    double clusterTurn(double anchor) const;
    // How strongly the glint at `sweep` lights the cluster (turned by `turn`): the largest
    // exp(−d² / 0.08) over its crystals.
    double clusterLight(int cluster, double sweep, double turn) const;
    QString clusterKey(int cluster, double turn) const;

    bool small() const { return small_; }
    // Sorted by length, shortest first.
    const std::vector<Crystal>& crystals() const { return crystals_; }
    const std::array<std::vector<Crystal>, 5>& clusters() const { return clusters_; }
    const canvas::Path& fern() const { return fern_; }
    double clusterHalf() const { return clusterHalf_; }
    QString flakeKey() const;

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void crystal(canvas::Canvas& canvas, QPointF origin, const Crystal& c, std::optional<double> sweep,
                 double turn);
    void snowflake(canvas::Canvas& canvas, double size);
    void ferns(canvas::Canvas& canvas);
    void rims(canvas::Canvas& canvas, QPointF centre);

    // A cluster's still as drawn last, and the turn it was made for.
    struct HeldStill {
        std::shared_ptr<const StillArt> art;
        double turn = 0;
        PixelLayer layer;                    // the still on the device's pixels
        const StillArt* layerFor = nullptr;  // the still `layer` was painted from
    };

    bool small_ = false;
    double glowSigma_ = 0;
    double glintSoftness_ = 0;
    double clusterHalf_ = 0;
    std::vector<Crystal> crystals_;
    std::array<std::vector<Crystal>, 5> clusters_;
    canvas::Path fern_;
    canvas::Paint glowPaint_;
    canvas::Paint icePaint_;
    canvas::Paint rimPaint_;
    canvas::Paint shinePaint_;
    canvas::Paint facePaint_;
    canvas::Paint edgePaint_;
    canvas::Paint fernPaint_;
    canvas::Paint fernShadowPaint_;
    canvas::Paint glintPaint_;
    canvas::Paint flakePaint_;
    canvas::Paint flakeShadowPaint_;
    SparkleBatch sparkles_;
    std::array<HeldStill, 5> clusterStills_;
    std::shared_ptr<const StillArt> flake_;
    PixelLayer glowLayer_;
    PixelLayer fernLayer_;
    PixelLayer rimLayer_;
    ringpx::SweptRing ice_;  // the turning ice
};

}  // namespace zt::cosmetics
