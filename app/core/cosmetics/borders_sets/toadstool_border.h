#pragma once
// The toadstool border ("border.toadstool"): a braided ring of dark roots round the avatar, a mossy
// earth bank along the lower part of the ring with grass strands standing out of its rim, and four
// clumps of toadstools (red-capped agarics and pale green glowcaps) on mounds of the bank. The
// glowcaps pulse with a soft light and shed rising spores; the clumps slide along the ground away
// from worn headwear (the ground itself never moves) and a spore that would meet it is not drawn.
//
// The ground and each clump are still pictures ("toadstool-ground:" + r, "toadstool-clump:" + r + ":"
// + i) shared by every toadstool border at that radius; the light and spores are drawn live. On a
// raster canvas each painter lands them through still layers, so a frame lays their pixels one to
// one instead of scaling the shared pictures down again. Small (one mushroom per clump, fewer dots
// and strands) below radius 30.

#include <QHash>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

class StillArt;

class ToadstoolBorder final : public SetBorder {
public:
    struct Stem {
        double offset = 0;  // angle from the clump's angle
        double height = 0;  // in units of w
        double tilt = 0;    // clockwise on screen
        bool glowcap = false;
    };
    struct Clump {
        double angle = 0;
        std::vector<Stem> stems;
    };
    struct Glowcap {
        int clump = 0;
        QPointF offset;  // the cap's centre from its clump's foot
    };

    ToadstoolBorder();

    double stillTime() const override { return 1.0; }

    bool small() const { return small_; }
    const std::vector<Clump>& clumps() const { return clumps_; }
    const std::vector<Glowcap>& glowcaps() const { return glowcaps_; }
    const std::shared_ptr<const StillArt>& ground() const { return ground_; }
    const std::vector<std::shared_ptr<const StillArt>>& clumpArt() const { return clumpArt_; }
    // How far clump i slides along the ground off the lent head room (0 without one); cached per
    // head room object.
    double clumpTurn(int i);
    int cachedTurns() const { return int(turns_.size()); }

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    bool small_ = false;
    std::shared_ptr<const StillArt> ground_;
    std::vector<Clump> clumps_;
    std::vector<std::shared_ptr<const StillArt>> clumpArt_;
    // The same pictures as drawn at the canvas's scale and place.
    StillLayer groundLayer_;
    std::vector<StillLayer> clumpLayers_;
    std::vector<Glowcap> glowcaps_;
    GlowRamp glowRamp_;
    canvas::Paint lightPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint layerPaint_;
    std::shared_ptr<HeadRoom> turnRoom_;
    QHash<int, double> turns_;
};

// Draws the toadstool border's still parts round the origin of the canvas it is given.
class ToadstoolPainter {
public:
    ToadstoolPainter(const RingMetrics& m, bool small) : m_(m), small_(small) {}

    // How much moss covers the ground at angle a, 0..1: none where sin a < −0.25, all straight down.
    static double moss(double a);
    // The height of the bank's bumps at a, in ring widths.
    static double mound(double a);
    // The distance of the bank's outer rim from the centre.
    static double edge(const RingMetrics& m, double a);
    // Where things stand on the ground at a, from the centre.
    static QPointF foot(const RingMetrics& m, double a);

    void ground(canvas::Canvas& canvas) const;
    // The clump standing at `angle`, its foot at the origin.
    void clump(canvas::Canvas& canvas, double angle, const std::vector<ToadstoolBorder::Stem>& stems) const;
    void agaric(canvas::Canvas& canvas, QPointF at, double tilt, double size) const;
    void glowcap(canvas::Canvas& canvas, QPointF at, double tilt, double size) const;

    int mossDots() const { return small_ ? 170 : 600; }
    int strands() const { return small_ ? 70 : 220; }

private:
    RingMetrics m_;
    bool small_;
};

}  // namespace zt::cosmetics
