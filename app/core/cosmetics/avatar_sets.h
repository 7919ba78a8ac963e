#pragma once
// The avatar effects that circle or sit on the head: foxfire wisps, two fairies, cat ears, a bat
// swarm, two ghosts and a moon running through its phases.
//
//     auto effect = avatarEffectArtFor(QStringLiteral("avatar.bats"));   // a BatSwarmEffect
//     effect->paintBack(canvas, centre, r, t);    // the creatures on the far side
//     effect->paintFront(canvas, centre, r, t);   // those on the near side
//
// Things that go round the avatar have a depth, the sine of their orbit angle: below 0 they are drawn
// in the back pass, at 0 or more in the front pass, so one creature is drawn by exactly one pass. The
// wisps and fairies are drawn into a layer bounded by a square round the avatar (half side 1.8 r + 8
// and 1.6 r + 6). Every position is a function of the radius and the time alone; nothing is kept per
// view, so one painter serves every avatar wearing it (the pair cache). The cat ears' head room is
// shared by all painters and kept per radius. The moon draws its disc from the picture "moon"
// (`EffectPictures`); until it has loaded, and for good when it fails, only the glows and the moon
// dust show. UI thread only.

#include <QPointF>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/bats/bat_painter.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/ghosts/ghost_painter.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class HeadRoom;

// Where something circling the avatar is, and its depth (≥ 0: in front of the head).
struct Placed {
    QPointF at;
    double depth = 0;
};

// "avatar.foxfire": three will-o'-the-wisps on one tilted ellipse, each a bright head with a short
// trail of sparks and a stream of flame puffs rising, drifting and cooling from pale cyan to violet.
class FoxfireEffect final : public AvatarArt {
public:
    FoxfireEffect();

    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.6; }

    // Puffs per wisp: 15 from radius 30, else 9.
    static int puffsFor(double radius);
    // Wisp i (0..2).
    static Placed at(QPointF centre, int i, double radius, double t);

    struct Puff {
        QPointF at;
        double radius;
        double heat;  // ramp position
        double alpha;
        double stretch;
    };
    // Puff j of n of wisp i; `front` gives the brightness of the pass, `size` the wisp's size factor.
    static Puff puff(QPointF centre, int i, int j, int n, double radius, double t, double size, bool front);

    // Whether a spark or puff behind the head reaches the side.
    bool backShowsOn(const canvas::Canvas& canvas, BackSide side, QPointF centre, double radius,
                     double t) override;

private:
    void wisps(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t);

    GlowRamp sparkRamp_;
    GlowRamp puffRamp_;
    canvas::Paint light_;
    canvas::Paint layer_;
    std::optional<GlowBatch> sparks_;
    std::optional<GlowBatch> puffs_;
};

// "avatar.fairies": a gold and a lilac fairy flying round the avatar in opposite directions, each a
// glowing body with two pairs of beating wings and a trail of sinking sparkles. On a raster canvas
// that only moves and scales, a pass's pieces (some forty small fills, strokes and glows, each of
// which cost the raster engine a set-up far above its pixels) are composed by hand into one image
// laid as the layer was (`PassPixels`), within a few levels of drawing them. A back lent the clip of
// its side of the rim is composed so too: each piece cut by the clip, and the image cut by it once
// more, as the layer opened under that clip is laid through it.
class FairyDustEffect final : public AvatarArt {
public:
    FairyDustEffect();

    bool takesBackClip() const override { return true; }
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.5; }

    // Fairy i (0 gold, 1 lilac).
    static Placed at(QPointF centre, int i, double radius, double t);

    struct Palette {
        canvas::Color light;
        canvas::Color mid;
        canvas::Color deep;
    };
    static const std::array<Palette, 2>& palettes();

