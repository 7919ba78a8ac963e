#pragma once
// The thorn-rose border ("border.thornrose", and "border.whitethorn" with the whitethorn palette):
// two interlaced thorny stems round the ring with roses, rose leaves and buds, and petals falling
// from the roses in turn.
//
//     auto border = std::make_shared<ThornRoseBorder>(whitethornPalette());
//
// Below an avatar radius of 30 a smaller variant is built (two simple roses, no buds, 12 thorns, 5
// waves of 72 stem segments, no thorn outlines). Stems and thorns are paths built once per radius
// and drawn from one still image (`StillLayer`); the glow behind is painted once per place into a
// device-pixel image (`PixelLayer`); the roses are shared bloom images (rose_bloom.h). The roses and
// buds turn one by one off the keep-clear region of worn headwear. UI thread only.

#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/rose_bloom.h"

namespace zt::cosmetics {

class ThornRoseBorder final : public Border {
public:
    struct Rose {
        double angle;
        double scale;
    };

    explicit ThornRoseBorder(const RosePalette& palette = darkRedRosePalette());

    double stillTime() const override { return 1.1; }

    const RosePalette& palette() const { return palette_; }
    // Of the built radius.
    bool small() const { return small_; }
    const std::vector<Rose>& roses() const { return roses_; }
    const std::vector<double>& buds() const { return buds_; }
    const std::vector<double>& roseRadii() const { return roseRadii_; }
    const std::vector<QImage>& roseImages() const { return roseImages_; }
    int thornCount() const { return thornCount_; }
    int waves() const { return waves_; }
    int stemSegments() const { return stemSegments_; }
    // The keep-clear turns, one per rose and then one per bud; zeros without a head room.
    std::vector<double> turns() const;

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;
    void movers(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void drawLeaf(canvas::Canvas& canvas, QPointF at, double angle, double size);
    void drawStill(canvas::Canvas& canvas);
    const std::vector<double>& currentTurns();

    RosePalette palette_;
    bool small_ = false;
    int thornCount_ = 0;
    int waves_ = 0;
    int stemSegments_ = 0;
    double glowSigma_ = 0;
    std::vector<Rose> roses_;
    std::vector<double> buds_;
    std::vector<double> roseRadii_;
    std::vector<QImage> roseImages_;
    canvas::Path stemA_;
    canvas::Path stemB_;
    canvas::Path thorns_;
    canvas::Paint imagePaint_;
    canvas::Paint glowPaint_;
    canvas::Paint stemPaint_;
    canvas::Paint thornPaint_;
    canvas::Paint ribPaint_;
    canvas::Paint loosePetalPaint_;
    canvas::Paint leafPaint_;
    StillLayer still_;
    PixelLayer glowLayer_;
    std::vector<double> turns_;
};

}  // namespace zt::cosmetics
