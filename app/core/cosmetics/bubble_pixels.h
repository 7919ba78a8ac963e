#pragma once
// Moving bubble passes composed per pixel instead of drawn as vector shapes each frame:
// `CoverageStack` for shapes that stay put while their colours move, `PassPixels` for many small
// moving glows and shapes (outlines that change at every frame filled through the canvas kit's
// `PolygonCoverage`). They give the pixels of the vector drawing within a few levels of rounding (at most 8)
// and draw one image on whole device pixels of a raster canvas.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/polygon_coverage.h"

namespace zt::cosmetics {

// A moving pass of shapes that stay put while their colours move (a gradient turning round them or
// sliding along them, an opacity humming): each shape's coverage is rasterised once per bubble size,
// corner radius and device mapping (the canvas's transform up to whole device pixels), and a frame
// composes the shapes per pixel from those coverages into one image laid on the device pixels. The
// pixels are those of drawing the shapes with their paints within a few levels of rounding; no
// shader is evaluated and nothing is flattened or stroked per frame. Only a raster canvas takes the
// image; `prepare` is false on any other and the caller draws the vector form. Per-frame work
// allocates nothing; one object per painter.
class CoverageStack {
public:
    // Entries of a colour ramp over one period.
    static constexpr int kRamp = 1024;
    static constexpr int kMaxLayers = 8;

    // How a layer is kept: its coverage (drawn in a solid colour or a ramp each frame), or, for a
    // layer whose colour never changes, its pixels as drawn (thin strokes that the raster engine
    // blends twice at some pixels keep those).
    enum class Kind { Solid, Ramp, Painted };
    // What one layer draws in a frame: a solid premultiplied colour, or a ramp (kRamp premultiplied
    // entries, opacity applied) looked up at the pixel's ramp position plus `shift`, wrapped to one
    // period; composited source-over or added. A painted layer is laid source-over as it was drawn.
    struct Source {
        const quint32* ramp = nullptr;
        quint32 solid = 0;
        double shift = 0;
        bool plus = false;
    };
    // Draws layer i's shape with its own stroke (in the bubble's coordinates) in `colour` under
    // `mode`, or a painted layer with its own paint.
    using DrawShape =
        std::function<void(canvas::Canvas&, int layer, canvas::Color colour, canvas::BlendMode mode)>;
    // A ramp layer's position (in periods) at a point of the bubble; other layers are never asked.
    using RampAt = std::function<double(int layer, QPointF local)>;

    // True when the canvas is a raster canvas; the coverages are then those of `size` and `radius`
    // (whatever else the shapes or painted layers depend on must be in `key`) under the canvas's
    // mapping, rebuilt when any of them changed. `bounds` (bubble coordinates) holds every shape.
    bool prepare(canvas::Canvas& canvas, const QRectF& bounds, QSizeF size, double radius, quint64 key,
                 std::span<const Kind> kinds, const DrawShape& shapes, const RampAt& rampAt);
    // Composes the layers over clear pixels in order and draws the image on the canvas's device
    // pixels (added when `plus`, else source-over). After a true `prepare` on the same canvas.
    void draw(canvas::Canvas& canvas, std::span<const Source> sources, bool plus);

    // `colours` spread evenly over one period (the ends at 0 and 1), interpolated per component, as a
    // ramp of kRamp premultiplied entries with `opacity` applied; written into `out`.
    static void ramp(std::span<const canvas::Color> colours, double opacity, std::array<quint32, kRamp>& out);
    // A ramp with every entry scaled by `opacity` as a painter's opacity scales a gradient.
    static void scaled(const std::array<quint32, kRamp>& from, double opacity,
                       std::array<quint32, kRamp>& out);
    // A colour premultiplied, as a solid source.
    static quint32 solid(canvas::Color colour);

