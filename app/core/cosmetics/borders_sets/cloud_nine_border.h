#pragma once
// The cloud nine border ("border.cloudnine"): a ring of soft, slowly drifting clouds round the
// avatar: a low band hugging the avatar's edge (thinning just below its right-hand side), three
// larger heaps rising from the ring, small puffs spilling over the avatar's rim, and a sun peeking
// out at the upper right behind it all.
//
// Each cloud layer is drawn as feathered discs of one soft-disc batch plus, on the last layer, a
// feathered band whose meshes are kept per radius (two on the small painter, five on the large
// one); the lit side of every layer is a copy shifted towards the sun and coloured along the light
// axis. Until the shared soft-disc atlas exists the same layering is drawn with blurred paths.
// Small (two layers, six-puff heaps, eight rim puffs, no shadows, rim light or sun wash) below
// radius 30.
//
// On a raster canvas the layers are the painter's own images, kept from frame to frame: each soft
// pass is drawn over a clear scratch image and laid onto its layer under the clip with the pass's
// blend mode, so the many draws of a frame neither copy the layer nor rasterise the clip again (one
// clip per layer image and frame). Other canvases (recordings) get the same calls as ever.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/soft_line.h"

namespace zt::canvas {
class RasterCanvas;
}

namespace zt::cosmetics {

class CloudNineBorder final : public SetBorder {
public:
    struct HeapPuff {
        QPointF centre;
        double radius = 0;
        double phase = 0;
        bool big = false;
    };
    struct LowPuff {
        double angle = 0;
        double reach = 0;
        double size = 0;
        double phase = 0;
    };
    struct RimBump {
        double angle = 0;
        double size = 0;
        double phase = 0;
    };
    using Disc = std::pair<QPointF, double>;

    CloudNineBorder();
    ~CloudNineBorder() override;

    double stillTime() const override { return 2.0; }

    // 0 at the angle 0.12, rising as sin² to 1 at 0.32 rad from it.
    static double notch(double theta);

    bool small() const { return small_; }
    const std::vector<std::vector<HeapPuff>>& puffGroups() const { return puffGroups_; }
    const std::vector<std::vector<LowPuff>>& lowGroups() const { return lowGroups_; }
    const std::vector<double>& layerSpeeds() const { return layerSpeeds_; }
    const std::vector<RimBump>& rimBumps() const { return rimBumps_; }
    // The kept band meshes.
    int bandMeshCount() const { return int(bandMeshes_.size()); }

    // Scratch state of the last front pass (for tests): the rim discs and the last layer's discs.
    void rimAt(double t);
    void silhouette(int layer, double t, bool paths = true);
    const std::vector<Disc>& rimDiscs() const { return rimDiscs_; }
    const std::vector<Disc>& discs() const { return discs_; }
    const canvas::Path& clip() const { return clip_; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    using MeshKey = std::tuple<double, double, double, std::optional<std::int32_t>>;

    void softPass(canvas::Canvas& canvas, QPointF offset, canvas::BlendMode mode, double sigma,
                  std::optional<std::int32_t> colour);
    // The two draws of a soft pass: the discs (one batch) and the band (its kept mesh).
    void softDiscs(canvas::Canvas& canvas, QPointF offset, canvas::BlendMode mode, double sigma,
                   std::optional<std::int32_t> colour);
    void softBand(canvas::Canvas& canvas, QPointF offset, canvas::BlendMode mode, double sigma,
                  std::optional<std::int32_t> colour);
    std::int32_t lightColor(double x, double y) const;
    void frontPaths(canvas::Canvas& canvas, QPointF centre, double t);
    // What both front passes start with: the rim at t, the frame's layer (a plain save when small),
    // the origin at the centre and the ring's clip; the pass ends with one restore.
    void openFront(canvas::Canvas& canvas, QPointF centre, double t);
    QRectF square(QPointF centre) const;

    // One image the front pass draws into, with its canvas while a frame is drawn.
    struct Surface {
        Surface();
        ~Surface();
        QImage image;
        std::unique_ptr<canvas::RasterCanvas> canvas;
        // The pixels that may not be clear; the rest are.
        QRect dirty;
    };
    // The front pass on a raster canvas through the kept images; false where the canvas's transform
    // turns or skews (drawn as on any canvas then).
    bool frontOnSurfaces(canvas::RasterCanvas& target, QPointF centre, double t);
    // Clears `s` (its dirty pixels) and starts its canvas at the layer's pixels; `clipped` adds the layer's clips.
    void openSurface(Surface& s, QPointF centre, bool clipped);
    // One soft pass laid onto `onto` with `mode` (through the scratch image).
    void passOnto(Surface& onto, QPointF centre, QPointF offset, canvas::BlendMode mode, double sigma,
                  std::optional<std::int32_t> colour);
    // `from`'s `pixels` composited onto `onto` with `paint`'s blend mode and opacity, `from`'s top left
    // on the layer's pixel `at`; the rest of `from` is clear.
    void layOnto(Surface& onto, const QImage& from, const canvas::Paint& paint, const QRect& pixels, QPoint at = {});
    // The layer's pixels the current discs' batch can touch.
    QRect discPixels(QPointF centre, QPointF offset, double sigma) const;
    // The band does not move: each of its passes over a clear image is kept per place, cut to the
    // pixels it covers.
    struct BandPixels {
        QImage image;
        QPoint at;
    };
    const BandPixels& bandPixels(QPointF centre, QPointF offset, double sigma, std::optional<std::int32_t> colour);

    bool small_ = false;
    QPointF toSun_;
    QPointF sun_;
    double sunR_ = 0;
    double bloomR_ = 0;
    double liftR_ = 0;
    QPointF lightFrom_;
    QPointF lightTo_;
    std::vector<std::vector<HeapPuff>> puffGroups_;
    std::vector<std::vector<LowPuff>> lowGroups_;
    std::vector<double> layerSpeeds_;
    std::vector<RimBump> rimBumps_;
    std::vector<Disc> rimDiscs_;
    std::vector<Disc> discs_;
    std::vector<QPointF> bandPoints_;
    std::vector<double> bandWidths_;
    canvas::Path shape_;
    canvas::Path clip_;
    SoftDiscBatch batch_;
    SoftLine line_;
    std::map<MeshKey, canvas::Vertices> bandMeshes_;
    // The kept band passes, for the layer's place (its pixels' map from the centred local space) and
    // size.
    std::map<MeshKey, BandPixels> bandPixels_;
    QTransform bandPlace_;
    QSize bandSize_;

    canvas::Paint frameLayerPaint_;
    canvas::Paint layerPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint litPaint_;
    canvas::Paint rimLayerPaint_;
    canvas::Paint rimPaint_;
    canvas::Paint rimCutPaint_;
    canvas::Paint rimFillPaint_;
    canvas::Paint shadowPaint_;
    canvas::Paint shadowLayerPaint_;
    canvas::Paint sunWashPaint_;
    canvas::Paint bloomPaint_;
    canvas::Paint sunPaint_;
    canvas::Paint liftPaint_;
    canvas::Paint softPaint_;

    QRect layerRect_;
    QTransform toLayer_;
    Surface frame_;
    Surface layer_;
    Surface inner_;
    Surface scratch_;
};

}  // namespace zt::cosmetics
