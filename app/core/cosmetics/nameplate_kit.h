#pragma once
// The drawing kit of the procedural nameplates: a smooth step, two 1-D fractal noises for skylines
// and ridges, a sampler that turns a height function into points, silhouettes, gradient and fill
// shorthands, soft round and elliptic glows, a blurred pass, a snow-capped pine and a star field.
//
//     const auto ridge = curve([&](double x) { return h * (0.4 + 0.3 * ridged(7, x / 90)); }, -2, w + 2, 2);
//     canvas.drawPath(silhouette(ridge, h + 1), paintOf(0xFF1B2A44));
//     starfield(canvas, QRectF(0, 0, w, 0.6 * h), shape.controls(), 120, 40, shape.scale());
//
// Every routine is a pure drawing call: it makes its own paints and paths and keeps nothing (but the
// glows' ramps, one per colour and thread, which only spare making them again), so a
// plate may call it from its still scene (rasterised once per size) or its moving layer (every
// frame). A paint handed in is changed as each routine says and keeps the change. The constants here
// (octaves, frequency factors, seed steps, stops, thresholds) are part of every plate's look. All
// randomness is `hash01`/`noise1` of the cosmetics kit, seed first. Any thread that paints.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/clip_coverage.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/rasterizer.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

// t²(3 − 2t), t = clamp((x − a) / (b − a), 0, 1); a > b gives a falling step. With a = b, a hard
// step at a.
double smoothstep(double a, double b, double x);

// Fractal value noise in [0, 1): octave i adds 0.5^(i+1)·noise1(seed + 31i, x·2.07^i), normalised.
double fbm(int seed, double x, int octaves = 4);
// Ridged noise in [0, 1]: octave i adds 0.5·0.48^i·(1 − |2·noise1(seed + 17i, x·2.13^i) − 1|)²,
// normalised; it peaks where the noise crosses its middle.
double ridged(int seed, double x, int octaves = 5);

// A new anti-aliased, source-over fill paint of `colour`.
canvas::Paint paintOf(canvas::Color colour);

inline constexpr double kPi = 3.14159265358979323846;

// An opaque colour at `opacity`.
canvas::Color rgbo(int r, int g, int b, double opacity);

// A fill paint drawn by `shader`.
canvas::Paint gradientPaint(std::shared_ptr<const canvas::Shader> shader);

// A fill paint graded from y1 to y2 (the stops evenly spread when none are given).
canvas::Paint verticalPaint(double y1, double y2, std::vector<canvas::Color> colours,
                            std::vector<double> stops = {});

// A stroke paint of `width` with `cap` at its open ends.
canvas::Paint strokeOf(double width, canvas::Color colour, canvas::StrokeCap cap = canvas::StrokeCap::Butt);

// n evenly spread stops i / (n − 1); n at least 2.
std::vector<double> evenStops(int n);
// Gradients that clamp beyond their ends. Without stops two colours sit at 0 and 1, more at evenStops.
std::shared_ptr<const canvas::Shader> linear(QPointF start, QPointF end, std::vector<canvas::Color> colours,
                                             std::vector<double> stops = {});
std::shared_ptr<const canvas::Shader> radial(QPointF centre, std::vector<canvas::Color> colours,
                                             double radius, std::vector<double> stops = {});

// `rect` filled with a gradient from its top edge's centre to its bottom edge's (fillDown), or from
// its left edge's centre to its right edge's (fillAcross).
void fillDown(canvas::Canvas& canvas, const QRectF& rect, std::vector<canvas::Color> colours,
              std::vector<double> stops = {});
void fillAcross(canvas::Canvas& canvas, const QRectF& rect, std::vector<canvas::Color> colours,
                std::vector<double> stops = {});

// (x, f(x)) from x0, adding dx each step while x < x1, then always (x1, f(x1)). With x0 ≥ x1, or a
// step that is not above 0 (or NaN), the single point at x1.
std::vector<QPointF> curve(const std::function<double(double)>& f, double x0, double x1, double dx);
// A closed path down to `baseY`: (first.x, baseY), every point, (last.x, baseY). Empty for no points.
canvas::Path silhouette(const std::vector<QPointF>& points, double baseY);

