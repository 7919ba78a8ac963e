#pragma once
// The winter village nameplate: a snowy village at dusk along the right part of the plate. Houses
// with lit windows, snow-laden roofs and icicles stand on a snow bank, a steeple rises behind them,
// pine woods line the hills and a warm glow sits low in a deep blue sky.
//
//     std::unique_ptr<NameplateArt> art = makeWinterVillagePlate();   // the registry does this
//
// The layout (houses with their windows, chimneys and smoke origins, and the near pines) is made on
// the first paint of either pass at a new size and shared by both; a new size replaces it whole.
// The still draws the scene with steady window light; the moving layer brightens most windows with
// a flicker, lets smoke rise from every chimney and a few flakes fall away from the buttons. A pure
// function of its shape and t; UI thread only.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_more.h"

namespace zt::cosmetics {

class WinterVillagePlate : public TablePlate {
public:
    // One house of the village.
    struct House {
        double x;       // centre
        double width;   // of the wall
        double ground;  // y of its foot
        double wall;
        double roof;
        bool gable;     // the gable faces the viewer (else the long side)
        bool timbered;  // timber-framed walls (else logs)
        double depth;   // 0 nearest (right) to 1 farthest (left)
        int index;      // creation number: the seed of its hashes
        std::optional<QRectF> chimney;
        std::optional<QPointF> smoke;  // where chimney smoke leaves
        std::vector<QRectF> windows;

        double apex() const { return ground - wall - roof; }
        double eave() const { return 0.1 * width; }
    };
    // A near pine: its base, height and seed.
    struct Pine {
        QPointF base;
        double height;
        int seed;
    };
    // One smoke puff or snowflake as the moving layer draws it.
    struct Glow {
        QPointF centre;
        double radius;
        double opacity;
        double rampPos;
    };
    static constexpr canvas::Color kHaze = 0xFF4C5888u;

    WinterVillagePlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // Lays the village out for the shape's size unless it already is, right to left from the
    // buttons' room; the houses are kept farthest (leftmost) first.
    void build(const PlateShape& shape);
    const std::vector<House>& houses() const { return houses_; }
    const std::vector<Pine>& pines() const { return pines_; }
    int layouts() const { return layouts_; }
    // A new house's windows (those near the buttons left out), chimney and smoke origin.
    static void layOut(const PlateShape& shape, House& house);
    // 0.66 h.
    static double horizon(const PlateShape& shape);

    void house(canvas::Canvas& canvas, const PlateShape& shape, const House& house) const;
    static void window(canvas::Canvas& canvas, const QRectF& rect, double lineScale, double depth);
    static void chimney(canvas::Canvas& canvas, const House& house,
                        const std::function<canvas::Color(canvas::Color)>& fade);
    static void steeple(canvas::Canvas& canvas, const PlateShape& shape);

    // The flicker's brightness of window i of a house at t; none for the four windows in ten that
    // keep their steady light.
    static std::optional<double> flicker(const House& house, int i, double t);
    // Puff i (of 32) of a house's chimney at t.
    static Glow puff(const PlateShape& shape, const House& house, int i, double t);
    // Flake i (of 16) at t; none while it is invisible or, from 200 px on, over the buttons.
    static std::optional<Glow> flake(const PlateShape& shape, int i, double t);

private:
    std::optional<QSizeF> size_;
    std::vector<House> houses_;
    std::vector<Pine> pines_;
    int layouts_ = 0;
    canvas::Paint windowPaint_;
    GlowRamp smokeRamp_;
    GlowRamp snowRamp_;
    canvas::Paint smokePaint_;
    canvas::Paint snowPaint_;
    // On raster canvases: the windows' glows (added, so in any order) and the smoke and snow (laid
    // over in their order), each blended by hand and laid in one draw.
    GlowPixels windowGlows_;
    GlowPixels smokeGlows_;
};

std::unique_ptr<NameplateArt> makeWinterVillagePlate();

}  // namespace zt::cosmetics
