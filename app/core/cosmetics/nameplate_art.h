#pragma once
// Nameplates: the painted banner behind a display name. One plate object per view draws a static
// layer (cached as a raster shared by every view of the same plate, size and pixel ratio) and a
// moving layer on top at a time t, and states the colours that keep the name readable on it.
//
//     std::unique_ptr<NameplateArt> art = nameplateArtFor(id);   // null: draw the child alone
//     NameplatePainter painter(*art, &clock, animating, radius, clip, pixelRatio);
//     painter.paint(canvas, QSizeF(w, h));   // clip, still, moving, scrim, rim
//
// Contract of a plate (`NameplateArt`), in the order the painter asks: `stillTime`, `paintStill`
// (only ever through `stillImage`, recorded once per cache key), `layered`, `paintMoving`, `calm`,
// `calmStrength`, `isDark`, `ink`, `inkMuted`, `cacheKey`. A plate is a pure function of its shape
// and t: it holds paints and geometry caches keyed by the shape, never state that changes the look.
//
// Caches: `PlateImages` (the plate rasters, at most 40, least recently used first out) and the
// sprite registry (`ShaderImages`, for image shaders; its rasters arrive later and fire `ready`).
// Both live for the process; an image that leaves a cache lives on while a paint still holds it.
// Built-in plates take their values from the one table of plates (`builtInPlates`); an id whose row
// has no painter yet falls through to the picture nameplates. An unknown id is not an error.
// UI thread only, but for a plate that `drawsAhead`: its own object may paint on a worker (frames
// drawn ahead, see frame_ahead.h), where `PlateImages` answers under a lock and the sprite registry
// gives what it has stored.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/paint.h"

class QPainter;

namespace zt::cosmetics {
class ShaderImage;
}

namespace zt::canvas {
class RasterCanvas;
}

namespace zt {

class CosmeticClock;

// The geometry handed to a plate, built per paint.
struct PlateShape {
    QSizeF size;
    double radius = 0;
    double pixelRatio = 1;

    double width() const { return size.width(); }
    double height() const { return size.height(); }
    QRectF rect() const { return QRectF(QPointF(0, 0), size); }
    // clamp(h / 64, 0.6, 1.6): plates scale strokes, sprites and offsets by height.
    double scale() const;
    // min(0.13 w, h): the size unit of a plate's scenery.
    double unit() const;
    // (w − 76, 0.1 h) to (w, 0.9 h): where a row's buttons sit; plates keep it quiet.
    QRectF controls() const;
};

using PlateDraw = std::function<void(canvas::Canvas&)>;

class NameplateArt {
public:
    virtual ~NameplateArt();

    // The time the moving layer is drawn at when motion is off.
    virtual double stillTime() const { return 2.4; }
    // The static layer over the whole plate rectangle; reached only through `stillImage`.
    virtual void paintStill(canvas::Canvas& canvas, const PlateShape& shape) = 0;
    // Whether the moving layer is drawn inside a layer of its own (bounded by the plate).
    virtual bool layered() const = 0;
    virtual void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) = 0;
    // Tints the scrim and the halo and is the base of the re-inked surfaces.
    virtual canvas::Color calm() const = 0;
    // The scrim's opacity at the name side.
    virtual double calmStrength() const { return 0.7; }
    virtual bool isDark() const = 0;
    virtual canvas::Color ink() const { return isDark() ? 0xFFF8F5FFu : 0xFF1E1A2Cu; }
    virtual canvas::Color inkMuted() const { return isDark() ? 0xFFD2CCE6u : 0xFF4A4458u; }
    // The prefix of every raster key of the plate: the class name, written as a literal.
    virtual QString cacheKey() const = 0;
    // Whether an object of its own may draw the plate's frames on a worker, composed later over what
    // is under the plate: its passes give the pixels of painting onto the row (all of them blend
    // source-over outside a layer of their own) and it reads nothing another thread may change.
    virtual bool drawsAhead() const { return false; }
    // Whether its first paint at a new size (its layout and the rasters of its layers) is made by a
    // fresh object of its own on a worker (plate_bakes.h): it reads nothing another thread may change
    // while it lays out and paints, and draws the same pixels there as on the UI thread.
    virtual bool bakesOnWorker() const { return false; }