// What `draw` paints on `canvas`, blurred by (sigma, sigmaY) with transparent edges and composited
// with `blend`, inside a layer of `rect` grown by 3 · max(sigma, sigmaY).
void blurred(canvas::Canvas& canvas, const QRectF& rect, const std::function<void()>& draw, double sigma,
             std::optional<double> sigmaY = std::nullopt,
             canvas::BlendMode blend = canvas::BlendMode::SrcOver);

// A soft round glow: a disc of `radius` with the radial ramp c, c at 0.42, 0.12 and 0 of its alpha
// at 0, 0.3, 0.62, 1. Nothing when radius ≤ 0 or c's opacity ≤ 0.003. A given paint gets the shader
// and keeps it (its blend mode applies).
void softGlow(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, double radius,
              canvas::Paint* paint = nullptr);
// The soft glow's ramp in `rgb`, opaque, about the origin with radius 1 (what `softGlow` scales into
// place on a raster canvas): kept per colour and thread (the last few used), so a glow drawn at every
// frame builds no gradient.
const std::shared_ptr<const canvas::Shader>& unitGlow(canvas::Color rgb);
// The soft glow stretched to the radii rx, ry; nothing when either is ≤ 0.
void ellipseGlow(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, double rx, double ry,
                 canvas::Paint* paint = nullptr);

// Soft glows blended by hand into an image over the plate's device pixels and laid in one draw: for
// plates that draw many glows of ever-changing opacity, each of which would have the canvas's engine
// make its colour ramp anew. A glow is its shader's ramp (a radial gradient of the unit circle round
// 0: `unitGlow`-style, GlowRamp steps) looked up, as the engine shades it, by the distance of each
// pixel centre inside the ellipse, times the opacity; outside the ellipse the ramps are clear, so the
// pixels the engine covers in part there hold (nearly) nothing. Within a rounding step of drawing
// each glow on the canvas, but for the order of glows laid with others in one image.
//
//     if (glows.begin(canvas, shape.size, BlendMode::Plus)) { glows.add(shader, 0.4, centre, rx, ry); …;
//     glows.lay(canvas); }
//
// Keeps one image of the plate's device pixels (dropped on a new map or size) and the ramps of the
// last 32 gradients (4 KB each, with the last shader seen for each). One object per painter and thread.
class GlowPixels {
public:
    // Starts a frame over (0, 0, size) on `canvas` in `mode` (SrcOver or Plus): false where the canvas
    // is not a raster canvas that only scales and moves (draw the glows on it then).
    bool begin(canvas::Canvas& canvas, QSizeF size, canvas::BlendMode mode);
    // A glow of `unit` at `opacity` over the axis-aligned ellipse of radii rx, ry round `centre`
    // (units of the canvas at `begin`).
    void add(const std::shared_ptr<const canvas::Shader>& unit, double opacity, QPointF centre, double rx,
             double ry);
    // Whether a glow of radii rx, ry (units of the canvas at `begin`) has radii of 3 device pixels or more:
    // below that the engine's outline of the ellipse is coarse enough to show in its few pixels, and
    // a caller that may draw it in place draws it on the canvas instead.
    bool takes(double rx, double ry) const { return std::min(rx * device_.m11(), ry * device_.m22()) >= 3; }
    // `ellipseGlow` of `colour` round `centre` of radii rx, ry (`softGlow` where they are equal), drawn
    // with a paint of `opacity`.
    void addSoft(QPointF centre, canvas::Color colour, double rx, double ry, double opacity = 1);
    // `add` for a glow that stands where it stood and keeps its radii from frame to frame, only its
    // opacity changing: the ramp entry and the covers of each of its pixels are kept (12 bytes a
    // pixel, for the last 256 such glows and at most 4 MB, dropped with the image) and each frame
    // only weighs them by the opacity, which lays the bytes `add` lays.
    void addStill(const std::shared_ptr<const canvas::Shader>& unit, double opacity, QPointF centre,
                  double rx, double ry);
    // `addSoft` by way of `addStill`.
    void addSoftStill(QPointF centre, canvas::Color colour, double rx, double ry, double opacity = 1);
    // Lays what was added in the mode of `begin` and clears the image.
    void lay(canvas::Canvas& canvas);