    int pixels() const { return int(offsets_.size()); }
    int builds() const { return builds_; }

private:
    QTransform phase_;  // the device mapping less its whole-pixel shift
    QSizeF size_;
    double radius_ = -1;
    quint64 key_ = 0;
    int layers_ = 0;
    bool built_ = false;
    int builds_ = 0;
    QPoint whole_;  // the whole-pixel shift of this frame's mapping
    QRect box_;     // the image's device pixels under `phase_`
    QImage image_;
    std::vector<qint32> offsets_;  // the pixels any shape covers, as indexes into the image
    // Per layer, only the pixels its shape covers, layer after layer: entries [first_[l], first_[l + 1]).
    // A frame composes layer by layer into `composed_` (one pixel per offset), so a thin layer costs
    // only its own pixels.
    std::array<int, kMaxLayers + 1> first_{};
    std::vector<qint32> at_;  // the entry's pixel, as an index into `offsets_`
    std::vector<quint8> coverage_;
    // Solid layers: the coverages of the stroke's passes over the pixel (thin strokes pass some
    // twice; the second is 0 for one pass), so a translucent colour blends as the raster engine
    // blends it.
    std::vector<std::array<quint8, 2>> passes_;
    std::vector<float> positions_;  // ramp positions (ramped layers)
    std::vector<quint32> painted_;  // painted layers' pixels
    std::vector<quint32> composed_;
    std::array<Kind, kMaxLayers> kinds_{};
};

// A unit shape drawn at many sizes and turns (a leaf, a petal, a stroke's outline) flattened once per
// fineness, as polygons that stray at most a fortieth of a device pixel from its curves at the scale
// asked for: the raster engine flattens such small curves finer still, so their fills come within a
// level or two of its own. The fineness doubles from level to level, and each level is made the first
// time a scale needs it. One object per painter, used by one thread at a time.
class FlatShape {
public:
    explicit FlatShape(const canvas::Path& path);
    // The polygons for `scale` device pixels per unit of the path.
    std::span<const std::vector<QPointF>> at(double scale);

private:
    static constexpr int kLevels = 10;
    canvas::Path path_;
    std::array<std::vector<std::vector<QPointF>>, kLevels> levels_;
    std::array<bool, kLevels> made_{};
};

// Whether the raster engine lays a stroke of `width` drawn under `onCanvas` (a canvas transform) on a
// canvas of `deviceScale` with its hairline stroker: at most a device pixel wide under a mapping that
// keeps angles. A wider stroke it fills as the outline its stroker makes (`strokeOutlineOf`).
bool strokedAsHairline(const QTransform& onCanvas, double deviceScale, double width);

// What a painter laying pixels by hand needs of the canvas's mapping beyond moving and scaling.
struct HandLaidNeeds {
    // Neither scale flips (both positive).
    bool upright = false;
    // A positive scale the same across and down (within a billionth of it).
    bool evenScale = false;
    // A finite shift within 1e7 device pixels.
    bool withinReach = true;
};

// The canvas's mapping to device pixels where pixels may be laid by hand: a raster canvas that only moves
// and scales, by non-zero amounts, meeting `needs`; otherwise nothing (the caller draws through the canvas).
std::optional<QTransform> handLaidDevice(canvas::Canvas& canvas, HandLaidNeeds needs = {});

// Whether the canvas is a raster one whose clip leaves `square` whole. A layer opened under a clip
// that cuts into it is cut to the clip's bounds, and the raster engine lays shapes and strokes that
// cross those bounds otherwise than onto pixels composed by hand over the whole square (a clip laid
// over an image of stacked shapes is not the clip of each shape).
bool clipHolds(canvas::Canvas& canvas, const QRectF& square);

// Lays the `dirty` pixels of an image of device pixels, whose top-left sits on device pixel `origin`,
// one to one onto `canvas` (through its clip) at `opacity`, then clears them so the image is clear for the
// next frame.
void layDevicePixels(canvas::Canvas& canvas, QImage& image, QPoint origin, const QRect& dirty,
                     double opacity = 1);

// The points the raster engine fills for `path` drawn under `mapping` (its path units to device
// pixels): curves halved as the engine halves a fill's until within a quarter of a device pixel by
// its measure, in the path's own units and by its measure of the mapping's scale, or, `mapFirst`, once
// mapped (a path mapped onto the device before it is drawn or clipped to, as the raster canvas maps a
// clip). Each contour's points (path units, or device pixels when `mapFirst`) are appended to
// `points` and the index of its first to `starts`.
void flattenAsFilled(const canvas::Path& path, const QTransform& mapping, bool mapFirst,
                     std::vector<QPointF>& points, std::vector<size_t>& starts);

class GlowRamp;

// A moving pass of many small pieces (glows, sparks, glyphs, petals) composed per pixel: each piece
// costs the raster engine a set-up (its path flattened and turned into spans, its brush and state
// prepared, a fill of many spans handed to its threads) far above its few pixels. Here a glow is a
// radial ramp looked up per pixel and a shape is a polygon's area coverage blended by hand, in the
// raster engine's byte arithmetic, into one image over the device pixels of the pass's bounds, which
// is laid once source-over. The pixels are those of drawing the pieces in order within a few levels
// of rounding: source-over pieces compose the same over any destination, added ones only over a
// clear one (a layered art's front pass, which runs in a clear layer). Only a raster canvas whose
// mapping is a plain scale and shift (mirrored included) takes it: `begin` is false on any other
// and the caller draws the vector form. Per-frame work allocates nothing once sized; one object per
// painter, drawn by one thread at a time. While a pass runs it composes into an image its thread
// lends to one pass at a time: a screen of painters drawn in turn then works in one image the cache
// holds, not one cold image a painter (a pass begun inside another's keeps an image of its own).
// Points less `shift` put on the 64ths of a pixel the raster engine's rasteriser holds an outline's
// points in: each coordinate v becomes round(64 v) / 64, halves away from zero. `withinInt32`: the
// caller knows every 64 v lies within ±2^30 (a faster path giving the same doubles).
void roundTo64ths(QPointF* points, size_t n, QPointF shift, bool withinInt32);

struct PassScratch;
class PassPixels {
public:
    PassPixels() = default;
    PassPixels(const PassPixels&) = default;
    PassPixels& operator=(const PassPixels&) = default;
    ~PassPixels();