    // The shared raster of the named layer at `size` (logical) and the shape's pixel ratio; `draw`
    // draws in logical units. Made at once on a miss.
    QImage texture(const PlateShape& shape, const QString& layer, QSizeF size, const PlateDraw& draw) const;
    // `texture` of "still": `paintStill` with this shape.
    QImage stillImage(const PlateShape& shape);
    // The same kind of layer as a sprite for image shaders; null while it is being made (a `ready`
    // of the sprite registry follows) and after it failed.
    std::shared_ptr<const cosmetics::ShaderImage> shaderTexture(const PlateShape& shape, const QString& layer,
                                                                QSizeF size, const PlateDraw& draw) const;
    // cacheKey|layer|320.0x64.0|320.0x64.0@2.0: sizes with one decimal, the ratio in its shortest
    // form with at least one decimal. The corner radius is not part of it.
    QString layerKey(const PlateShape& shape, const QString& layer, QSizeF size) const;

    // What a painter lays over the plate the same every frame (the still, the scrim, the rim), kept
    // as an image drawn for one size, look and place on the device; laid as the few rectangles of it
    // that hold anything.
    struct Overlay {
        QImage image;
        QPoint at;  // the device pixel under the image's top-left
        QTransform device;
        QSizeF size;
        double radius = 0;
        bool clipped = false;  // drawn through the plate's clip (and then laid without it)
        bool clip = false;     // the plate's clip is its rounded outline
        canvas::Color colour;
        double strength = 0;
        qint64 source = 0;        // the cache key of the image it was drawn from, if any
        std::vector<QRect> used;  // image pixels that are not clear
    };
    // The image a layered plate's moving layer is drawn into, over the plate's device pixels, and
    // the pixels its clip covers only in part with their coverage (the clip's edge). The canvas on it
    // is kept with the plate's clip laid, so a frame only clears the image and draws.
    struct MovingLayer {
        MovingLayer();
        ~MovingLayer();
        QImage image;
        // The image's pixels seen as an image no painter is open on (drawing one that is being
        // painted copies it first).
        QImage view;
        std::unique_ptr<canvas::RasterCanvas> canvas;
        QPoint at;
        QTransform device;
        QSizeF size;
        double radius = 0;
        bool clip = false;
        std::vector<std::pair<qint32, quint8>> edge;  // image pixel index, coverage 1..254
        bool clear = false;                           // every pixel already clear, as a frame starts
    };

    // The scrim's overlay laid over the still's, pixel by pixel (the two are over the same pixels),
    // where the still is opaque, and clear elsewhere: what a pixel of the plate becomes where the still
    // is opaque and the moving layer clear. Made from the two images, by their cache keys.
    struct StillUnderScrim {
        QImage image;
        qint64 still = 0;
        qint64 scrim = 0;
    };

private:
    friend class NameplatePainter;
    // The plate object's own, so used by the one thread that paints it.
    std::unique_ptr<Overlay> stillOverlay_;
    std::unique_ptr<Overlay> scrimOverlay_;
    std::unique_ptr<StillUnderScrim> stillUnderScrim_;
    std::unique_ptr<Overlay> rimOverlay_;
    std::unique_ptr<MovingLayer> movingLayer_;
};

// One row of the table of built-in plates. `make` is null until the plate's painter has landed.
struct BuiltInPlate {
    const char* id;
    const char* className;
    canvas::Color calm;
    double calmStrength;
    bool isDark;
    double stillTime;
    bool layered;
    std::unique_ptr<NameplateArt> (*make)();
};

// The table, in the registry's order.
std::span<const BuiltInPlate> builtInPlates();
// The row of `id`; null for an id the table does not hold.
const BuiltInPlate* builtInPlate(const QString& id);

// The base of the built-in plates: every value of the contract comes from the plate's row.
class TablePlate : public NameplateArt {
public:
    // `id` must be a row of the table (std::logic_error otherwise).
    explicit TablePlate(const char* id);

    double stillTime() const override { return row_->stillTime; }
    bool layered() const override { return row_->layered; }
    canvas::Color calm() const override { return row_->calm; }
    double calmStrength() const override { return row_->calmStrength; }
    bool isDark() const override { return row_->isDark; }
    QString cacheKey() const override { return QLatin1String(row_->className); }
    bool drawsAhead() const override { return true; }
    bool bakesOnWorker() const override { return true; }

private:
    const BuiltInPlate* row_;
};

using NameplateFactory = std::function<std::unique_ptr<NameplateArt>()>;

// Plates put here win over every other way of resolving their id (tests, the gallery); nothing in
// the app fills it.
QHash<QString, NameplateFactory>& debugNameplateArts();