    // The ramp the engine shades `unit` with: 1024 premultiplied colours from distance 0 to 1.
    static const std::array<quint32, 1024>& rampOf(const std::shared_ptr<const canvas::Shader>& unit);

    // Where the processor has the wider lanes, the pixels well inside a glow's rim are laid eight at
    // a time, else four: the same bytes either way. Tests lay them four at a time on this thread to
    // compare.
    static void layFourAtATime(bool four);

private:
    // A pixel of a still glow: where it is in the image (in pixels from its first), the unscaled ramp
    // entry at its distance, whether it lies within a pixel of the rim, and its two rim covers (the
    // share of the ellipse, taken where the weighed entry shows, and the one from the distance).
    struct StillPixel {
        quint32 offset;
        quint32 entry;
        quint8 rim;
        quint8 share;
        quint8 near;
    };
    struct StillGlow {
        quint64 ramp = 0;  // the ramp's serial
        QPointF centre;
        double rx = 0;
        double ry = 0;
        QRect box;  // the image pixels `add` walks for it
        std::vector<StillPixel> pixels;
        quint64 used = 0;
    };
    // The pixels `add` walks for a glow of the ramp at full opacity.
    void record(const std::array<quint32, 1024>& ramp, int last, QPointF centre, double rx, double ry,
                StillGlow& glow) const;

    QImage image_;
    QTransform device_;
    QSizeF size_;
    QRect rect_;   // the device pixels of the image
    QRect dirty_;  // image pixels written since the last lay
    canvas::BlendMode mode_ = canvas::BlendMode::SrcOver;
    std::vector<StillGlow> stills_;
    size_t stillBytes_ = 0;
    size_t nextStill_ = 0;  // where the next still glow is looked for first: the frame's order repeats
    quint64 stillUses_ = 0;
};

// Triangle meshes textured from a sprite whose rows run along the canvas's rows (every vertex's
// texture y is its y times the canvas's vertical device scale; texture coordinates in sprite pixels,
// clamped at its edges), laid by hand into a clear image of an area's device pixels and drawn in one
// draw: for meshes drawn every frame over much of a plate, whose pixels the canvas's triangles
// sample one at a time. A mesh covers the pixels the canvas's rasteriser gives its triangles, and each
// sample is the sprite blended from two neighbouring texels of two rows in 256ths (within 2/255 of
// the canvas's triangles drawn over a clear layer).
//
//     if (meshes.begin(canvas, area)) { meshes.add(sprite, positions, texture, indices); meshes.lay(canvas,
//     paint); }
//
// Keeps one image of the area's device pixels (4 bytes a pixel; dropped on a new map or area), clear
// between lays, and for the last four grids what of them their sway leaves as it was (their cells'
// texels, and a byte per cell and image row). One object per painter and thread.
class RowMeshPixels {
public:
    // Starts over `area` (units of the canvas): false where the canvas is not a raster canvas that
    // only scales and moves, or the image cannot be made (draw the meshes on the canvas then).
    bool begin(canvas::Canvas& canvas, const QRectF& area);
    // A mesh of `positions` (units of the canvas at `begin`) and `texture`, triangles by index triples,
    // over what was added since the last lay. False, and nothing added, for a sprite that is not
    // premultiplied ARGB32.
    bool add(const QImage& sprite, const std::vector<QPointF>& positions, const std::vector<QPointF>& texture,
             const std::vector<quint16>& indices);
    // A mesh of columns + 1 columns of rows + 1 vertices each (column by column, top down), each cell cut
    // across from its top right to its bottom left (the triangles v, v + rows + 1, v + 1 and v + 1,
    // v + rows + 1, v + rows + 2), whose every row of vertices shares one height and whose texture
    // rows follow the canvas's rows (the texture point's height less the device height the same at every
    // vertex), as swaying grass is: laid a row at a time from where the row crosses the cells' edges,
    // with `add`'s pixels (the grid's outer edges found as the edge tests find them) and samples within
    // a 256th of a texel of its. False, and nothing added, for any other mesh (or a sprite that is not
    // premultiplied ARGB32): `add` it.
    bool addGrid(const QImage& sprite, const std::vector<QPointF>& positions,
                 const std::vector<QPointF>& texture, int columns, int rows);
    // Draws what was added with `paint` and clears the image.
    void lay(canvas::Canvas& canvas, const canvas::Paint& paint);
    // `addGrid`, then `lay`: where nothing else waits to be laid and the canvas lays such an image
    // through its clip by hand, each row goes onto the canvas as it is made (the same bytes, without
    // the image's memory passed twice). False, and nothing drawn, where `addGrid` refuses the mesh.
    bool layGrid(canvas::Canvas& canvas, const canvas::Paint& paint, const QImage& sprite,
                 const std::vector<QPointF>& positions, const std::vector<QPointF>& texture, int columns,
                 int rows);

