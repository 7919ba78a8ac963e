#pragma once
// The moon set: a family of cosmetics sharing one look (a blue-white four-point star, silver
// filigree, cold moonlight). Here the star routine every moon-set item uses, the avatar items (the
// lunar halo border, the moonglow effect), the silver filigree card frame and the moon filigree
// bubble; the moonbeams scene and the midnight sparks plate live in `moon_night`.
//
//     SparkleBatch batch;
//     moonStar(batch, p, 3, 0.8);          // a blue halo sparkle, then a white core over it
//     batch.flush(canvas);                 // one draw for every star of the pass
//
// Every painter draws a function of its size (or radius) and the time alone, all stars of a pass
// through one sparkle batch and one flush. The lunar halo draws nothing at all without the art item
// "border.lunarhalo"; its picture is the item's still, and while it decodes the glows and stars
// still draw. The frame and the bubble draw the picture "filigree_corner" (`EffectPictures`); until
// it has loaded the frame is baked without corners and the bubble shows its hairline only. UI
// thread only.

#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/path_measure.h"

namespace zt::cosmetics {

// Adds one moon star: nothing when alpha ≤ 0.01 or size ≤ 0.
void moonStar(SparkleBatch& batch, QPointF centre, double size, double alpha);
// The twinkle bell of the set: sin²(πu) inside (0, 1), else 0.
double moonBell(double u);
// The cubic ease-in-out (0.42, 0, 0.58, 1) at x in 0..1, solved for x.
double easeInOut(double x);

// "border.lunarhalo": the art item's silver halo round the avatar, a light breathing behind it, a
// glint sweeping its left arc every 7 s, a cool comet down its right side every 9 s, thirteen
// twinkling stars and motes rising from below.
class LunarHaloBorder final : public AvatarArt {
public:
    static inline const QString kItem = QStringLiteral("border.lunarhalo");

    LunarHaloBorder();

    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 2.2; }
    // Its halo is a picture of the art index, asked for and decoded through the UI thread's registry.
    bool drawsOnWorkers() const override { return false; }

    // The glint's opacity and the comet's phase at t; none outside their runs.
    static std::optional<double> glintAt(double t);
    static std::optional<double> cometAt(double t);

private:
    canvas::Paint image_;
    canvas::Paint glow_;
    SparkleBatch stars_;
};

// "avatar.moonglow": a soft blue ring breathing round the avatar, seven stars showing in turn on a
// circle just outside it and motes rising from that circle. Drawn in the back pass.
class MoonglowEffect final : public AvatarArt {
public:
    explicit MoonglowEffect(SparkleBatch batch);

    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 3; }

private:
    SparkleBatch stars_;
};

// "card.silverfiligree": a double silver-blue line round the card, an inner blue edge glow, the
// filigree corner mirrored into the four corners, a light running round the line every 11 s and
// stars twinkling in the corners and along the edge. The still frame is baked into border bands and
// rebaked on a change of size, radius, darkness, keep-clear rects or the corner picture's arrival
// (not on a new pixel ratio). On a raster canvas the front band is laid from pixels kept per device
// place (cut by the keep-clear clip once), and the clip is set only while the light or a star comes
// near a kept area.
class SilverFiligreeFrame final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    SilverFiligreeFrame();

    double stillTime() const override { return 1.6; }
    bool needsLayout(const CardShape& shape) const override;
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    static double lineOf(const CardShape& shape);
    // The corner star in the top-left corner's box (the others mirror it).
    static QPointF cornerStar(const CardShape& shape);

    // For tests: how often the bands were baked, the star sites, the bands.
    int bakes() const { return bakes_; }
    const std::vector<QPointF>& sites() const { return sites_; }
    const BandBaker& frontBands() const { return front_; }
    const BandBaker& backBands() const { return back_; }
    bool clipped() const { return clear_.has_value(); }

private:
    void ensure(const CardShape& shape);
    void lines(canvas::Canvas& canvas, const CardShape& shape) const;
    void corners(canvas::Canvas& canvas, const CardShape& shape, const QImage& picture) const;
    void edgeGlow(canvas::Canvas& canvas, const CardShape& shape) const;

    canvas::Paint light_;
    SparkleBatch stars_;
    BandBaker front_{BandBaker::Whole::anyBandsMeet};
    BandBaker back_{BandBaker::Whole::anyBandsMeet};
    PlacedStill frontPixels_;
    // The baked state's key.
    std::optional<QSizeF> size_;
    double radius_ = -1;
    bool dark_ = false;
    std::vector<QRectF> keepClear_;
    bool picture_ = false;
    std::optional<canvas::PathMetric> lightPath_;
    std::optional<canvas::Path> clear_;
    std::vector<QPointF> sites_;
    int bakes_ = 0;
};

// "bubble.moonfiligree": a hairline just inside the bubble's edge, the filigree corner in the
// top-right and bottom-left corners and a star on each of them twinkling in turn.
class MoonFiligreeBubble final : public BubbleArt {
public:
    MoonFiligreeBubble();

    double stillTime() const override { return 1.3; }
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The corner picture's side: 52 × min(1, h / 54, w / 96).
    static double sideOf(const BubbleShape& shape);
    // Star i (0 top-right, 1 bottom-left) for a picture of aspect a (height / width).
    static QPointF starAt(const BubbleShape& shape, int i, double aspect);

private:
    canvas::Paint image_;
    SparkleBatch stars_;
};

}  // namespace zt::cosmetics
