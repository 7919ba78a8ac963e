#pragma once
// Four ring borders of the border library with ornaments on the ring:
// - `SweetheartBorder` ("border.sweetheart"): a turning pink ring with a crimson line and a fixed
//   shine, glossy hearts (11, or 7 below radius 30) lit in turn by a light running round every 2.4 s,
//   and a heart pendant swinging below the avatar with an occasional sparkle;
// - `FairyLightsBorder` ("border.fairylights"): two twisted green wires carrying sixteen warm-white
//   and amber bulbs that twinkle over a breathing glow;
// - `SakuraBorder` ("border.sakura"): a turning pink ring with a thin branch line, eight cherry
//   blossoms in two sprays and three petals drifting away from them;
// - `PrismBorder` ("border.prism"): a spinning spectral ring with a counter-spinning sheen, a shine
//   sweeping across every 3.4 s, rim hairlines and three twinkling glints.
//
// Hearts and bulbs spread over the free part of the ring when headwear keeps a region clear; the
// sakura's two sprays turn each as one piece; the prism's glints turn one by one. Every motion is a
// pure function of t. The fairy lights' breathing glow and wires, and the sweetheart's and
// sakura's glows and fixed lines, the sweetheart's hearts while the running light is away from them,
// and the prism's rims, are painted once per radius and place into device-pixel images
// (`PixelLayer`); the sweetheart's turning ring is coloured per pixel over its turned coverage
// (`ringpx::SweptRing`), the sakura's too where it is a hairline, else its coverage is filled from its
// kept outline and coloured per pixel (`SpunRingPixels`), and the sakura's blossoms filled by hand into
// one image laid once (`PassPixels`); the prism's spinning glow and spectrum are looked up per
// pixel (`SpunRingPixels`); the fairy halos are one glow image per bulb colour, scaled, and each
// bulb's glass is blended by hand over its socket, kept per place, into one small image; where the
// halos reach at most 40 device pixels they (sampled from the glow image as the raster engine samples
// a smoothly scaled image) and the bulbs are blended by hand, in their drawing order, into one image
// laid with one draw. One object is drawn by one thread at a time.

#include <QImage>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/borders/spun_ring_pixels.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

class SweetheartBorder final : public Border {
public:
    SweetheartBorder();

    double stillTime() const override { return 0.35; }

    int heartCount() const { return heartCount_; }
    std::vector<double> heartAngles() const;
    // How bright the running light makes a heart at `angle` at time t: 0..1.
    static double lit(double angle, double t);

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void drawHeart(canvas::Canvas& canvas, QPointF at, double size, double glow);

    int heartCount_ = 12;
    double glowSigma_ = 0;
    canvas::Paint glowPaint_;
    canvas::Paint ringPaint_;
    canvas::Paint linePaint_;
    canvas::Paint shinePaint_;
    canvas::Paint heartPaint_;
    canvas::Paint heartOutlinePaint_;
    canvas::Paint plainPaint_;
    canvas::Paint loopPaint_;
    PixelLayer glowLayer_;
    PixelLayer lineLayer_;
    PixelLayer shineLayer_;
    ringpx::SweptRing ring_;
    // The hearts' angles, kept while the radius and the lent head room stay (as the fairy lights').
    std::vector<double> angles_;
    double anglesBuilt_ = -1;
    std::shared_ptr<HeadRoom> anglesRoom_;
    // A heart the running light has left alone (no glow at all) is the same every frame: one small
    // image per heart, painted at the angles `heartLayerAngles_` holds.
    std::vector<PixelLayer> hearts_;
    std::vector<double> heartLayerAngles_;
};

class FairyLightsBorder final : public Border {
public:
    FairyLightsBorder();

    double stillTime() const override { return 0.8; }

    std::vector<double> bulbAngles() const;
    // The brightness of bulb i at time t: 0.2..1.
    static double brightness(int i, double t);

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    canvas::Path strand(double radius, double phase) const;
    void wires(canvas::Canvas& canvas);
    static const QImage& haloSprite(int colour);
    void drawHalo(canvas::Canvas& canvas, int i, QPointF at, double h);
    void drawSocket(canvas::Canvas& canvas, QPointF at, double theta);
    void drawGlass(canvas::Canvas& canvas, QPointF at, double theta, canvas::Color body, canvas::Color shine);
    // The socket and glass of bulb i from its kept pixels; false (nothing drawn) where the canvas
    // cannot take them.
    bool drawBulb(canvas::Canvas& canvas, size_t i, QPointF at, double theta, double h);
    // Where the halos are at most 40 device pixels in radius, the halos and bulbs blended by hand into
    // `lights_` and laid as one image; false (nothing drawn) where they are larger or the canvas cannot take
    // them.
    bool drawLights(canvas::Canvas& canvas, QPointF centre, double t);
    // Where a pixel samples the halo sprite along one axis: the two texels and the second's weight,
    // and that weight once per channel (the vector loop multiplies a pixel's four channels at once).
    struct HaloTap {
        int lo;
        int hi;
        quint32 weight;
        std::array<quint16, 4> lanes;
    };
    static void haloOver(ringpx::FramePixels& frame, const QImage& sprite, const QRectF& target,
                         quint32 alpha, std::vector<HaloTap>& taps);