    qsizetype bytes() const { return image_.sizeInBytes(); }

    // Where the processor has the wider lanes, runs are laid eight pixels at a time, else four, and a
    // grid's rows find where they cross its lines four lines at a time, else one: the same bytes either
    // way. Tests lay them four at a time on this thread to compare.
    static void layFourAtATime(bool four);

private:
    struct MeshTriangle {
        canvas::TriangleRows rows;
        // The texture point less half a texel at the centre of the first pixel of its box (of the row at
        // hand, once walking), and its change a pixel right and a row down, in 2^-32 of a texel.
        std::int64_t across[3];
        std::int64_t up[3];
        std::int64_t by;  // across a pixel right in 65536ths of a texel, rounded
        int texelFrom;    // the columns of the sprite its samples may read
        int texelTo;
        int blockWord;  // their blocks' word in a row of SpriteBlocks (−1 across two) and mask there
        quint64 blockMask;
    };
    // Which blocks of 16 texels of each row of a sprite hold a texel that is not clear.
    struct SpriteBlocks {
        static constexpr int kBlock = 16;
        qint64 key = 0;  // the sprite's cache key
        int rows = 0;
        int words = 0;  // per row
        std::vector<quint64> bits;
        // Whether texels from..to of rows fromRow..toRow (clamped to the sprite's) are all clear.
        bool clear(std::int64_t fromRow, std::int64_t toRow, int from, int to) const {
            const int word = wordOf(from, to);
            return word >= 0 ? clearIn(fromRow, toRow, word, maskOf(from, to))
                             : clearAcross(std::clamp<std::int64_t>(fromRow, 0, rows - 1),
                                           std::clamp<std::int64_t>(toRow, 0, rows - 1), from, to);
        }
        // The word of each row that holds the blocks of texels from..to (0 ≤ from ≤ to), −1 where they
        // lie in two, and their mask in it.
        static int wordOf(int from, int to) {
            const int word = from / (64 * kBlock);
            return word == to / (64 * kBlock) ? word : -1;
        }
        static quint64 maskOf(int from, int to) {
            const int lo = from / kBlock % 64;
            const int hi = to / kBlock % 64;
            return ((hi == 63 ? ~quint64(0) : (quint64(2) << hi) - 1)) & ~((quint64(1) << lo) - 1);
        }
        // `clear` with the word and mask of its texels.
        bool clearIn(std::int64_t fromRow, std::int64_t toRow, int word, quint64 mask) const {
            fromRow = std::clamp<std::int64_t>(fromRow, 0, rows - 1);
            toRow = std::clamp<std::int64_t>(toRow, 0, rows - 1);
            for (std::int64_t r = fromRow; r <= toRow; ++r) {
                if ((bits[size_t(r * words + word)] & mask) != 0) {
                    return false;
                }
            }
            return true;
        }
        bool clearAcross(std::int64_t fromRow, std::int64_t toRow, int from, int to) const;
    };
    const SpriteBlocks& blocksOf(const QImage& sprite);

