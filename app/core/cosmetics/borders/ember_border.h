#pragma once
// The ember border: a ring of fire round the avatar. A dark ring of coals turns under two
// counter-turning shimmers and a glowing line; flame tongues rise from it (tall at the top of the
// avatar, short at the sides, none at the bottom) and six sparks drift upwards on short trails;
// behind the avatar a flickering glow ring and a soft glow above the head. One class serves two
// items through its `FirePalette`: "border.ember" in the default orange palette, "border.soulfire"
// in violet and ice blue with a livelier sway (`FirePalette::wobble`).
//
// The tongue sites and limits are built once per radius (10 sites of 6 tongues below radius 30, 18
// of 14 from 30); the tongues and the spark heads are two glow batches, one flush each. Inside one
// layer a destination-out knock-out erases the fire over the face.
//
// On a raster canvas under a plain scale and shift the same frame is drawn straight into device
// pixels (`ring_pixels.h`): the glow rings, the heat haze, the line glow and the knock-out are baked
// once per place (device scale and sub-pixel position, two kept); each frame lays the glows with their
// flicker as opacity, lays the coal ring and adds the two shimmers into a fire image the painter keeps
// (`SpunRingPixels`: three turning strokes, each pixel coloured from its sweep; where the shimmers are
// at most a device pixel wide the coals alone, `ringpx::SweptRing`, and the shimmers stroked), adds the
// line, the tongues and the sparks there by its own loops and lays it on with one draw, without a layer.
// One painter object draws on one thread at a time.

#include <QImage>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/border_palettes.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/borders/spun_ring_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/streak.h"

namespace zt::cosmetics {

// The orange palette of "border.ember".
const FirePalette& emberPalette();

class EmberBorder final : public Border {
public:
    explicit EmberBorder(const FirePalette& palette = emberPalette());
    ~EmberBorder() override;

    double stillTime() const override { return 2.35; }

    const FirePalette& palette() const { return palette_; }
    const std::vector<double>& sites() const { return sites_; }
    int tonguesPerSite() const { return tongues_; }
    bool detailed() const { return detailed_; }
    double heightLimit() const { return heightMax_; }
    double fadeRadius() const { return fadeRadius_; }
    double fadeWidth() const { return fadeWidth_; }

    // One tongue at time t: its head and glow (size, ramp position, alpha, heading, stretch), the
    // height it rises to, its life fraction (0 at birth, 1 at death) and its site's weight (1 at the
    // top of the avatar, 0.25 at the bottom).
    struct Tongue {
        QPointF head;
        double size = 0;
        double ramp = 0;
        double alpha = 0;
        double heading = 0;
        double stretch = 1;
        double height = 0;
        double progress = 0;
        double weight = 0;
    };
    // Tongue `i` of site `k` at t, round `centre`. What its life shares is kept once found, so one
    // object answers one thread at a time.
    Tongue tongue(QPointF centre, int k, int i, double t) const;

    // Whether frames on a raster canvas are drawn straight into device pixels (the default); off, every
    // frame is drawn through the canvas's calls, as on a recording.
    void setDrawsOnPixels(bool on) { onPixels_ = on; }
    // The places baked for (at most two).
    int places() const { return int(places_.size()); }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    struct Place;

    // Calls add(head, size, ramp, alpha, heading, stretch) for every tongue glow at t.
    template <typename Add>
    void eachTongue(QPointF centre, double t, Add&& add) const;
    // Calls trail(colour) with the trail streak built and head(point, size, ramp, alpha) for each spark.
    template <typename Trail, typename Head>
    void eachSpark(QPointF centre, double t, Trail&& trail, Head&& head);
    void tongues(QPointF centre, double t);
    void sparks(canvas::Canvas& canvas, QPointF centre, double t);

    Place* placeFor(canvas::Canvas& canvas, QPointF centre);
    void backOnPixels(canvas::Canvas& canvas, Place& place, double t);
    bool frontOnPixels(canvas::Canvas& canvas, Place& place, QPointF centre, double t);

    // What a site's tongues share: their weight, their life's length and their phase.
    struct Site {
        double weight = 0;
        double life = 0;
        double phase = 0;
    };
    // What stays the same over one life of a tongue (one cycle of its site): where it rises and how it
    // leans. Kept per tongue for the cycle it was found for.
    struct Life {
        double cycle = std::numeric_limits<double>::quiet_NaN();  // none yet
        double angle = 0;
        double low = 0;
        double side = 0;
        double lean = 0;
        double fall = 0;  // (1 − low)^1.6
    };

    FirePalette palette_;
    std::vector<double> sites_;
    std::vector<Site> siteShares_;
    mutable std::vector<Life> lives_;  // site-major, tonguesPerSite() a site
    int tongues_ = 8;
    bool detailed_ = true;
    double heightMax_ = 0;
    double fadeRadius_ = 0;
    double fadeWidth_ = 1;
    double backReach_ = 0;
    double lineReach_ = 0;
    double innerReach_ = 0;
    canvas::Paint backGlowPaint_;
    canvas::Paint coalsPaint_;
    canvas::Paint shimmerPaint_;
    canvas::Paint innerGlowPaint_;
    canvas::Paint hazePaint_;
    canvas::Paint linePaint_;
    canvas::Paint batchPaint_;
    canvas::Paint trailPaint_;
    canvas::Paint layerPaint_;
    canvas::Paint knockOutPaint_;
    GlowRamp flameRamp_;
    GlowRamp bodyRamp_;
    GlowBatch bodyBatch_;
    GlowBatch flameBatch_;
    Streak trail_;
    std::array<QPointF, 7> points_{};
    std::vector<std::unique_ptr<Place>> places_;  // most recently used last
    SpunRingPixels rings_;                        // the coals and the shimmers, laid on the fire image
    ringpx::SweptRing coals_;                     // the coals alone, where the shimmers are hairlines
    canvas::Paint imagePaint_;
    bool onPixels_ = true;
};

}  // namespace zt::cosmetics
