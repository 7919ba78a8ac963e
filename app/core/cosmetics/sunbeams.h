#pragma once
// "profile.sunbeams": a soft sun glow just outside the card's top-left corner, three depths of cumulus
// clouds drifting to the right along the card's top (far ones small, slow and hazy, near ones large and
// fast) and slanted beams of light falling between the clouds of the two nearer depths, flickering
// slowly and fading out before 250·s below the card's top.
//
//     SunbeamsScene scene;                     // normally via profileEffectArtFor
//     scene.paint(canvas, size, t);
//
// Each cloud is shaped from two rows of seeded domes and painted once per rounded scale into an image
// at three pixels per canvas pixel; the images live in a process-wide cache of four scales (the first
// inserted goes first; a hit does not reorder; a scene keeps the images it holds). Each beam is one of
// two process-wide 64 × 256 images stretched into place. On dark surfaces the beams are pale gold and
// add light; on light ones they are amber, fainter and narrower. UI thread only.
//
// On a raster canvas under a plain scale and shift whose card edges lie on device pixels, the beams
// go into an image the scene keeps instead of a fresh layer: each beam's shape (its width and slant
// never change for a card size) is drawn once, turned, at a whole device column, and laid each frame
// by hand, shifted by its fraction of a pixel and scaled by its flicker; the fade is each row times
// its alpha. Kept per scene: that layer over the card's top (card width × the fade's end, 4 bytes a
// device pixel) and the eight beam shapes' covered runs (about 150 × 420 pixels each at 340 × 480 @2),
// about 3 MB there. The sun's glow never moves: it is baked once per card area and theme (an image of
// its part of the card) and laid as it is.

#include <QImage>
#include <QRectF>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/scene_still.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class SunbeamsScene final : public SceneArt {
public:
    // One dome of a cloud: centre x (right positive), height y above the base line (up positive) and
    // radius, in cloud units. A row starts with its anchor (cx, 0, −1), which is no dome.
    struct Dome {
        double x;
        double y;
        double r;
    };
    struct Cloud {
        std::array<std::vector<Dome>, 2> domes;  // the back row, then the front row
        double aspect = 0;                       // the width in multiples of `size`
        double size = 0;                         // the cloud's unit length in scale units
    };
    struct CloudDepth {
        std::vector<Cloud> clouds;
        double baseline = 0;
        double speed = 0;
        double phase = 0;
        double haze = 0;
        double widest() const;
    };
    // Per depth, per cloud: the painted images (three pixels per canvas pixel).
    using CloudImages = std::vector<std::vector<QImage>>;

    SunbeamsScene();
    double stillTime() const override { return 7; }
    bool needsLayer() const override { return true; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    static CloudDepth depth(int i, double baseline, double haze, double size, double speed);
    static Cloud cumulus(int k, double size);
    // The images of every cloud at scale s, from the shared cache (painted on a miss).
    std::shared_ptr<const CloudImages> paintClouds(double s) const;
    static QImage paintCloud(const Cloud& cloud, double haze, double key);
    // The centre line x of cloud j of a depth at t, and the wrap span.
    static std::pair<double, double> place(const CloudDepth& depth, int j, const QRectF& card, double t,
                                           double s);

    const std::vector<CloudDepth>& depths() const { return depths_; }
    // The rounded scales the shared cache holds, oldest first, and how many sets it has painted.
    static std::vector<double> paintedScales();
    static int cloudSetsPainted();
    // Empties the shared cloud cache (tests and benchmarks; scenes keep the images they hold).
    static void dropClouds();
    // The shared beam images.
    static const QImage& rayImage(bool dark);
    // Where the beams' fade begins and ends (canvas y), and how often the beams were prepared.
    std::pair<double, double> fade() const { return fade_; }
    int raysBuilt() const { return raysBuilt_; }
    // The bytes the kept beam layer and shapes hold (none before a frame on a raster canvas).
    qsizetype keptBeamBytes() const;

private:
    // One beam of a frame: its kept shape (depth i, cloud j, wide or not), top centre, width and opacity.
    struct Beam {
        int shape;
        double x;
        double y;
        double width;
        double alpha;
    };
    // A beam's shape turned onto device pixels with its top centre at column 0 and its own fraction
    // of a row: per device row (from `top`, relative to that top's row) the covered run's first
    // column and length, and the pixels of the runs one after the other.
    struct BeamShape {
        int top = 0;
        std::vector<int> first;
        std::vector<int> length;
        std::vector<int> offset;
        std::vector<QRgb> pixels;
        double y = 0;  // the beam's top and width it was made for
        double width = 0;
        bool made = false;
    };
    static constexpr int kBeamShapes = 8;

    void clouds(canvas::Canvas& canvas, int i, const QRectF& card, double t, double s);
    void rays(canvas::Canvas& canvas, const QRectF& card, double t, double s, bool dark);
    void buildRays(const QRectF& card, double s, bool dark);
    // The beams of the frame at t that reach into the card.
    void beamsAt(const QRectF& card, double t, double s, bool dark);
    // The beams laid by hand into the kept layer; false where the canvas gets the vector drawing.
    bool raysOnPixels(canvas::Canvas& canvas, const QRectF& card, double s, bool dark, double bottom);
    // Draws the beam's shape (rows past `lastRow`, relative to the place's base, are left out).
    void makeShape(const Beam& beam, const ringpx::DevicePlace& place, double s, int lastRow, bool dark);

    std::vector<CloudDepth> depths_;
    canvas::Paint cloudPaint_;
    canvas::Paint rayPaint_;
    GlowRamp sun_;
    canvas::Paint sunPaint_;
    SceneStill sunStill_;
    canvas::Paint rayFade_;
    canvas::Paint rayLayerPaint_;
    QRectF lastArea_;
    double lastScale_ = -1;
    bool lastDark_ = true;
    std::shared_ptr<const CloudImages> cloudImages_;
    std::pair<double, double> fade_{0, 0};
    int raysBuilt_ = 0;
    std::vector<Beam> beams_;
    std::optional<ringpx::DevicePlace> beamPlace_;
    ringpx::FramePixels beamLayer_;
    std::vector<uchar> beamFade_;  // the fade's alpha per row of the layer
    std::array<BeamShape, kBeamShapes> shapes_;
    canvas::Paint shapePaint_;
    canvas::Paint beamBlit_;
};

}  // namespace zt::cosmetics