    QImage image_;
    QTransform device_;
    QRectF area_;
    QRect rect_;   // the device pixels of the image
    QRect dirty_;  // device pixels written since the last lay
    // Where `layGrid` lays each row as it is made: the row's pixels (clear between rows) and the rows
    // laying them onto the canvas.
    std::vector<quint32> rowPixels_;
    const canvas::CoverageRows* rowsOut_ = nullptr;
    // A mesh's vertices snapped, its triangles set up, in their order by first row and those crossing
    // the row at hand: kept so a frame allocates nothing.
    std::vector<canvas::FixedPoint> snapped_;
    std::vector<char> snaps_;
    std::vector<MeshTriangle> triangles_;
    std::vector<int> rowStarts_;
    std::vector<quint32> byTop_;
    std::vector<quint32> active_;
    std::vector<qint32> ats_;             // a row's sample points across
    std::array<SpriteBlocks, 4> blocks_;  // of the last sprites seen
    // A grid's vertices on the device (across, and their texture point across) and its rows' heights.
    struct GridPoint {
        double x;
        double t;
    };
    // A cell's texels (as a triangle's), per band of the grid.
    struct GridCell {
        int texelFrom;
        int texelTo;
        int blockWord;
        quint64 blockMask;
        bool inside;  // every texel its samples may read lies inside the sprite
    };
    std::vector<GridPoint> gridPoints_;
    std::vector<double> gridRows_;
    // What of a grid stays while its sway moves only its vertices across: its cells' texels and, for
    // each row of the image, which cells lay nothing there (their texels on the row's sprite rows all
    // clear) and the first and last that may lay something. Kept for the last few grids (a plate's
    // layers take turns), found again by their sprite, texture points, rows' heights and image.
    struct GridRest {
        static constexpr int kUnseen = -1;
        qint64 sprite = 0;
        QSize spriteSize;
        QRect rect;
        double offset = 0;
        int columns = 0;
        int rows = 0;
        std::vector<QPointF> texture;
        std::vector<std::int64_t> heights;  // each row of vertices', snapped
        std::vector<GridCell> cells;        // band by band
        std::vector<int> firstCell;         // per image row: kUnseen, or columns where every cell is clear
        std::vector<int> lastCell;
        std::vector<quint8> clear;  // per image row, a cell at a time
    };
    GridRest& restOf(const QImage& sprite, const std::vector<QPointF>& texture, double offset, int columns,
                     int rows);
    std::array<GridRest, 4> rests_;
    int nextRest_ = 0;
    // A band's lines (across and texels: where its top row crosses each, and the change to its bottom
    // row) and a row's crossings of them and its segments' slopes and sample points.
    std::vector<double> lineX_;
    std::vector<double> lineChangeX_;
    std::vector<double> lineT_;
    std::vector<double> lineChangeT_;
    std::vector<double> rowX_;
    std::vector<double> rowT_;
    std::vector<double> rowSlopes_;
    std::vector<qint32> rowFirst_;
    std::vector<qint32> rowAts_;
    std::vector<qint32> rowSteps_;
    int nextBlocks_ = 0;
};

// A drawing that never changes but for its opacity and where it stands, kept as an image of the
// device pixels it covers and laid from there each frame (the canvas's clip applies): for a glow
// drawn every frame at a new opacity, which the engine would shade pixel by pixel anew. The image is
// drawn once at full opacity on a clear image whose device pixels are the canvas's moved by whole
// pixels, so it holds the very pixels the drawing makes there; laid with the frame's opacity (as the
// engine lays a paint's opacity) it is within a rounding step of the drawing on the canvas at full
// opacity, and within a few 255ths below it (the engine shades a glow drawn at an opacity from a
// ramp made at that opacity; up to 9/255 in a bright, steep glow, 3/255 in the plates' glows). A
// drawing that slides across is kept for `phases` places across a device pixel and laid at the
// nearest (within 1/(2 phases) of a pixel of where it stands); without phases, its exact place.
//
//     if (!glow.lay(canvas, centre, reach, shape.rect(), opacity, BlendMode::Plus, 0, [&](canvas::Canvas& c)
//     { softGlow(c, {}, colour, r); })) { … draw it on the canvas … }
//
// Keeps an image of the drawing's box (4 bytes a pixel) for each place, up to max(phases, 1) places,
// all dropped on a new device scale, reach or clip, and for a cut drawing one strip of 2 · bleed
// device columns by the box's rows. One object per drawing, painter and thread.
class FadingPixels {
public:
    // The drawing `draw` (about the local origin, reaching at most `reach` from it each way) laid at
    // `centre` with `opacity` in `mode`, its pixels kept only inside the rows of `within` (units of the
    // canvas; inside its columns too for a drawing without phases, which is remade where it moves).
    // False, and nothing drawn, where the canvas is not a raster canvas that only scales and moves or
    // the image cannot be made.
    bool lay(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within, double opacity,
             canvas::BlendMode mode, int phases, const std::function<void(canvas::Canvas&)>& draw);