    // Starts a pass over `bounds` (bubble coordinates; pieces beyond it are cut off). False, and
    // nothing to do, on a canvas that cannot take the image.
    bool begin(canvas::Canvas& canvas, const QRectF& bounds);
    // The same composed straight onto `pixels`, the premultiplied image the canvas itself draws on
    // (its device pixels one to one, with no clip): each piece blends over what the canvas and the
    // pieces before it drew, as the raster engine blends it there, so added pieces with soft edges
    // saturate as they would (which a pass added onto the canvas afterwards cannot give), and `end`
    // has nothing to lay. The caller vouches for the image; `clip` is not for such a pass.
    bool begin(canvas::Canvas& canvas, const QRectF& bounds, QImage& pixels);
    // The glow `ramp.draw(canvas, paint, centre, radius, t, alpha, 0, stretch)` paints with a paint in
    // source-over (or plus) mode.
    void glow(const GlowRamp& ramp, QPointF centre, double radius, double t, double alpha, double stretch,
              bool plus);
    // A unit circle's radial ramp (kRamp premultiplied entries from the centre out, clear at the rim,
    // as `GlowPixels::rampOf` reads a shader's) at `opacity` (the paint's alpha byte) over the ellipse
    // of radii rx, ry round `centre`: what a circle of radius 1 filled with that shader draws under a
    // scale by rx, ry there. Every pixel whose centre lies inside takes the ramp at its distance.
    void radialRamp(const quint32* ramp, quint32 opacity, QPointF centre, double rx, double ry, bool plus);
    // Closed polygons (non-zero, like the raster engine's fill of them, or even-odd), each point mapped
    // by `local` into bubble coordinates, filled in `colour` (its alpha the fill's).
    void fill(std::span<const std::vector<QPointF>> polygons, const QTransform& local, canvas::Color colour,
              bool plus, bool evenOdd = false);
    void fill(std::span<const QPointF> polygon, const QTransform& local, canvas::Color colour, bool plus);
    // Where a path's curves are flattened: in its own units (a path drawn under the canvas's mapping)
    // or once mapped by `local` (a path mapped first and then drawn). The raster engine's measure of
    // flatness changes with a turn, so the two differ on a turned path. `Close` flattens the mapped
    // curves until they stray at most a hundredth of a device pixel from their chords instead: the
    // engine halves a curve shorter than a unit of its path until its pieces are a quarter of a pixel
    // long, many times finer than its pixels need, and a path of many small curves (a creature of
    // ovals and capsules in units of its own size) then spends most of its fill on those pieces. Its
    // pixels are the engine's within a level or two.
    enum class Curves { Own, Mapped, Close };
    // A path (its curves flattened as the raster engine flattens a fill's, within a quarter of a
    // device pixel by its measure in the units `curves` names) mapped by `local`, filled in `colour`
    // by the path's fill rule.
    void fillPath(const canvas::Path& path, const QTransform& local, canvas::Color colour, bool plus,
                  Curves curves = Curves::Own);
    // One closed contour of cubic curves, from `start` through each curve's two control points and end
    // in `curves` (three points a curve), filled as `fillPath` fills a path of those curves in its own
    // units (non-zero), without a path built for it.
    void fillCurves(QPointF start, std::span<const QPointF> curves, const QTransform& local,
                    canvas::Color colour, bool plus);
    // The same contour (in bubble coordinates) filled source-over with the linear gradient of `table`
    // from `from` to `to`, as `fillPathLinear` fills a path of those curves.
    void fillCurvesLinear(QPointF start, std::span<const QPointF> curves, const quint32* table, QPointF from,
                          QPointF to);
    // The same path filled source-over (or added, `plus`) with the linear gradient of `table` from
    // `from` to `to` (bubble coordinates).
    void fillPathLinear(const canvas::Path& path, const QTransform& local, const quint32* table, QPointF from,
                        QPointF to, Curves curves = Curves::Own, bool plus = false);
    // How a piece is laid over what the pass holds: source-over, added, or source-atop (only where the
    // pass already holds something, and in its share of it, as in a layer the piece is drawn into).
    enum class Lay { Over, Plus, Atop };
    // A linear gradient in a piece's own units: `table` (`gradientTable`, any opacity already applied)
    // from `from` to `to`, padded, repeated or mirrored beyond them as the engine tiles its brushes.
    struct Linear {
        const quint32* table = nullptr;
        QPointF from;
        QPointF to;
        canvas::TileMode tile = canvas::TileMode::Clamp;
    };
    // A path filled in `colour` by its fill rule, or with `shade` as a shader of a piece drawn under
    // `local` shades it, laid as `lay` says; its curves flattened as for `fillPath`.
    void fillPath(const canvas::Path& path, const QTransform& local, canvas::Color colour, Lay lay,
                  Curves curves = Curves::Own);
    void fillPathLinear(const canvas::Path& path, const QTransform& local, const Linear& shade, Lay lay,
                        Curves curves = Curves::Own);
    // Closed polygons mapped by `local` into bubble coordinates, filled source-over with the linear
    // gradient of `table` from `from` to `to` (bubble coordinates).
    void fillLinear(std::span<const std::vector<QPointF>> polygons, const QTransform& local,
                    const quint32* table, QPointF from, QPointF to);
    // A closed polygon (bubble coordinates) filled source-over with the linear gradient of `table`
    // (kRamp premultiplied entries, `gradientTable`) from `from` to `to`, padded beyond them.
    void fillLinear(std::span<const QPointF> polygon, const quint32* table, QPointF from, QPointF to);
    // Closed polygons mapped by `local` into bubble coordinates (non-zero, or even-odd), filled
    // source-over with the radial gradient of `table` (kRamp premultiplied entries, opacity applied)
    // round `centre` out to `radius` in the polygons' own units, as a shader of a piece drawn under
    // `local` shades it, padded beyond the radius; first filled in `beneath` (a second fill of the
    // same outline under it, as one coverage) unless that is clear.
    void fillRadial(std::span<const std::vector<QPointF>> polygons, const QTransform& local,
                    const quint32* table, QPointF centre, double radius, bool evenOdd = false,
                    canvas::Color beneath = canvas::Color(0));
    // The unit disc round 0 under `local` (any turn and stretch into bubble coordinates) filled
    // source-over with the radial gradient of `table` from its centre to its rim, where the ramp must
    // be clear: every pixel whose centre lies inside takes the ramp at its distance, as the engine
    // shades it, and the pixels it covers in part there hold (nearly) nothing either way. Cut by the
    // clip of `clipFills` as the fills are.
    void radialGlow(const quint32* table, const QTransform& local);
    // The canvas's transform at `begin`, and that transform moved to `at`, turned and scaled by the
    // calls the canvas makes for translate, rotate and scale: what a vector form that moves the canvas
    // so draws under, for `hairline`.
    const QTransform& canvasTransform() const { return canvasTransform_; }
    QTransform canvasTransform(QPointF at, double turn, double sx, double sy) const;
    // Whether a stroke of `width` drawn under `onCanvas` (a canvas transform, as above) is one the
    // raster engine lays with its hairline stroker: at most a device pixel wide under a mapping that
    // keeps angles.
    bool hairline(const QTransform& onCanvas, double width) const;
    // A stroke of `width` along `path` drawn under `onCanvas`, as the raster engine's hairline stroker
    // lays it (after a true `hairline`): the points mapped onto the device the engine strokes on (the
    // canvas's image, or a layer opened over the pass) by the matrix the canvas gives it, curves halved
    // until flat, each line stepped pixel by pixel along its longer axis over two pixels across it, the
    // coverage scaled by the width, and every step blended at once, so pixels where two steps meet
    // take two blends. Round or square caps lengthen an open subpath's ends by half a pixel. (The
    // stroker truncates points to 1/64 of a pixel, and a line exactly as tall as wide steps along one
    // axis or the other by a sixty-fourth: points on that grid must round as the engine's do.)
    void hairline(const canvas::Path& path, const QTransform& onCanvas, canvas::Color colour, double width,
                  bool capped, bool plus = false);
    // The same hairline along one open contour of cubic curves, from `start` through each curve's two
    // control points and end in `curves` (three points a curve), without a path built for it.
    void hairlineCurves(QPointF start, std::span<const QPointF> curves, const QTransform& onCanvas,
                        canvas::Color colour, double width, bool capped, bool plus = false);
    // The same hairline (uncapped and source-over unless asked) coloured at each pixel it steps on by
    // the linear gradient of `table` from `from` to `to` (bubble coordinates), as the engine colours a
    // hairline drawn with a gradient pen.
    void hairlineLinear(const canvas::Path& path, const QTransform& onCanvas, const quint32* table,
                        QPointF from, QPointF to, double width, bool capped = false, bool plus = false);
    // What the pieces drew so far, as drawn under a clip to `clip` (bubble coordinates). The clip's
    // coverage is kept while the mapping and the shape stay.
    void clip(const canvas::RRect& clip);
    // From here to the pass's end, every fill (`fill`, `fillPath`, `fillPathLinear`, `fillLinear`) and
    // every `glow` and hairline is drawn as under a clip to `path` mapped by `local` into bubble coordinates:
    // each fill's coverage times the clip's, as the engine cuts a fill's spans by an anti-aliased path clip,
    // so shapes stacked across the clip's edge blend there as they would under it (a clip laid over what they
    // drew together would not). The path is mapped onto the device first, as the canvas maps a clip,
    // and filled by its own rule; null draws the fills unclipped again.
    void clipFills(const canvas::Path* path, const QTransform& local = QTransform());
    // What the pieces drew so far, cut once more by the clip of `clipFills`: a layer opened under a clip
    // has every piece drawn into it cut by that clip, and is then laid through it again, so its edge
    // pixels take the clip's coverage twice. Nothing without such a clip.
    void cutByFillClip();
    // Lays what the pieces drew on the canvas `begin` was given, at `opacity` (0..1, as a layer's paint
    // gives it: an 8-bit alpha).
    void end(canvas::Canvas& canvas, double opacity = 1);

