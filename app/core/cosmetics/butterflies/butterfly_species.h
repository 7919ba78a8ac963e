#pragma once
// The four butterfly species (monarch, morpho, swallowtail, peacock) as fixed data: two wing outlines
// each, four recorded wing pictures (fore and hind wing, upper side and underside), the body and
// light colours, size and wing-beat rate. Shared by the butterflies scene and the monarch effect.
//
//     const Species& monarch = Species::all()[0];
//     monarch.foreTop.playback(canvas);   // under a wing's 3-D transform, one unit = the wing's length
//
// Wing space: origin at the wing root, +x (u) outward along the span, +y (v) towards the tail; fore
// wings reach forward (tip near (1, −0.5)), hind wings back. The pictures are vector recordings
// made once on each thread, the first time `all` is read there, so they stay sharp at any size and
// tilt; every picture is clipped to its outline and ends with the dark edge line drawn whole.

#include <QPointF>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/path.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics::butterflies {

using ShaderRef = std::shared_ptr<const canvas::Shader>;

struct Species {
    canvas::Path forePath;
    canvas::Path hindPath;
    canvas::Picture foreTop;
    canvas::Picture foreUnder;
    canvas::Picture hindTop;
    canvas::Picture hindUnder;
    canvas::Color body;
    canvas::Color fur;    // the light patch on the thorax
    ShaderRef sheen;      // over the upper side of a lit wing
    canvas::Color shade;  // over a wing turned from the light
    double iridescence = 0;
    double size = 1;
    double beatRate = 1;  // beats per second

    // [monarch, morpho, swallowtail, peacock]; index 0 is the monarch.
    static const std::vector<Species>& all();
    // The sheen of opaque white, over the underside of a lit wing of any species.
    static const ShaderRef& plainSheen();
};

// The painting vocabulary of one wing picture: fills, margin bands, spots and veins placed along the
// outline's first contour by fractions of its length L (0 at the root end of the leading edge, out
// to the tip, round the margin, back along the inner edge and its closing segment to 1).
class WingPainter {
public:
    WingPainter(canvas::Canvas& canvas, const canvas::Path& outline);

    void fill(const ShaderRef& shader);
    // The contour between from·L and to·L.
    canvas::Path part(double from, double to) const;
    // A margin band `width` wide inside the wing along that stretch of edge.
    void band(canvas::Color colour, double from, double to, double width);
    // The point `inset` inside the outline at fraction `at` (clamped), or outside it when neither side
    // of the edge there lies inside.
    QPointF inside(double at, double inset) const;
    void spots(std::initializer_list<double> ats, canvas::Color colour, double inset, double radius);
    // Rings (radius, colour) from the outside in, ovals `squash` times as high as wide.
    void eye(QPointF centre, std::initializer_list<std::pair<double, canvas::Color>> rings,
             double squash = 1);
    void veins(QPointF origin, std::initializer_list<double> ats, canvas::Color colour, double width,
               double bow = 0.06);
    // The dark edge line round the whole outline.
    void outline();

    canvas::Canvas& canvas() { return canvas_; }
    // The contour point at fraction `at` (clamped).
    QPointF at(double at) const;

private:
    canvas::Canvas& canvas_;
    const canvas::Path& outline_;
    canvas::PathMeasure measure_;
    const canvas::PathMetric* contour_ = nullptr;
    double length_ = 0;
};

// The seven outlines (a new path each call).
canvas::Path foreRounded();
canvas::Path forePointed();
canvas::Path foreBroad();
canvas::Path hindRounded();
canvas::Path hindBroad();
canvas::Path hindTailed();
canvas::Path hindScalloped();

// The outline clipped, painted and edged, recorded.
canvas::Picture wingPicture(const canvas::Path& outline, const std::function<void(WingPainter&)>& painter);
// A radial gradient at the wing-space point `centre`; `stops` empty: even.
ShaderRef radial(QPointF centre, std::vector<canvas::Color> colours, double radius,
                 std::vector<double> stops = {});
// A linear gradient from the origin to `to` with even stops.
ShaderRef linear(QPointF to, std::vector<canvas::Color> colours);
// Root to tip: the colour at alpha 0.35, itself, at alpha 0.5 (stops 0, 0.55, 1).
ShaderRef sheenOf(canvas::Color colour);

}  // namespace zt::cosmetics::butterflies
