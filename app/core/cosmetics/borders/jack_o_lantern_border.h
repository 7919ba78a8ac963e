#pragma once
// The jack-o'-lantern border ("border.jackolantern"): a pumpkin vine of two twisted strands with
// curling tendrils and five-lobed leaves round the ring, and two (below radius 30) or three carved
// pumpkins sitting on it, flickering from inside and bobbing, over an orange glow.
//
// The vine is drawn once per radius into an image at three times scale, shared by every border of
// that radius (12 radii kept, the oldest dropped first); the pumpkins are drawn by the border's own
// `PumpkinPainter` every frame, each turned alone off the keep-clear region of worn headwear. The
// glow and the vine as scaled to the canvas are laid once per place into device-pixel images
// (`PixelLayer`). One object is drawn by one thread at a time.

#include <QImage>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/pumpkin_painter.h"

namespace zt::cosmetics {

class JackOLanternBorder final : public Border {
public:
    struct Pumpkin {
        double angle;
        double scale;
        double tilt;
        int face;
    };

    JackOLanternBorder();

    double stillTime() const override { return 0.9; }

    bool small() const { return small_; }
    const std::vector<Pumpkin>& pumpkins() const { return pumpkins_; }
    const std::vector<double>& radii() const { return radii_; }
    const QImage& vine() const { return vine_; }
    double vineHalf() const { return vineHalf_; }
    // Where pumpkin i sits at t, turned off the head room.
    QPointF pumpkinAt(QPointF centre, int i, double t) const;
    // The candle flicker of pumpkin i at t: 0..1.
    static double flicker(int i, double t);
    static int cachedVines();

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    PumpkinPainter pumpkin_;
    bool small_ = false;
    double glowSigma_ = 0;
    std::vector<Pumpkin> pumpkins_;
    std::vector<double> radii_;
    QImage vine_;
    double vineHalf_ = 0;
    canvas::Paint glowPaint_;
    canvas::Paint imagePaint_;
    PixelLayer glowLayer_;
    PixelLayer vineLayer_;
};

}  // namespace zt::cosmetics