    // The bytes of the image kept between frames: none while the thread's image serves the passes.
    qsizetype bytes() const { return image_.sizeInBytes(); }

    // The raster engine's colour table of a gradient through `colours` at `positions` (0..1, rising;
    // evenly spread when empty), mixed per component and then premultiplied, as the canvas's gradient
    // brushes mix them: made once per list and kept for every painter and thread.
    static const quint32* gradientTable(std::span<const canvas::Color> colours,
                                        std::span<const double> positions = {});
    // The same table (colours and positions of one length) written into `out` (kRamp entries) and not
    // kept: for stops whose opacity changes from frame to frame.
    static void gradientTableInto(std::span<const canvas::Color> colours, std::span<const double> positions,
                                  quint32* out);
    // A polygon of each closed contour of a path of lines (curves flattened first).
    static std::vector<std::vector<QPointF>> polygonsOf(const canvas::Path& path);
    // The outline the raster engine fills for `stroke`'s stroke (wider than a hairline) along `path`:
    // its stroker follows curves within a quarter of the path's unit whatever the mapping, so one
    // outline, filled with `fillPath`, serves a piece at any size and turn. A path of its own.
    static canvas::Path strokeOutline(const canvas::Path& path, const canvas::Paint& stroke);

private:
    void fillViews(const QTransform& local, canvas::Color colour, Lay lay, bool evenOdd = false);
    // A linear shade from `from` to `to` in the units `local` maps into bubble coordinates.
    void setShade(const quint32* table, QPointF from, QPointF to, const QTransform& local = QTransform(),
                  canvas::TileMode tile = canvas::TileMode::Clamp);
    void setRadialShade(const quint32* table, const QTransform& local, QPointF centre, double radius);
    // Flattens `path` into `flat_` and points `views_` at its subpaths: the mapping left for the fill
    // to apply (`local`, or none when the points were mapped before flattening).
    QTransform flatten(const canvas::Path& path, const QTransform& local, Curves curves);
    // Flattens the cubics from `start` (three points each) into `flat_` as one view, as `flatten`
    // flattens a path's curves in the units `toDevice` maps onto the pixels.
    void flattenCurves(QPointF start, std::span<const QPointF> curves, const QTransform& toDevice);
    // Sets up a hairline's colour, opacity and pixels and gives the matrix its points map by; false where
    // nothing is to be drawn.
    bool beginHairline(const QTransform& onCanvas, canvas::Color colour, double width, bool plus,
                       QTransform& m);
    // Steps the `n` mapped points and element types in `hairPoints_` and `hairTypes_` as a hairline;
    // `closed(first, last)` says whether the subpath from element first to last comes back to its start.
    template <typename Closed>
    void strokeHair(int n, bool capped, const Closed& closed);
    void hairlineTo(double x1, double y1, double x2, double y2, int caps);
    void hairlineCubic(QPointF* points, int level, int caps);
    void hairPixel(int x, int y, int coverage);
    void blendRow(quint32* line, const quint8* coverage, int n, quint32 colour, Lay lay);
    void grow(const QRect& box);
    bool open(canvas::Canvas& canvas, const QRectF& bounds, QImage* pixels);
    // Takes the thread's image for a pass over `box` when it is free and not too large, and gives it
    // back clear.
    void borrow(const QRect& box);
    void giveBack();
    // The image the pieces compose into: the pass's own, or the canvas's.
    QImage& pixels() { return onto_ ? *onto_ : image_; }