    double amp_ = 0;
    double glowSigma_ = 0;
    canvas::Path strandA_;
    canvas::Path strandB_;
    canvas::Paint glowPaint_;
    canvas::Paint wirePaint_;
    canvas::Paint wireShinePaint_;
    canvas::Paint bulbPaint_;
    canvas::Paint socketPaint_;
    canvas::Paint haloPaint_;
    PixelLayer glowLayer_;
    PixelLayer wireLayer_;
    // The bulbs' angles, kept between frames while the radius and the lent head room (none, or the
    // same room: a room never changes once built) stay; the room is held so its address names it.
    std::vector<double> angles_;
    double anglesBuilt_ = -1;
    std::shared_ptr<HeadRoom> anglesRoom_;
    // A bulb's still pixels at one device place: its socket as drawn and the coverages of its glass
    // and the glass's highlight, whose colours follow the twinkle; a frame blends them by hand, as
    // the raster engine fills a solid colour, into `frame`, laid as one image, or over the halos
    // blended by hand under it.
    struct BulbPixels {
        ringpx::DevicePlace at;
        QRect rect;  // device pixels, relative to the place's base
        QImage socket;
        std::vector<quint8> glass;
        std::vector<quint8> shine;
        QImage frame;
    };
    // Bulb i's kept pixels for the place of `at` on the canvas (made there on first use); null where
    // the canvas cannot take them.
    BulbPixels* keptBulb(canvas::Canvas& canvas, size_t i, QPointF at, double theta);
    std::vector<std::vector<BulbPixels>> bulbs_;  // per bulb, up to four places, most recent last
    std::vector<double> socketAngles_;            // the angles `bulbs_` were painted at
    // The frame's halos and bulbs, over the square round the ring they reach (relative to the ring's
    // place): cleared where the last frame wrote, made anew when the square changes.
    ringpx::FramePixels lights_;
    std::vector<HaloTap> taps_;  // a halo's columns, scratch
    canvas::Paint bulbBlit_;
};

class SakuraBorder final : public Border {
public:
    struct Blossom {
        double degrees;
        double scale;
    };
    static constexpr std::array<Blossom, 8> kBlossoms = {
        Blossom{104, 0.75}, Blossom{126, 0.95}, Blossom{150, 1.15}, Blossom{174, 0.9},
        Blossom{197, 0.72}, Blossom{-68, 0.7},  Blossom{-44, 1.0},  Blossom{-20, 0.78}};

    SakuraBorder();

    double stillTime() const override { return 1.6; }

    // One turn per blossom: the lower-left five turn as one, the upper-right three as another.
    std::vector<double> blossomTurns() const;

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;
    void movers(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void blossom(std::array<canvas::Path, 12>& paths, QPointF at, double size, double rotation);
    void petal(canvas::Path& path, QPointF at, double angle, double width, double length);

    double glowSigma_ = 0;
    canvas::Paint glowPaint_;
    canvas::Paint linePaint_;
    canvas::Paint ringPaint_;
    canvas::Paint outerPetalPaint_;
    canvas::Paint innerPetalPaint_;
    canvas::Paint centrePaint_;
    canvas::Paint loosePetalPaint_;
    // Per blossom, paths 2k and 2k + 1: its outer and inner petal k; 10 its centre, 11 its dot.
    std::array<std::array<canvas::Path, 12>, kBlossoms.size()> blossomPaths_;
    // The same parts of every blossom, each as one path (drawn through the canvas).
    std::array<canvas::Path, 12> paths_;
    PassPixels blossoms_;
    PixelLayer glowLayer_;
    PixelLayer lineLayer_;
    SpunRingPixels rings_;    // the turning ring, its coverage filled from its kept outline
    ringpx::SweptRing ring_;  // the same through the canvas's stroke, where the ring is a hairline
};

class PrismBorder final : public Border {
public:
    PrismBorder();

    double stillTime() const override { return 0.3; }

    // Where the shine band stands at t: its offset along the diagonal, none while it rests.
    std::optional<double> shineOffset(double t) const;
    // The strength (sin² of its life) of glint i at t, 0 while it is skipped.
    static double glintStrength(int i, double t);

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    double backSigma_ = 0;
    // The spinning glow, and the spectrum with its sheen, laid into device pixels; the rims, still.
    SpunRingPixels glowRings_;
    SpunRingPixels spectrumRings_;
    PixelLayer rimLayer_;
    canvas::Paint glowPaint_;
    canvas::Paint spectrumPaint_;
    canvas::Paint sheenPaint_;
    canvas::Paint shinePaint_;
    canvas::Paint outerRimPaint_;
    canvas::Paint innerRimPaint_;
    canvas::Paint sparklePaint_;
    canvas::Paint glintDiscPaint_;
    canvas::Paint glintFlarePaint_;
    // The glints' discs and flares blended by hand on plain raster canvases, each into an image of the
    // device pixels of the square round the ring (the discs' made anew when the ring moves, the flares'
    // when its size or sub-pixel place changes).
    GlowPixels glintDiscs_;
    ringpx::FramePixels glintFlares_;
    // The shine's band (its stroke's outline about the origin) filled by hand with its gradient.
    PassPixels shinePass_;
    canvas::Path shineOutline_;
    const quint32* shineTable_ = nullptr;

    // The flare bar of half sizes `halfWidth`, `halfHeight` round `centre` at `opacity` (0..255).
    void flareOnPixels(const ringpx::DevicePlace& at, QPointF centre, double halfWidth, double halfHeight,
                       quint32 opacity);
};

}  // namespace zt::cosmetics
