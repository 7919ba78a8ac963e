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
// On a raster canvas that only scales and moves, the layers are composed by hand: each soft pass's
// coverage is stamped from the disc atlas's profiles (sampled once along a radius) into a byte per
// layer pixel, the still band's passes, the rim light's gradient and the sun wash are kept per place,
// the ring's clip is rasterised once a frame over the avatar's square, and every pixel the passes
// touch is blended as the layers of the plain drawing blend, into one image laid once. Kept, per
// painter: five coverages (1 byte a layer pixel), the composed image, the rim light and the sun wash
// (4 bytes each), the clip over the avatar's square (1 byte) and the band passes' coverages over
// the ring (1 byte). Other canvases (recordings) get the same calls as ever. The back pass (the lift
// and the sun) never moves: it is painted once per place into device pixels (`PixelLayer`, up to four
// places) and laid as one image.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/soft_line.h"
#include "libs/canvas/polygon_coverage.h"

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

    // The soft passes of a layer, in the order they are laid.
    enum Pass { kShadow, kBody, kLit, kRim, kCut, kPasses };
    // Columns are looked at in chunks of 16: a flag per chunk and row says whether it may be covered.
    static constexpr int kChunk = 16;
    // A coverage (0..255) over the layer's pixels, with the chunks it touched; the rest is 0.
    struct Coverage {
        std::vector<std::uint8_t> px;
        std::vector<std::uint8_t> chunks;
        int width = 0;
        int height = 0;
        int chunksPerRow = 0;
        // Sized to `size` and all clear.
        void fit(QSize size);
        void clear();
        void touch(int y, int x0, int x1);
        std::uint8_t* row(int y) { return px.data() + qsizetype(y) * width; }
        const std::uint8_t* chunkRow(int y) const { return chunks.data() + qsizetype(y) * chunksPerRow; }
    };
    // A band pass over a clear image, kept per place as its coverage over the rows it covers (whole
    // rows of the layer) with the chunks it touches.
    struct BandCoverage {
        std::vector<std::uint8_t> px;
        std::vector<std::uint8_t> chunks;
        int top = 0;
        int rows = 0;
        bool made = false;
    };
    // The front pass on a raster canvas composed by hand: the passes' coverages stamped from the
    // atlas's disc profiles and blended per pixel as the layers of the plain drawing blend, into one
    // image laid once; false where the canvas's transform turns or skews (drawn as on any canvas then).
    bool frontOnPixels(canvas::RasterCanvas& target, QPointF centre, double t);
    struct PassLook {
        QPointF offset;
        double sigma = 0;
        std::optional<std::int32_t> colour;  // none: lit along the light axis
    };
    PassLook look(Pass pass) const;
    // The discs of the current silhouette drawn as `pass` draws them, into that pass's coverage; with
    // `allowed` (a flag per chunk and row of the layer), only into the chunks flagged.
    void stampDiscs(Pass pass, QPointF centre, const std::uint8_t* allowed);
    // The chunks the current layer's body covers (its discs' and, on the last layer, its band's).
    const std::uint8_t* bodyChunks(int layer, QPointF centre);
    // The kept images of a place: the bands' coverages, the rim light and the sun wash.
    void keepPlace(QPointF centre);
    const BandCoverage& bandCoverage(Pass pass, QPointF centre);
    // The ring's clip (with the rim puffs at this frame) over the avatar's pixels.
    void fillClip(QPointF centre);
    // Blends the current layer's passes onto `out_` over the rows and columns they touch.
    void composeLayer(int layer, QPointF centre);
    void composeSunWash();
    // Per row of the layer, its longest run of pixels the clip leaves clear (none: first above last).
    void findHoles();
    // The clip's row `y` (whole beyond the avatar's square).
    const std::uint8_t* clipRow(int y) const;
    // An image whose canvas draws with the layer's place, for the bakes.
    QImage bakeImage() const;
    std::unique_ptr<canvas::RasterCanvas> bakeCanvas(QImage& image, QPointF centre) const;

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
    // Kept for the layer's place (its pixels' map from the centred local space) and size: each
    // band pass's coverage, the rim light's and the sun wash's pixels (4 bytes each).
    std::array<BandCoverage, kPasses> bands_;
    QImage rimLight_;
    QImage sunWash_;
    QTransform keptPlace_;
    QSize keptSize_;

    // The back pass (the lift behind the ring and the sun), kept per place.
    PixelLayer backLayer_;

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
    // Per frame, over the layer's pixels: each pass's coverage, the clip over the avatar's square
    // (1 elsewhere), and the composed front (premultiplied ARGB) with the rows it covers.
    std::array<Coverage, kPasses> passes_;
    // The clip over the avatar's square `clipRect_` (its rows, whole rows of the layer: 1 beyond
    // the square).
    std::vector<std::uint8_t> clipRows_;
    // The clip's outline on the layer's pixels, and its coverage over the avatar's whole square
    // `clipSquare_` (which the layer may cut), remade each frame.
    QRect clipSquare_;
    std::vector<std::pair<int, int>> holes_;
    std::vector<std::uint8_t> clipRow_;
    std::vector<QPointF> clipPoints_;
    std::vector<size_t> clipStarts_;
    canvas::PolygonCoverage clipCoverage_;
    QRect clipRect_;
    int clipStride_ = 0;
    std::vector<std::uint8_t> zeroRow_;
    std::vector<std::uint8_t> oneRow_;
    // The composed front and the chunks it covers (a flag per chunk and row).
    QImage out_;
    std::vector<std::uint8_t> outFlags_;
    std::vector<std::uint8_t> bodyChunks_;
    int outChunks_ = 0;
};

namespace testing {
// Whether cloud nine stamps its discs' coverages sixteen pixels at a time, their rows' runs found four
// rows at a time (on by default where the processor has AVX2, never while `setPlainLanes` forces the plain
// twins; the bytes are those of eight pixels and one row at a time either way). Tests switch it to compare
// the two.
bool& wideCloudStamps();
// Whether cloud nine blends its layers' passes eight pixels at a time (on by default where the processor
// has AVX2, never while `setPlainLanes` forces the plain twins; the bytes are those of one at a time either
// way).
bool& wideCloudBlends();
}  // namespace testing

}  // namespace zt::cosmetics
