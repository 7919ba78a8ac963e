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
// layer a destination-out knock-out erases the fire over the face. UI thread only.

#include <array>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/border_palettes.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/streak.h"

namespace zt::cosmetics {

// The orange palette of "border.ember".
const FirePalette& emberPalette();

class EmberBorder final : public Border {
public:
    explicit EmberBorder(const FirePalette& palette = emberPalette());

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
    // Tongue `i` of site `k` at t, round `centre`.
    Tongue tongue(QPointF centre, int k, int i, double t) const;

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void tongues(QPointF centre, double t);
    void sparks(canvas::Canvas& canvas, QPointF centre, double t);

    FirePalette palette_;
    std::vector<double> sites_;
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
};

}  // namespace zt::cosmetics