    // As `lay` for a drawing that slides (phases above 0) whose every pixel comes only from what it
    // draws within `bleed` across (units of the canvas; a blur's reach): where a column edge of
    // `within` cuts it, it shows as drawn on pixels cut at that column, as `lay` without phases makes
    // it, though only the pixels within `bleed` of the edge are drawn anew, on a narrow strip; the rest
    // come from its kept uncut place. False, and nothing drawn, where `lay` is, without phases, or where
    // `within` is too narrow for a strip at each edge.
    bool layCut(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within, double bleed,
                double opacity, canvas::BlendMode mode, int phases,
                const std::function<void(canvas::Canvas&)>& draw);

    // The image `lay` lays for the drawing (null where none of it falls inside) and the device pixel
    // its top-left goes on (of the map `plainDevice` gives), kept as `lay` keeps it: for a caller that
    // composes it by hand. False, and nothing kept, where `lay` would be false.
    bool placed(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within, int phases,
                const std::function<void(canvas::Canvas&)>& draw, const QImage*& image, QPoint& at);

    qsizetype bytes() const;

private:
    struct Place {
        QPointF fraction;  // the centre within its device pixel
        QPoint base;       // that pixel when the image was made
        QPoint at;         // the image's top-left, relative to the centre's pixel
        QImage image;
    };
    QTransform scale_;  // the device map's scale, with the reach and clip the places were made for
    QSizeF reach_;
    QRect within_;
    // The place for the centre, made where it is new; `kept` stays null where none of it falls inside.
    bool keep(const QTransform& device, QPointF centre, QSizeF reach, const QRectF& within, int phases,
              const std::function<void(canvas::Canvas&)>& draw, QPoint& base, const Place*& kept);
    // `keep` on the canvas's device map, which it gives in `device`; false also where the canvas has
    // none that only scales and moves.
    bool keepOn(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within, int phases,
                const std::function<void(canvas::Canvas&)>& draw, QTransform& device, QPoint& base,
                const Place*& kept);
    static void layPart(canvas::Canvas& canvas, const QTransform& device, const QImage& image,
                        const QRect& source, QPoint at, double opacity, canvas::BlendMode mode);

    std::vector<Place> places_;  // most recent last
    QImage strip_;               // the pixels next to a cutting edge, remade each frame
};

// A fir of `height` standing on `base`: the trunk, then five tiers in `paint`, then (with `snow`)
// the snow caps of the tiers.
void pine(canvas::Canvas& canvas, QPointF base, double height, const canvas::Paint& paint, int seed,
          const canvas::Paint* snow = nullptr);

// Up to `count` stars in `area` of size unit `size`, none within 2 px of `avoid`; `where` (when
// given) is the chance, 0..1, that a star at a point survives. Star i hashes only on i, so skipping
// one moves no other. About 3·bright of the stars glow and 0.5·bright sparkle.
void starfield(canvas::Canvas& canvas, const QRectF& area, const QRectF& avoid, int count, int seed,
               double size, double bright = 0.015, const std::function<double(QPointF)>& where = {});

// Two premultiplied pixels mixed, every channel a · (256 − w) + b · w over 256, rounded: one step of a
// bilinear sample laid by hand.
inline quint32 mixPixels(quint32 a, quint32 b, quint32 w) {
    const quint32 iw = 256 - w;
    const quint32 rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const quint32 ag =
        (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace zt::cosmetics
