#pragma once
// The glitch effect ("avatar.glitch"): in short bursts the avatar splits into a red and a cyan copy
// that slide apart and strips of it tear sideways, while two coloured rings, scan lines and small
// blocks flicker round it.
//
//     auto effect = avatarEffectArtFor(QStringLiteral("avatar.glitch"));   // a GlitchEffect
//     GlitchBox box(&clock, animating, radius, avatarPicture, parent);     // redraws the picture
//
// `GlitchEffect` is the painter of the decoration's front pass (rings, scan lines, blocks);
// `RenderGlitchBox` redraws the picture itself with the colour split and the torn strips, and
// `GlitchBox` is the overlay widget that hosts it over the avatar picture (Qt has no way to paint
// over a child from below, so the box renders the child, by `QWidget::render`, into its layers; a
// native or GL child it cannot render stays unglitched). Both follow one timing, the pure functions
// `intensity` and `shift`, so every glitching avatar flickers together on the shared clock. Not
// animating, the effect rests at 0.9 s (intensity 0: only the rings) and the box shows a fixed split
// at intensity 0.45 (opacity 0.63, offset 0.095 r, red to the left) without strips. UI thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/lru_cache.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class GlitchEffect final : public AvatarArt {
public:
    static constexpr double kCycle = 3.5;

    GlitchEffect(canvas::Paint rings, canvas::Paint lines, canvas::Paint blocks);

    // How strong the glitch is at t (0..1).
    static double intensity(double t);
    // The signed displacement at t (−1..1); only its sign is used, 0 counting as positive.
    static double shift(double t);
    static int frameOf(double t);

    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.9; }

private:
    canvas::Paint rings_;
    canvas::Paint lines_;
    canvas::Paint blocks_;
    // The resting rings, cyan to the right and to the left, of `restRadius_`.
    std::array<PixelLayer, 2> rest_;
    double restRadius_ = -1;
};

// The picture redrawn with the split and the strips. It listens to its clock only while attached
// and animating, and asks for a paint (`repaint`) on every tick and on every effective change of
// clock, animating or radius.
class RenderGlitchBox : public QObject {
    Q_OBJECT

public:
    // Paints the picture with its top-left at `offset`.
    using Child = std::function<void(canvas::Canvas&, QPointF)>;

    RenderGlitchBox(bool animating, CosmeticClock* clock, double radius, QObject* parent = nullptr);
    ~RenderGlitchBox() override;

    void setClock(CosmeticClock* clock);
    void setAnimating(bool animating);
    void setRadius(double radius);
    CosmeticClock* clock() const { return clock_.data(); }
    bool animating() const { return animating_; }
    double radius() const { return radius_; }

    void attach();
    void detach();
    bool attached() const { return attached_; }
    bool listening() const { return bool(listening_); }

    // The picture of `size` at `offset`; `renderable` false (or no child): the child alone, unglitched.
    void paint(canvas::Canvas& canvas, QPointF offset, QSizeF size, const Child& child,
               bool renderable = true) const;
    // Whether a paint would add anything to the plain picture now.
    bool glitching() const;

    // The two layer paints, made once (their colour is set on every paint).
    static canvas::Paint& red();
    static canvas::Paint& cyan();

Q_SIGNALS:
    void repaint();

private:
    void listen(bool on);

    QPointer<CosmeticClock> clock_;
    bool animating_;
    double radius_;
    bool attached_ = false;
    QMetaObject::Connection listening_;
};

// The overlay that shows the glitched picture over `child`: it covers the child's box grown by half
// the radius (the split reaches beyond it), lets every click through, and paints nothing while the
// glitch is off, so the child shows itself.
class GlitchBox : public QWidget {
    Q_OBJECT

public:
    GlitchBox(CosmeticClock* clock, bool animating, double radius, QWidget* child, QWidget* parent = nullptr);
    ~GlitchBox() override;

    // As the view rebuilds: clock, animating, radius, in that order.
    void rebuild(CosmeticClock* clock, bool animating, double radius);
    QWidget* child() const { return child_; }
    RenderGlitchBox& box() { return *box_; }
    // Places the overlay over the child (in the parent's coordinates).
    void follow();
    // Whether the child can be drawn by `QWidget::render` (not a native or GL surface).
    static bool canRender(const QWidget* child);
    // The child drawn into an image at the device pixel ratio `ratio`.
    static QImage renderChild(QWidget* child, double ratio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> child_;
    RenderGlitchBox* box_;
};

// ---- Light effects drawn round the head ----
// Each one below is a function of the radius and the time alone: its paints are made once, their
// widths and blurs are set again only when the radius changes, and a frame only sets colours and
// draws. One painter serves every avatar wearing it.

// "avatar.sparkle": six four-point sparkles flashing up one after another at hashed places round
// the avatar, each life somewhere new.
class SparkleEffect final : public AvatarArt {
public:
    SparkleEffect();
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.9; }

private:
    canvas::Paint body_;
    canvas::Paint glow_;
    double prepared_ = -1;
    double period_[6] = {};
    double offset_[6] = {};
    bool timed_ = false;
};

