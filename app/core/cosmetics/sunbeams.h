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

#include <QImage>
#include <QRectF>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/scene_art.h"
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

private:
    void clouds(canvas::Canvas& canvas, int i, const QRectF& card, double t, double s);
    void rays(canvas::Canvas& canvas, const QRectF& card, double t, double s, bool dark);
    void buildRays(const QRectF& card, double s, bool dark);

    std::vector<CloudDepth> depths_;
    canvas::Paint cloudPaint_;
    canvas::Paint rayPaint_;
    GlowRamp sun_;
    canvas::Paint sunPaint_;
    canvas::Paint rayFade_;
    canvas::Paint rayLayerPaint_;
    QRectF lastArea_;
    double lastScale_ = -1;
    bool lastDark_ = true;
    std::shared_ptr<const CloudImages> cloudImages_;
    std::pair<double, double> fade_{0, 0};
    int raysBuilt_ = 0;
};

}  // namespace zt::cosmetics
