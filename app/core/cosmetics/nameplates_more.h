#pragma once
// The collection nameplates: full scenes that must still leave two places of a plate quiet, the
// name side at the left and the row's buttons at the right end. Here the margin routines every
// collection plate measures with, the tiled band that scrolls repeating scenery cheaply, and two
// plates: the sea of clouds (a sunset peak over drifting cloud banks) and the dragonhide (rows of
// scales with a sheen sweeping across them).
//
//     canvas.saveLayer(shape.rect(), canvas::Paint());
//     paintArt(canvas, shape);
//     fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));   // restores the layer
//     if (!nearButtons(shape, window)) canvas.drawRect(window, light);
//
// The margins are pure functions of the shape. A `TiledBand` rasterises one period of its scenery
// once per plate class, size, period and pixel ratio (through the plate's shared rasters) and then
// only slides the image under a fixed rectangle; until its raster is ready it draws nothing, and
// the sprite registry's `ready` brings the repaint. Layouts (the dragonhide's scales) are made on
// the first paint of either pass at a new size and shared by both. UI thread only; a plate's paints
// and bands are its own and are changed while it paints.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class ShaderImage;

// ---- Margins ----

// min(0.18 w, 70): where a plate's art begins to fade in from the name side.
double artFrom(const PlateShape& shape);
// min(0.62 w, 340): where the art is at full strength.
double artTo(const PlateShape& shape);
// Closes a layer the caller opened over the plate: keeps its pixels through a destination-in
// gradient over the plate grown by 2, clear at `from`, 0x59/255 at 45 % of the way and opaque from
// `to` on, then restores.
void fadeInLayer(canvas::Canvas& canvas, const PlateShape& shape, double from, double to);
// x · smoothstep(150, 260, w): the room a plate leaves before the buttons (none up to 150 px wide).
double buttonsRoom(const PlateShape& shape, double x);
// Whether `rect` shares area with `controls` grown by `margin` (touching edges do not count).
// Always false on plates narrower than 200: they keep every detail.
bool nearButtons(const PlateShape& shape, const QRectF& rect, double margin = 6);

// ---- Painted part ----

// A kept plate raster laid every frame in a mode where a clear pixel changes nothing (source-over,
// plus) that is clear over much of the plate: on a raster canvas that only scales and moves and
// lays its pixels one to one, only the rectangle round the pixels that are not clear is drawn (found
// once per image, two clear pixels kept round it, so filtered samples at its edges read what the
// whole image holds there). One object per drawn raster and painter.
class PaintedPart {
public:
    // `image` over `target` as drawImageOver draws it.
    void draw(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
              const canvas::Paint* paint = nullptr);
    // The rectangle round the pixels of `image` that are not clear, grown by `margin` and cut to the
    // image; empty for a clear image.
    static QRect paintedRect(const QImage& image, int margin);

private:
    qint64 key_ = 0;
    QRect part_;
};

// ---- Tiled band ----

// A horizontally repeating strip of plate scenery, scrolled by sliding its image pattern. One band
// belongs to one plate object.
class TiledBand {
public:
    // Draws one period as tile(canvas, margin): the content for x in −margin..period + margin,
    // repeating with the period.
    using Tile = std::function<void(canvas::Canvas&, double margin)>;
    static constexpr double kMargin = 24;

    explicit TiledBand(QString name);

    // The band over `rect` (which stays put) with its pattern moved right by offset mod period;
    // nothing while the band's raster is not ready. On a raster canvas that only scales and moves,
    // the pattern's pixels over the rectangle are blended into a frame image of the band's own and
    // drawn with one image draw (within a step of the canvas's own sampling, which costs twenty
    // times more pixel by pixel).
    void paint(canvas::Canvas& canvas, const NameplateArt& art, const PlateShape& shape, const Tile& tile,
               const QRectF& rect, double period, double offset);
    // One period as a sprite, "<name>-band" (period × h), cut from the plate raster "<name>-wide"
    // ((period + 48) × h) so that blurs across the seam join; null while pending or after a failure.
    std::shared_ptr<const ShaderImage> band(const NameplateArt& art, const PlateShape& shape,
                                            const Tile& tile, double period) const;
    // What `paint` lays on a raster canvas that only scales and moves (`device`: its map from the
    // plate's units to device pixels) into a layer clipped to `rect` (which weighs the rectangle's
    // edge pixels by their coverage once more), blended source-over into `frame`, an image of the
    // device pixels from `origin` on: for a plate that lays several bands in a layer of their own as
    // one image (`changed` grows by the device pixels it may have changed). False, and nothing
    // blended, while the band's raster is not ready.
    bool blendOnto(QImage& frame, QPoint origin, const QTransform& device, const NameplateArt& art,
                   const PlateShape& shape, const Tile& tile, const QRectF& rect, double period,
                   double offset, QRect& changed);

    // Whether the bands blend the rows they lay one texel a device pixel eight pixels at a time (on
    // by default where the processor has AVX2, never while `setPlainLanes` forces the plain twins; the bytes
    // are those of four at a time either way). Tests switch it to compare the two.
    static bool& wideRows();