// "avatar.hearts": four pink hearts rising from below the avatar, swaying, tilting and fading.
// On a raster canvas that only moves and scales evenly, each heart's glow is a radial gradient of the
// blurred disc (the spread of the canvas's own blur) laid over whole device pixels instead of a
// blurred mask made per heart and frame: within a few levels of it. A glow's radius is taken to the
// nearest sixteenth of a device pixel, and its gradient kept per colour, radius and scale (the
// least recently used going first).
class HeartsEffect final : public AvatarArt {
public:
    HeartsEffect();
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 1.3; }

    static constexpr int kKeptGlows = 1024;

private:
    struct Glow {
        std::shared_ptr<const canvas::Shader> shader;
        double reach = 0;
    };
    canvas::Paint body_;
    canvas::Paint highlight_;
    canvas::Paint glow_;
    canvas::Paint softGlow_;
    double prepared_ = -1;
    double glowSigma_ = 0;
    // [colour, glow radius in sixteenths of a device pixel, device scale] for the radius prepared.
    LruCache<std::tuple<int, qint64, double>, Glow> glows_{kKeptGlows};
};

// "avatar.halo": a tilted golden ring bobbing above the head, its far half behind the picture, with
// two sparkles rising from it.
//
// The haze and the blurred glow ring behind the head keep their shape and only bob, so their blurred
// coverage is made once for each eighth of a device pixel the ring lands on (at most 8 × 8, dropped
// when the radius or the device scale changes) and each frame lays the two, tinted, onto whole device
// pixels, blended by the canvas as the blurred shapes were (so a soft clip treats them alike): within
// 3/255 of blurring them anew. On any other canvas than a raster one (a recording, a log), or under
// a transform that turns or stretches, they are drawn as shapes.
// One painter draws one frame at a time.
class HaloEffect final : public AvatarArt {
public:
    HaloEffect();
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.55; }

    // The ring's bounding rectangle at t.
    static QRectF ringAt(QPointF centre, double radius, double t);
    // The blurred coverages kept (tests).
    int bakedPhases() const { return int(phases_.size()); }

private:
    // The haze's and the glow ring's blurred coverage, the ring's top-left `origin` device pixels
    // into the masks plus its phase.
    struct GlowPhase {
        int qx = 0;
        int qy = 0;
        QImage haze;
        QImage ring;
    };
    void ensure(double radius);
    // Draws the haze and glow ring from the kept coverages; false when the transform does not allow.
    bool drawBakedGlows(canvas::Canvas& canvas, const QRectF& ring, double hazeOpacity);
    const GlowPhase& phaseAt(int qx, int qy, double scale, QSizeF ring);

    canvas::Paint glowRing_;
    canvas::Paint backArc_;
    canvas::Paint frontArc_;
    canvas::Paint highlight_;
    canvas::Paint haze_;
    canvas::Paint sparkle_;
    double prepared_ = -1;
    double base_ = 0;
    std::vector<GlowPhase> phases_;
    double phaseScale_ = 0;
    int origin_ = 0;
    // The haze and the glow ring coloured from the coverages of one place.
    struct Coloured {
        struct Key {
            int qx = -1;
            int qy = -1;
            double scale = 0;
            double radius = -1;
            quint32 colour = 0;
            bool operator==(const Key&) const = default;
        };
        Key key;
        QImage image;
    };
    Coloured hazeImage_;
    Coloured ringImage_;
};

// "avatar.orbit": three tilted orbits with coloured dots and fading trails; the far half of every
// orbit passes behind the head, smaller and dimmer. The six half-orbit lines keep the outline of
// their stroke per radius and a raster canvas fills it (the same pixels as stroking them anew, where
// the line is wider than a device pixel; a thinner one is stroked as before). On a raster canvas that
// only moves and scales, each head's glow is a radial gradient of the blurred disc (the spread of the
// canvas's own blur, one gradient per orbit and side, kept while the radius and scale stay) instead
// of a blurred mask made per head and frame: within a few levels of it. A back drawn under the clip
// a decoration pass lends, where the lines are filled on such a canvas, is composed by hand into one
// image laid at its end (`PassPixels`: the outlines, dots and glows blended as the engine blends
// them, each cut by the clip): within a few levels of drawing them under it. Elsewhere on such a
// canvas, whose clip leaves the decoration whole, each filled line is kept as its pixels per radius,
// scale and fraction of a device pixel the centre lands on, and laid one to one in its place in the
// order it is drawn: the pixels of filling it, without the fill's hand-off to QPainter's threads.
class OrbitEffect final : public AvatarArt {
public:
    OrbitEffect();
    bool takesBackClip() const override { return true; }
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.7; }

    struct OrbitPoint {
        QPointF at;
        double depth;  // sin of the angle: ≥ 0 in front of the head
    };
    // The point of orbit i (0..2) at parameter angle theta.
    static OrbitPoint pointAt(QPointF centre, int i, double radius, double theta);

