#pragma once
// Glowing rings round the avatar without blur filters: a band of width w on the circle of radius r
// whose edges fade as if blurred with sigma σ.
//
//     SoftRing::glowOf(canvas, centre, backGlow, m.ring(), 1.2 * m.width + 1.2);
//     canvas.translate(…); canvas.rotate(spin);
//     SoftRing::shadedGlowOf(canvas, sweepPaint, radius, sigma);    // coloured by the paint's shader
//
// The radial profile is the difference of two blurred discs (`SoftDisc::covered` at the outer and the
// inner edge). A plain ring is one colourless quarter image, made synchronously at the canvas's
// raster scale and drawn four times rotated by one atlas call, tinted by the colour; when that image
// would be under 4 or over 640 pixels a side, a radial gradient per colour draws it instead. A shaded
// ring is a mesh of concentric vertex rings whose alphas carry the profile, sampled from the paint's
// shader. On a raster canvas (source-over or plus) both are laid by hand instead, within a level of
// rounding of the atlas and the mesh: a plain ring's coverage is kept per device place (the quarter, the
// centre's fraction of a device pixel and the mapping's scale and turn) and only tinted and blended per
// frame; a shaded ring's pixels take its mesh's interpolated coverage and the shader's colour at their
// centres, without a triangle's set-up for each of its some 1,300 pixel-sized triangles, and under a
// turn and scale (a ring spun with its canvas) which pixels it covers and their angles about the centre
// are kept per device place (the scale, a mirror, the centre's fraction of a device pixel) and only
// turned per frame. Caches (keys in sixteenths of a pixel): 48 quarter images (per pixel ratio), 64
// gradients, 32 meshes within 8 MiB, 256 placed rings within 4 MiB (two bytes a pixel of the quarters'
// square), 256 placed shaded rings within 8 MiB (eight bytes a covered pixel), least recently used out. Any
// thread (frames are drawn ahead on workers): the caches are shared under a lock.

#include <QImage>
#include <QPointF>
#include <memory>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class SoftRing {
public:
    // Nothing when the colour's alpha ≤ 0.004 or width ≤ 0.
    static void draw(canvas::Canvas& canvas, QPointF centre, canvas::Color color, double radius, double width,
                     double sigma, canvas::BlendMode blendMode = canvas::BlendMode::SrcOver);
    // `draw` with the paint's colour, stroke width and blend mode.
    static void glowOf(canvas::Canvas& canvas, QPointF centre, const canvas::Paint& paint, double radius,
                       double sigma);
    // A ring round the canvas origin coloured by the paint's shader (its colour's alpha as opacity).
    static void shadedGlowOf(canvas::Canvas& canvas, const canvas::Paint& paint, double radius, double sigma);

    // r + w/2 + 3 max(σ, 0.01): beyond it the ring is invisible.
    static double reachOf(double radius, double width, double sigma);
    // The ring's coverage (0..1) at distance h from its centre.
    static double coverageAt(double h, double radius, double width, double sigma);
    // Whether `draw` on this canvas takes the quarter image (else the gradient).
    static bool drawsAsImage(const canvas::Canvas& canvas, double radius, double width, double sigma);
    // The ring gradient of an opaque colour, centred at the origin over the reach.
    static std::shared_ptr<const canvas::Shader> gradientOf(canvas::Color color, double radius, double width,
                                                            double sigma);
    // The quarter image for this geometry and pixel ratio (cached).
    static QImage quarterOf(double radius, double width, double sigma, double ratio);

    static int cachedQuarters();
    static int cachedShaders();
    static int cachedMeshes();
};

}  // namespace zt::cosmetics