    const QString& name() const { return name_; }
    // The image whose pattern the band's paint carries (null before the first ready frame).
    const std::shared_ptr<const ShaderImage>& boundImage() const { return bound_; }

private:
    // The pattern's remainder of `offset` in 0..period.
    static double remainder(double offset, double period);
    void bind(const std::shared_ptr<const ShaderImage>& image, const PlateShape& shape);
    // The coverage of `rect` on the device pixels of `device`, kept in mask_ over maskRect_.
    void cover(const QTransform& device, const QRectF& rect);
    // Blends the band's pattern, moved right by `o`, over `region` of the frame (device pixels; the
    // frame's first pixel is device pixel `origin`, `device` maps the plate's units there), at the
    // coverage of `mask` over `maskRect` (taken twice with `twice`). Returns the device pixels it may
    // have changed: one to one, rows whose texels are all clear are left as they are.
    QRect blendInto(QImage& frame, QPoint origin, const QRect& region, const QTransform& device,
                    const QImage& mask, const QRect& maskRect, double o, bool twice) const;
    // `blendInto` where one texel spans one device pixel across (the plate drawn at its own ratio).
    QRect blendOneToOne(QImage& frame, QPoint origin, const QRect& region, const QTransform& toShader,
                        const QImage& mask, const QRect& maskRect, bool twice) const;

    QString name_;
    canvas::Paint pattern_;
    std::shared_ptr<const ShaderImage> bound_;
    // Kept across frames: the frame image and the coverage of the band's rectangle.
    QImage frame_;
    QImage mask_;
    // One row's texels, gathered where they wrap or mix two rows (as long as the band is wide).
    mutable std::vector<quint32> run_;
    // Which rows of the bound image hold a texel that is not clear.
    std::vector<char> paintedRows_;
    QRectF maskFor_;
    QRect maskRect_;
};

// ---- Sea of clouds ----

// One bank of cloud billows.
struct CloudLayer {
    int seed;
    double level;  // of the billow tops, times h
    double size;   // billow size, times u
    double depth;  // times h
    canvas::Color light;
    canvas::Color body;
    canvas::Color shade;
    double speed;  // logical px per second at scale 1 (moving banks only)
    double blur;   // times the plate scale
};

class SeaOfCloudsPlate : public TablePlate {
public:
    // The far bank of the still scene and the two drifting banks, higher and slower first.
    static const CloudLayer kStillLayer;
    static const CloudLayer kMovingLayers[2];

    SeaOfCloudsPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // (w − 1.55 u, 0.47 h).
    static QPointF sun(const PlateShape& shape);
    // w − 2.9 u.
    static double peakX(const PlateShape& shape);
    // The snow-capped mountain in a layer of its own, its foot dissolving into the clouds.
    static void peak(canvas::Canvas& canvas, const PlateShape& shape);
    // One bank whose billows repeat every `period`, over x0..x1, blurred as a whole.
    static void paintLayer(canvas::Canvas& canvas, const PlateShape& shape, const CloudLayer& layer,
                           double period, double x0, double x1);
    // The bank's outline (non-zero fill): a solid underside and the billows of three copies one
    // period apart that come within two cells of x0..x1.
    static canvas::Path billows(const PlateShape& shape, const CloudLayer& layer, double period, double x0,
                                double x1);
    // max(3, round(period / (0.7 u · size))).
    static int billowCount(const PlateShape& shape, const CloudLayer& layer, double period);
    // The band period: the plate width.
    static double period(const PlateShape& shape);
    // Where the moving banks draw: (artFrom, 0.36 h) to (w, h).
    static QRectF bandRect(const PlateShape& shape);
    // The warm tint on the moving banks: the sun moved down by 0.15 h, radius 3.2 u.
    static QPointF tintCentre(const PlateShape& shape);
    static double tintRadius(const PlateShape& shape);
    // Where the moving banks' fade is full: min(0.7 w, artTo + 40).
    static double fadeEnd(const PlateShape& shape);

    const TiledBand& band(int i) const { return bands_[i]; }

private:
    TiledBand bands_[2];
    canvas::Paint tint_;
    // The warm tint's colours and the fade's mask on the moving banks' device pixels, drawn once and
    // laid at every frame (source-atop and destination-in) instead of shading both gradients anew.
    FadingPixels tintPixels_;
    FadingPixels fadePixels_;
    // Both banks' pixels over the band, kept across frames.
    QImage frame_;
};

// ---- Dragonhide ----

class DragonhidePlate : public TablePlate {
public:
    // One scale of the hide.
    struct Scale {
        QPointF anchor;  // the middle of its straight top edge
        double angle;
        double width;   // of the top edge
        double height;  // from the top edge to the point
        double tone;    // 0..1 along the hide's colours
    };

    DragonhidePlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // Lays the scales out for the shape's size unless they already are: ten waving rows, bottom
    // first, odd rows half a step further right.
    void build(const PlateShape& shape);
    const std::vector<Scale>& scales() const { return scales_; }
    // How many layouts were made (one per new size).
    int layouts() const { return layouts_; }
    // Every scale, each with its drop shadow, lit and dark halves, sheen, rim and outline, then the
    // top and bottom vignette.
    void hide(canvas::Canvas& canvas, const PlateShape& shape) const;
    // A scale's outline: a straight top edge from (−W/2, 0) to (W/2, 0) and a rounded point at (0, H).
    static canvas::Path shape(double width, double height);
    // min(0.6 w, 360): where the crisp hide begins to show.
    static double calmTo(const PlateShape& shape);
    // min(0.86 w, calmTo + 150): where it is full.
    static double fullAt(const PlateShape& shape);
    // The sweep's centre at t; none during the 3.8 s rest of every 9 s.
    static std::optional<double> sweepCentre(const PlateShape& shape, double t);
    // The plate raster "gloss": the lit left half of every scale not covered by the next, faded in
    // from calmTo to fullAt.
    QImage gloss(const PlateShape& shape);

private:
    std::optional<QSizeF> size_;
    std::vector<Scale> scales_;
    int layouts_ = 0;
    canvas::Paint sweep_;
};

std::unique_ptr<NameplateArt> makeSeaOfCloudsPlate();
std::unique_ptr<NameplateArt> makeDragonhidePlate();

}  // namespace zt::cosmetics
