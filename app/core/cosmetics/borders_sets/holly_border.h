#pragma once
// The holly border ("border.holly"): a dense evergreen wreath of needled sprigs round the avatar,
// two or three holly clusters (spiky leaves with red berries) on it that move out of the way of
// headwear, warm glints twinkling on the ring and, now and then, a snowflake falling beside the
// avatar. Nothing behind the avatar.
//
// The wreath and each cluster are still pictures ("holly-wreath:" + r, "holly-cluster:" + r + ":" +
// scale + ":" + angle) drawn by `HollyPainter` once per radius and shared by every holly border at
// that radius; only the glints and the snowflake are drawn live. Small (fewer rows, clusters and
// glints) below radius 30. UI thread only.

#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

class StillArt;

// Draws the holly border's still parts round the origin of the canvas it is given.
class HollyPainter {
public:
    HollyPainter(const RingMetrics& m, bool small) : m_(m), small_(small) {}

    // The light comes from the upper left.
    static QPointF toLight();

    void wreath(canvas::Canvas& canvas) const;
    // The cluster at home angle `angle`, drawn round its own place and not turned.
    void cluster(canvas::Canvas& canvas, double scale, double angle) const;
    void leaf(canvas::Canvas& canvas, double angle, double length) const;
    void berry(canvas::Canvas& canvas, QPointF centre, double radius) const;

private:
    RingMetrics m_;
    bool small_;
};

class HollyBorder final : public SetBorder {
public:
    struct Cluster {
        double angle = 0;
        double scale = 1;
    };
    struct Glint {
        double angle = 0;
        double reach = 0;
        double phase = 0;
    };

    HollyBorder();

    double stillTime() const override { return 0.6; }

    bool small() const { return small_; }
    const std::shared_ptr<const StillArt>& wreath() const { return wreath_; }
    const std::vector<std::shared_ptr<const StillArt>>& clusterArt() const { return clusterArt_; }
    const std::vector<Cluster>& clusters() const { return clusters_; }
    const std::vector<Glint>& glints() const { return glints_; }
    // The angle at which cluster `i` is drawn in this pass: its home turned clear of the head room.
    double clusterAngle(int i) const;
    // A glint's brightness at t: sin² over the first 0.42 of its 3.9 s cycle, else 0.
    static double glintAt(double t, double phase);
    // The falling snowflake at t round `centre` of an avatar of the built radius: where it is and
    // its size (0: none this frame).
    struct Flake {
        QPointF at;
        double size = 0;
        double angle = 0;
    };
    Flake flakeAt(QPointF centre, double t) const;

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;
    void movers(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void twinkle(canvas::Canvas& canvas, QPointF centre, double t);
    void snowflake(canvas::Canvas& canvas, QPointF at, double size, double angle);

    bool small_ = false;
    std::shared_ptr<const StillArt> wreath_;
    std::vector<Cluster> clusters_;
    std::vector<std::shared_ptr<const StillArt>> clusterArt_;
    // The same pictures as drawn at the canvas's scale and place (raster canvases).
    StillLayer wreathLayer_;
    std::vector<StillLayer> clusterLayers_;
    std::vector<Glint> glints_;
    GlowRamp glowRamp_;
    canvas::Paint glowPaint_;
    canvas::Paint layerPaint_;
    canvas::Paint flakePaint_;
    canvas::Paint flakeEdgePaint_;
};

}  // namespace zt::cosmetics