private:
    void fairies(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t);

    canvas::Paint light_;
    canvas::Paint body_;
    canvas::Paint halo_;
    canvas::Paint core_;
    canvas::Paint wingFill_;
    canvas::Paint wingLine_;
    canvas::Paint layer_;
    canvas::Path wingUnit_;  // the wing oval and its two veins, in wing units
    canvas::Path wing_;      // one wing on the canvas, scratch
    std::vector<GlowRamp> glow_;
    PassPixels pass_;
    FlatShape sparkle_;
};

// "avatar.catears": charcoal cat ears with pink insides standing on the head, swaying slightly, one
// of them now and then giving a short damped twitch. Drawn in the back pass only; the ears' every
// pose is the head room the border keeps clear of.
class CatEarsEffect final : public AvatarArt {
public:
    CatEarsEffect();

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    bool takesBackClip() const override { return true; }
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.2; }

    // The extra outward turn of ear i (0 left, 1 right) at t, radians.
    static double twitch(int i, double t);
    // The ear's angle at t (negative for the left ear).
    static double angleAt(int i, double t);
    // The base point of ear i about `centre`.
    static QPointF baseOf(QPointF centre, int i, double radius);
    // The twitch range of ear i with its margins: (lo, hi).
    static std::pair<double, double> turns(int i);
    // The ear outline in ear units (base on y 0 from −0.5 to 0.5, tip near y −1) and its 64 samples.
    static const canvas::Path& ear();
    static const std::vector<QPointF>& earPoints();

    // The shared head-room cache (tests): how many rooms it holds, how often it was emptied.
    static int roomsHeld();
    static int roomsEmptied();
    static void clearRooms();

private:
    // The ear's fur, inner ear and outline cut into lines for a device scale (see paintBack).
    void cut(double scale);
    // The ear at pose i: the canvas's units of its unit space.
    static QTransform poseOf(QPointF centre, int i, double radius, double t);
    // Both ears' shapes blended by hand (each cut by the lent clip) and laid as one image; false
    // (nothing drawn) where the canvas cannot take it.
    bool earsOnPixels(canvas::Canvas& canvas, QPointF centre, double radius, double t);

    double prepared_ = -1;
    canvas::Paint fur_;
    canvas::Paint outline_;
    canvas::Paint inner_;
    canvas::Paint rim_;  // fills the outline's stroke outline
    double cutScale_ = 0;
    canvas::Path cutFur_;
    canvas::Path cutInner_;
    canvas::Path cutRim_;  // empty when the outline stays a stroke
    PassPixels pass_;
};

// Creatures going round the avatar: each pass draws those on its side of the head, farthest first.
class CirclingEffect : public AvatarArt {
public:
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) final;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) final;

    // The (depth, index) pairs of the last pass, in drawing order.
    const std::vector<std::pair<double, int>>& drawn() const { return list_; }

    // Whether a creature behind the head reaches the side.
    bool backShowsOn(const canvas::Canvas& canvas, BackSide side, QPointF centre, double radius,
                     double t) final;

protected:
    // How many creatures go round at this radius, where creature i is at t, and how far its drawing
    // reaches from there at this depth.
    virtual int creatures(double radius) const = 0;
    virtual Placed placeOf(QPointF centre, int i, double radius, double t) const = 0;
    virtual double reachOf(int i, double radius, double depth) const = 0;
    // Whether creature i at `p` can leave a pixel on the side the back is drawn for.
    bool shows(const canvas::Canvas& canvas, QPointF centre, int i, double radius, const Placed& p) const {
        return showsOn(canvas, backSide, centre, radius, p.at, reachOf(i, radius, p.depth));
    }

    // The creatures of one pass (depth ≥ 0: the front one) among `count`, farthest first; equal
    // depths keep their index order.
    void list(int count, bool front, const std::function<double(int)>& depthOf);
    virtual void pass(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t) = 0;

    std::vector<std::pair<double, int>> list_;
};