    QTransform device_;  // bubble coordinates to the image's pixels
    QTransform target_;  // bubble coordinates to the canvas's device pixels
    QTransform canvasTransform_;
    double deviceScale_ = 1;
    // The device the raster engine strokes on: its first pixel on the canvas's device and the pixel
    // ratio its painter scales by (a layer's is 1, an image's its own).
    QPoint strokeOrigin_;
    double strokeRatio_ = 1;
    QRect targetClip_;  // the canvas's clip bounds in its device pixels
    QPoint origin_;     // the image's top-left device pixel on the canvas
    QRect area_;        // the image's pixels in use this pass
    QRect dirty_;       // the pixels pieces drew on
    QImage image_;
    QImage* onto_ = nullptr;
    canvas::PolygonCoverage coverage_;
    std::vector<std::span<const QPointF>> views_;
    std::vector<quint8> clipMask_;  // the clip's coverage over `area_`, row by row
    QTransform clipDevice_;
    QRect clipArea_;
    canvas::RRect clipShape_;
    bool clipKept_ = false;
    // The coverage of the clip every fill is drawn under (`clipFills`) over `area_`, row by row.
    std::vector<quint8> fillMask_;
    bool fillsClipped_ = false;
    // A gradient fill's table and its position at image pixel (x, y): gx·x + gy·y + g0.
    const quint32* shade_ = nullptr;
    double gx_ = 0, gy_ = 0, g0_ = 0;
    canvas::TileMode tile_ = canvas::TileMode::Clamp;
    // A radial fill's offset from its centre at image pixel (x, y), in radii: r0 + x·rx + y·ry.
    bool radial_ = false;
    QPointF r0_, rx_, ry_;
    quint32 beneath_ = 0;  // a solid fill under the shade, premultiplied
    std::vector<QPointF> mapped_;
    std::vector<QPointF> flat_;
    std::vector<size_t> starts_;
    std::vector<quint8> row_;
    std::vector<quint32> columns_;  // a shade's colour for each column of a fill's box
    // A hairline's premultiplied colour, its coverage scale (0..256) and blend.
    quint32 hairColour_ = 0;
    int hairOpacity_ = 0;
    bool hairPlus_ = false;
    QRect hairBox_;
    QPoint hairShift_;  // the stroker's device pixels to the image's
    // A hairline path's points on the stroker's device and their element types, mapped once each.
    // The last hairline's canvas transform and the matrix and scale made of it: kept through a pass.
    QTransform hairFor_;
    QTransform hairMatrix_;
    double hairScale_ = 1;
    bool hairKept_ = false;
    std::vector<QPointF> hairPoints_;
    std::vector<quint8> hairTypes_;
    quint32* bits_ = nullptr;
    int stride_ = 0;
    bool open_ = false;
    // The thread's image `image_` holds while a pass runs (its own is kept there meanwhile); a copy
    // holds none.
    struct Lease {
        Lease() = default;
        Lease(const Lease&) {}
        Lease& operator=(const Lease&) { return *this; }
        PassScratch* from = nullptr;
    };
    Lease lease_;
};

}  // namespace zt::cosmetics
