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
#include <array>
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

// The geometry of a gradient made by `radial`, `linear` or `sheenOf` (wing units).
struct GradientSpec {
    bool radial = false;
    QPointF from;  // the centre of a radial one
    QPointF to;
    double radius = 0;
    std::vector<canvas::Color> colours;
    std::vector<double> stops;  // empty: even
};
// The geometry of a shader those three made, or none.
const GradientSpec* gradientSpecOf(const canvas::Shader* shader);

// One fill of a flat wing picture as data, in picture order: its polygons (wing units, non-zero), a
// solid colour or a gradient, and whether it lies under the picture's clip to the wing's outline.
struct WingShape {
    std::vector<std::vector<QPointF>> polygons;
    canvas::Color colour;
    const GradientSpec* gradient = nullptr;
    bool clipped = true;
    bool evenOdd = false;
};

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
    // Of the flattened table only: the four pictures' fills as data ([fore top, fore under, hind top,
    // hind under]), the curved outlines the pictures clip to, and the flattened outlines' polygons.
    std::array<std::vector<WingShape>, 4> shapes;
    canvas::Path foreClip;
    canvas::Path hindClip;
    std::vector<std::vector<QPointF>> forePolygons;
    std::vector<std::vector<QPointF>> hindPolygons;

    // [monarch, morpho, swallowtail, peacock]; index 0 is the monarch.
    static const std::vector<Species>& all();
    // The same species with every shape of their pictures (the clips aside) and both outlines flattened once into
    // polygons within a fraction of a pixel of a wing up to 200 device pixels long (the scene's): its
    // frames need not cut the curves and a stroke's many rounded corners into lines at every replay.
    // The pixels are those of `all` within a few levels at the wings' edges.
    static const std::vector<Species>& flattened();
    // The sheen of opaque white, over the underside of a lit wing of any species.
    static const ShaderRef& plainSheen();
};

// The painting vocabulary of one wing picture: fills, margin bands, spots and veins placed along the
// outline's first contour by fractions of its length L (0 at the root end of the leading edge, out
// to the tip, round the margin, back along the inner edge and its closing segment to 1).
class WingPainter {
public:
    // `flat`: every shape is drawn as the polygons of its flattened outline (see Species::flattened).
    WingPainter(canvas::Canvas& canvas, const canvas::Path& outline, bool flat = false);
    // With `flat`, every fill drawn is also appended to `shapes` (marked `clipped`).
    void keepShapes(std::vector<WingShape>* shapes, bool clipped);

    void fill(const ShaderRef& shader);
    // A path, circle or line in `paint` (a stroke drawn as the fill of its outline).
    void draw(const canvas::Path& path, const canvas::Paint& paint);
    void circle(QPointF centre, double radius, const canvas::Paint& paint);
    void line(QPointF from, QPointF to, const canvas::Paint& paint);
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
    // What a stroke of `paint` along `path` covers, filled in the same paint. A wing picture is
    // replayed every frame under a new transform, and a raster stroke is worked out anew each time:
    // the outline is the same one the raster canvas's stroker makes (in the path's own space,
    // whatever the transform), so filling it draws the same pixels for a fraction of the work.
    void strokeAsFill(const canvas::Path& path, const canvas::Paint& paint);

    canvas::Canvas& canvas_;
    const canvas::Path& outline_;
    canvas::PathMeasure measure_;
    const canvas::PathMetric* contour_ = nullptr;
    double length_ = 0;
    bool flat_ = false;
    std::vector<WingShape>* shapes_ = nullptr;
    bool clipped_ = true;
    // Draws a flat path and keeps it when asked.
    void drawFlat(const canvas::Path& path, const canvas::Paint& paint);
};

// The seven outlines (a new path each call).
canvas::Path foreRounded();
canvas::Path forePointed();
canvas::Path foreBroad();
canvas::Path hindRounded();
canvas::Path hindBroad();
canvas::Path hindTailed();
canvas::Path hindScalloped();

// The outline clipped, painted and edged, recorded (`flat`: see Species::flattened).
canvas::Picture wingPicture(const canvas::Path& outline, const std::function<void(WingPainter&)>& painter,
                            bool flat = false, std::vector<WingShape>* shapes = nullptr);
// A radial gradient at the wing-space point `centre`; `stops` empty: even.
ShaderRef radial(QPointF centre, std::vector<canvas::Color> colours, double radius,
                 std::vector<double> stops = {});
// A linear gradient from the origin to `to` with even stops.
ShaderRef linear(QPointF to, std::vector<canvas::Color> colours);
// Root to tip: the colour at alpha 0.35, itself, at alpha 0.5 (stops 0, 0.55, 1).
ShaderRef sheenOf(canvas::Color colour);

}  // namespace zt::cosmetics::butterflies