// "avatar.bats": two or four bats flapping round the avatar on tilted, breathing orbits. Each bat is
// composed by hand where the canvas allows it. A back is lent the clip of its side of the rim: a bat
// that lies wholly on that side is drawn unclipped and only one the rim runs across is clipped (worn
// with a border the back is drawn twice a frame, once per side, and a path clip on the canvas for
// each would cost more than the bats).
class BatSwarmEffect final : public CirclingEffect {
public:
    BatSwarmEffect() { bat_.setComposed(true); }

    bool takesBackClip() const override { return true; }

    double stillTime() const override { return 0.76; }

    static int countFor(double radius);
    static Placed at(QPointF centre, int i, double radius, double t);
    // The body's turn between a point and its look-ahead: 0.4·atan(dy/dx) within ±0.4, 0 when the
    // motion is vertical.
    static double bodyAngle(QPointF from, QPointF to);
    // Bat i's size at this depth.
    static double sizeOf(int i, double radius, double depth);

private:
    void pass(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t) override;
    int creatures(double radius) const override { return countFor(radius); }
    Placed placeOf(QPointF centre, int i, double radius, double t) const override {
        return at(centre, i, radius, t);
    }
    // The spread wings and the stretched glow stay within 1.5 sizes of the body.
    double reachOf(int i, double radius, double depth) const override {
        return 1.5 * sizeOf(i, radius, depth);
    }

    BatPainter bat_;
};

// "avatar.ghosts": one or two little ghosts drifting round the avatar, blinking, waving, now and then
// spinning round once. A back lent the clip of its side of the rim cuts each ghost by it.
class GhostsEffect final : public CirclingEffect {
public:
    GhostsEffect() = default;

    bool takesBackClip() const override { return true; }

    double stillTime() const override { return 0.8; }

    static int countFor(double radius);
    static Placed at(QPointF centre, int i, double radius, double t);
    static double sizeOf(double radius, double depth);
    // The arm wave, the spin and the blink of ghost i at t (each 0..1).
    static double waveAt(int i, double t);
    static double turnAt(int i, double t);
    static double blinkAt(int i, double t);

private:
    void pass(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t) override;
    int creatures(double radius) const override { return countFor(radius); }
    Placed placeOf(QPointF centre, int i, double radius, double t) const override {
        return at(centre, i, radius, t);
    }
    // The glow, the widest part, stays within 2.1 sizes of the ghost's centre, whatever its lean.
    double reachOf(int, double radius, double depth) const override { return 2.2 * sizeOf(radius, depth); }

    GhostPainter ghost_;
};

// The moon's disc: the picture of the full moon, its outline, a soft shadow mesh whose edge follows
// the phase, and a faint light on the unlit limb.
class MoonDisc {
public:
    MoonDisc();

    // Nothing at all while the picture is not at hand.
    void draw(canvas::Canvas& canvas, QPointF p, double c, double phase);

    // The 324 shadow-mesh indices: 18 rows of 3 quads.
    static const std::vector<std::uint16_t>& indices();

private:
    canvas::Paint picture_;
    canvas::Paint shadow_;
    canvas::Paint rim_;
    canvas::Paint outline_;
    std::vector<float> positions_;
    std::vector<std::int32_t> colours_;
};

// "avatar.moonphases": a small moon hovering off the upper right edge, rocking and bobbing, running
// through its phases every 16 s, with a pale halo behind it and gold dust drifting round the avatar.
class MoonPhasesEffect final : public AvatarArt {
public:
    MoonPhasesEffect();

    bool takesBackClip() const override { return true; }
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 2.8; }

    // The phase angle in [0, 2π): π full, 0 new.
    static double phaseAt(double t);
    static double litAt(double t);
    static double moonRadius(double radius);
    static QPointF centreAt(QPointF centre, double radius, double t);

private:
    MoonDisc disc_;
    canvas::Paint glow_;
    SparkleBatch sparkles_;
    PassPixels glows_;  // the back's two glows, blended by hand
};

}  // namespace zt::cosmetics