private:
    void ensure(double radius);
    void orbits(canvas::Canvas& canvas, QPointF centre, bool front, double radius, double t);
    // The head's glow of orbit i on one side as a radial gradient of the blurred disc, for a glow of
    // `radius` on a canvas of this device scale; `reach` is where the gradient ends.
    struct GlowShade {
        double radius = -1;
        double deviceScale = -1;
        double reach = 0;
        std::shared_ptr<const canvas::Shader> shader;
    };
    const GlowShade& glowShade(int i, bool front, double radius, double deviceScale);
    // Half orbit i's line filled once, in its colour, into clear pixels at the device scale and the
    // fraction of a device pixel the centre lands on; a frame lays it one to one (the same blend as
    // the fill's, the pixels of filling it there). False where the mapping does not allow.
    bool layKeptLine(canvas::Canvas& canvas, int i, bool front, QPointF centre);
    struct KeptLine {
        double radius = -1;
        double scale = 0;
        QPointF phase{-1, -1};
        QPoint at;  // the image's top-left relative to the centre's whole device pixel
        QImage image;
    };

    canvas::Paint line_;
    canvas::Paint lineFill_;
    canvas::Paint dot_;
    canvas::Paint dotGlow_;
    canvas::Paint softGlow_;
    canvas::Paint dotCore_;
    canvas::Path lineOutlines_[3][2];  // [orbit][front]
    canvas::Path disc_;                // a dot's circle, scratch
    PassPixels pass_;
    GlowShade glowShades_[3][2];  // [orbit][front]
    KeptLine keptLines_[3][2];    // [orbit][front]
    double glowSigma_ = 0;
    double prepared_ = -1;
};

// "avatar.crown": a small golden crown set askew on the head, with a jewelled band, pearls, a light
// sweep every four seconds and a twinkle on its tallest point.
//
// Only the sweep and the twinkle change; the rest of the crown just bobs. On a raster canvas under a
// plain scale and shift the crown is set on the middle of the nearest of 128 rows of a device pixel
// (within a 256th of a pixel of where it bobs) and what lies under the sweep (shadow, body, band,
// outlines, gems) and over it (pearls) is painted once per place into two images laid as they are:
// the pixels of drawing them there, a few levels off at the edges at most. The places are kept
// within 8 MiB, the least recently used going first; a crown whose 128 places would not all fit (a
// large one at a high ratio) is drawn as shapes every frame, as on any other canvas.
class CrownEffect final : public AvatarArt {
public:
    CrownEffect();
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 1.25; }

    static constexpr int kRows = 128;
    static constexpr qint64 kBakedBytes = 8 << 20;
    // The places painted (tests).
    int bakedPlaces() const { return baked_.size(); }

private:
    void ensure(double radius);
    // The parts under the sweep, or (`pearls`) the pearls over it, about the crown's origin.
    void drawStill(canvas::Canvas& canvas, bool pearls);

    struct Baked {
        QPoint underAt;  // each image's top-left device pixel, relative to the place's base
        QImage under;
        QPoint pearlsAt;
        QImage pearls;
    };
    LruCache<int, Baked> baked_{4 * kRows, kBakedBytes};
    // The device scale and ratio the places are painted at, and whether their images fit.
    double bakedScale_ = 0;
    double bakedRatio_ = 0;
    bool bakes_ = true;  // false while a place's images would not fit kRows of them in the budget
    canvas::Paint blit_;

    canvas::Path crown_;
    QRectF band_;
    canvas::Paint body_;
    canvas::Paint bandPaint_;
    canvas::Paint outline_;
    canvas::Paint pearl_;
    canvas::Paint gem_;
    canvas::Paint shine_;
    canvas::Paint twinkle_;
    canvas::Paint shadow_;
    double prepared_ = -1;
};

// "avatar.melody": four coloured notes, single or beamed, floating up on both sides of the avatar.
class MelodyEffect final : public AvatarArt {
public:
    MelodyEffect();
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 1; }

    // The shared glyphs in note units (the notehead's centre at the origin).
    static const canvas::Path& eighth();
    static const canvas::Path& beamed();

private:
    // The note's outline and body blended by hand into one image laid over its glow; false (nothing
    // drawn) where the canvas cannot take it.
    bool noteOnPixels(canvas::Canvas& canvas, const canvas::Path& glyph, bool beamedGlyph, QPointF at,
                      double turn, double size, canvas::Color outline, canvas::Color body);

    canvas::Paint body_;
    canvas::Paint outline_;
    canvas::Paint glow_;
    double prepared_ = -1;
    // The outlines the raster engine fills for the two glyphs' strokes (made on first use).
    std::array<canvas::Path, 2> strokes_;
    std::array<bool, 2> stroked_{};
    PassPixels pass_;
};

}  // namespace zt::cosmetics