// A new plate for the id (every call a new object), or null: the debug map first, then the table in
// its order, then the picture nameplates. An absent id gives null without reading the debug map.
std::unique_ptr<NameplateArt> nameplateArtFor(const std::optional<QString>& id);

// What `draw` draws on a canvas of `size` at `ratio`, as an image of ⌈size × ratio⌉ pixels (at
// least 1 × 1), made now. The image carries no device pixel ratio.
QImage rasterise(QSizeF size, const PlateDraw& draw, double ratio);

// The canvas's map from local units to device pixels when it is a raster canvas that only scales
// (by positive factors, so the map has an inverse) and moves; none elsewhere (a recording may be
// played back at another scale, a turned canvas would put kept pixels between device pixels).
std::optional<QTransform> plainDevice(canvas::Canvas& canvas);

// The whole image stretched into `target`; without a paint, one with medium filter quality.
void drawImageOver(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
                   const canvas::Paint* paint = nullptr);

// The process-wide plate rasters; safe to use from several threads (a miss is drawn outside the lock,
// so two threads may draw the same raster once each, and the first stored is kept).
class PlateImages {
public:
    static constexpr int kCapacity = 40;

    // The image of `key` (now the most recent); on a miss `make` draws it and the oldest entries
    // beyond 40 are dropped.
    static QImage get(const QString& key, const std::function<QImage()>& make);
    static bool contains(const QString& key);
    static int size();
    // Forgets every raster (tests, the gallery).
    static void clear();
};

// Composed frames of plates in painted rows: every row showing the same plate at the same size,
// corner radius, pixel ratio and time draws one image, so a list at rest or scrolling (its cosmetic
// clock stands still then) paints each plate once. At most 32 frames, least recently used first
// out; all dropped when the sprite registry reports new rasters.
class PlateFrames {
public:
    static constexpr int kCapacity = 32;
    static int size();
    static void clear();
};

// The painter of a nameplate decoration: plate, readability scrim and rim.
class NameplatePainter {
public:
    // `clock` is read only while animating (it may be null otherwise).
    NameplatePainter(NameplateArt& art, const CosmeticClock* clock, bool animating, double radius, bool clip,
                     double pixelRatio);
    // The row form: animating at `seconds` of a list's clock scope, or at the still time when not.
    NameplatePainter(NameplateArt& art, std::optional<double> seconds, double radius, bool clip,
                     double pixelRatio);

    // Draws the plate over (0, 0, size); nothing for an empty size.
    void paint(canvas::Canvas& canvas, QSizeF size);
    // The two parts `paint` draws in turn: the plate inside its clip (still, moving layer, scrim), and
    // the rim over its edge.
    void paintInside(canvas::Canvas& canvas, QSizeF size);
    void paintRim(canvas::Canvas& canvas, QSizeF size);
    // The plate's plain form, shown while its first paint is baked elsewhere: its calm colour over
    // the plate inside its clip, and the rim. It asks the plate for its colours alone.
    void paintPlain(canvas::Canvas& canvas, QSizeF size);
    // Draws the plate into `box` from the shared frames (`PlateFrames`).
    void paint(QPainter& painter, const QRectF& box);
    // Whether this painter draws differently from `old` (art and clock compared by identity).
    bool shouldRepaint(const NameplatePainter& old) const;

    NameplateArt& art() const { return *art_; }
    bool animating() const { return animating_; }
    // The time drawn: the clock's while animating, else the plate's still time.
    double time() const;
    // The x where the scrim has faded out: min(0.8 w, 430).
    static double scrimEnd(double width);

private:
    // A layered plate's moving layer drawn into the plate's kept image, to be laid as one image (its
    // `view`, one to one on the device pixels), as a layer over the plate composites; null (nothing
    // drawn) where the canvas cannot take it.
    NameplateArt::MovingLayer* paintMovingLayer(canvas::Canvas& canvas, const PlateShape& shape, double t);
    // The plate's still overlay with its scrim overlay laid over it (`NameplateArt::StillUnderScrim`),
    // made where either changed; null where the two are not over the same pixels.
    const QImage* stillUnderScrim(const NameplateArt::Overlay& still, const NameplateArt::Overlay& scrim);

    NameplateArt* art_;
    const CosmeticClock* clock_;
    std::optional<double> seconds_;
    bool animating_;
    double radius_;
    bool clip_;
    double pixelRatio_;
    canvas::Paint scrim_;
    canvas::Paint rim_;
};

}  // namespace zt
