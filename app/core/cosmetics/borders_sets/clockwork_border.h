#pragma once
// The clockwork border ("border.clockwork"): a closed train of spur gears round the avatar on a dark
// brass track, every gear meshing with its neighbours all the way round and turning at its ratio,
// shaded from a fixed light at the upper left whatever its rotation, with bevelled rims, hubs,
// steel axles and brass rivets between the gears (no bevels or rivets below radius 30).
//
// `build` lays the train out once per radius: an even gear count so neighbours turn opposite ways,
// one module that closes the ring exactly, and an in-and-out offset of alternate gears searched so
// that the last gear's teeth also fall into the first gear's gaps. The first gear turns clockwise
// once every 16 s. Everything is drawn in the front pass.
//
// Only the toothed shapes turn: on a raster canvas the track with its edge, and the rims, hubs, axles
// and rivets over the gears, are two still layers recorded once per radius (no gear's turning shape
// reaches another's hub or rim); other canvases (recordings) get every shape as before. Under a plain
// scale and shift the turning bodies and their hairline bevels are laid by hand into one image
// (`PassPixels`: each body flattened and filled, each bevel stepped as the engine's hairline stroker
// steps it, both coloured from the gradient's own table) and drawn between the two layers.

#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/bubble_pixels.h"

namespace zt::cosmetics {

class ClockworkBorder final : public SetBorder {
public:
    struct Gear {
        int toothCount = 0;
        double pitchRadius = 0;
        double module = 0;  // the train's common circular pitch
        double angle = 0;   // of the centre, seen from the avatar centre
        bool copper = false;
        QPointF centre;     // relative to the avatar centre
        double outerR = 0;  // tip radius
        canvas::Path outline;
        std::optional<canvas::Path> windows;  // spoked gears only
        canvas::Path body;                    // outline and windows, even-odd
        double spin = 1;                      // turning rate relative to the first gear
        double phase = 0;                     // rotation at t = 0

        Gear(int teeth, bool copper, bool spoked, double pitchRadius, double module, double angle,
             double distance, bool shaped = true);
    };

    ClockworkBorder();

    double stillTime() const override { return 1.3; }

    bool small() const { return small_; }
    double trackRadius() const { return rc_; }
    const std::vector<Gear>& gears() const { return gears_; }
    const std::vector<double>& rivets() const { return rivets_; }
    // The offset of the even gears outward (odd inward) that the search chose.
    double offset() const { return offset_; }
    // How many times the offset search laid a train out beyond the first (0: it closed at offset 0).
    int searchLays() const { return searchLays_; }
    // The closing pair's mismatch, in teeth (−0.5..0.5).
    double closingMiss() const;
    // Gear `g`'s drawn rotation at t.
    static double rotationAt(const Gear& g, double t);

    // Sets b's spin and phase so that it meshes with a.
    static void mesh(const Gear& a, Gear& b);

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    // A gear's shading, made once per radius: the light is fixed on screen, so the gradients are
    // laid in the unturned frame and only the teeth turn.
    struct Shading {
        std::shared_ptr<const canvas::Shader> body, outline, windows, rim, hub, axle;
        // The turning parts' gradients as the engine's tables, from `from` to `to` about the centre.
        const quint32* bodyTable = nullptr;
        const quint32* outlineTable = nullptr;
        const quint32* windowsTable = nullptr;
        QPointF from, to;
    };

    void drawGear(canvas::Canvas& canvas, QPointF centre, const Gear& gear, const Shading& shading,
                  double rotation);
    // The parts of drawGear that turn, and those that stay (about the gear's centre).
    void drawTeeth(canvas::Canvas& canvas, const Gear& gear, const Shading& shading, double rotation);
    void drawHub(canvas::Canvas& canvas, const Gear& gear, const Shading& shading);
    // The turning parts laid by hand; false (nothing drawn) where the canvas cannot take them.
    bool teethOnPixels(canvas::Canvas& canvas, QPointF centre, double t);
    void drawTrack(canvas::Canvas& canvas, QPointF centre);
    void drawRivets(canvas::Canvas& canvas, QPointF centre);

    bool small_ = false;
    double rc_ = 0;
    double offset_ = 0;
    int searchLays_ = 0;
    std::vector<Gear> gears_;
    std::vector<double> rivets_;
    std::vector<Shading> shading_;
    std::shared_ptr<const canvas::Shader> rivetShader_;
    canvas::Paint trackPaint_;
    canvas::Paint edgePaint_;
    canvas::Paint rivetPaint_;
    canvas::Paint gearPaint_;
    canvas::Paint bevelPaint_;
    canvas::Paint hubPaint_;
    StillLayer track_;
    StillLayer hubs_;
    double gearReach_ = 0;  // from the avatar centre, past every gear's tips
    PassPixels teeth_;
};

}  // namespace zt::cosmetics
