#pragma once
// Internals of RasterCanvas shared by its source files.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/clip_coverage.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {

// The pen QPainter strokes `paint` with, `width` wide.
QPen penFor(const Paint& paint, const QBrush& brush, double width);

// The whole pixels that `r` touches, limited to `limit` grown by `margin` (so that far-away coordinates
// never overflow the integer rectangle).
inline QRect alignedWithin(const QRectF& r, const QRect& limit, int margin = 0) {
    const QRectF bounded = r.intersected(QRectF(limit.adjusted(-margin, -margin, margin, margin)));
    return bounded.isEmpty() ? QRect() : bounded.toAlignedRect();
}

// A filtered draw is a draw into a layer of its own, composited through the filter: the layer's paint
// carries the filter and the blend mode, the draw inside it has neither.
struct FilteredDraw {
    Paint layer;
    Paint inner;
};

inline FilteredDraw splitFilter(const Paint& paint) {
    FilteredDraw split;
    split.layer.imageFilter = paint.imageFilter;
    split.layer.blendMode = paint.blendMode;
    split.inner = paint;
    split.inner.imageFilter.reset();
    split.inner.blendMode = BlendMode::SrcOver;
    return split;
}

// One image being drawn into: the target or a layer.
struct RasterDevice {
    QImage* image = nullptr;
    QImage owned;
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> ownedPainter;
    // Where the image's pixel (0, 0) lies in the target's device pixels.
    QPoint origin;
    // QPainter scales by the image's device pixel ratio on its own; world transforms are divided by it.
    double qtScale = 1.0;
    // A layer with nothing visible: drawing goes nowhere and nothing is composited.
    bool discard = false;
};

struct RasterLayer {
    Paint paint;
    QRect deviceRect;   // target device pixels
    double sigmaX = 0;  // the image filter's blur in device pixels
    double sigmaY = 0;
};

// A clip in the target's device pixels: a whole-pixel rectangle, a region of whole pixels (a path clipped
// without anti-aliasing) or a path.
struct RasterClip {
    std::optional<QRect> rect;
    std::optional<QRegion> region;
    QPainterPath path;
};

struct RasterState {
    QTransform ctm;
    std::vector<RasterClip> clips;
    QRectF clipBounds;  // target device pixels
    bool opensLayer = false;
    // The clips' coverage on the current device once made (see `clipCoverage`), or that it will not be.
    // Dropped with every clip laid and for a layer.
    std::shared_ptr<const ClipCoverage> coverage;
    bool coverageRefused = false;

    void clipsChanged() {
        coverage.reset();
        coverageRefused = false;
    }
};

struct RasterCanvas::Impl {
    std::vector<RasterState> states;
    // Owned through pointers: painters hold the address of their image.
    std::vector<std::unique_ptr<RasterDevice>> devices;
    std::vector<RasterLayer> layers;
    QTransform base;  // logical space → target device pixels
    double dpr = 1.0;
    bool ended = false;
    // Drawing through a painter on a device that is not an image: the buffer is composited onto it at the
    // end.
    QPainter* external = nullptr;
    bool externalBuffered = false;

    RasterState& state() { return states.back(); }
    const RasterState& state() const { return states.back(); }
    // Whether a clip of the current state is a path's (not rectangles): QPainter then blends draws as
    // spans with their coverage.
    bool pathClipped() const {
        return std::any_of(state().clips.begin(), state().clips.end(),
                           [](const RasterClip& c) { return !c.rect && !c.region; });
    }
    RasterDevice& device() { return *devices.back(); }
    const RasterDevice& device() const { return *devices.back(); }

    // Local space → pixels of the current device.
    QTransform deviceMatrix() const;
    void setPainterTransform(RasterDevice& dev, const QTransform& deviceTransform) const;
    // The clip bounds in pixels of the current device, within the device's image.
    QRect writableRect() const;
    void applyClip(RasterDevice& dev, const RasterClip& clip) const;
    void addClip(const QPainterPath& devicePath, ClipOp op, bool antiAlias);

    void beginLayer(const std::optional<QRectF>& bounds, const Paint& paint);
    void endLayer();
    void finish();

    // Device-space blurs for a local sigma under the current transform.
    std::pair<double, double> deviceSigmas(double sigmaX, double sigmaY) const;

    // The coverage of the current state's clips on the current device, for `pixels` device pixels to be
    // laid by hand through a clip not of whole-pixel rectangles as QPainter lays them through it; null
    // where the hand paths are not taken (not kept yet, or not exact: a painter handed to the canvas
    // holds a clip of its own, a device ratio other than a power of two moves the painter's transform
    // off the mask's).
    std::shared_ptr<const ClipCoverage> clipCoverage(qint64 pixels);
    // Lays `source` of `image` into `target` by hand through the clip's coverage where it is drawn one to
    // one through a path's clip (as `drawImageOnPixels` would lay it in bands); false where it is not.
    bool layImageThroughClip(const QImage& image, const QRectF& source, const QRectF& target,
                             const Paint& paint);
    // Where such a draw of an image of `format` is laid by hand, the rows that lay it; none elsewhere.
    std::optional<CoverageRows> rowsThroughClip(const QRectF& source, const QRectF& target, const Paint& paint,
                                                QImage::Format format);

    // Copies `rect` of the current device, lets `blendPixels` change it and writes it back with QPainter
    // (source mode, so the painter's clip still decides which pixels change).
    void softwareComposite(const QRect& rect, const std::function<void(QImage& tile)>& blendPixels);

    // Draws the coverage of `devicePath` (pixels of the current device) with the paint's colour or
    // shader, mask blur, colour filter and blend mode, in software. `imageClamp` confines image sampling
    // (for drawImageRect).
    void drawCoverage(const QPainterPath& devicePath, const Paint& paint, const QRectF* imageClamp = nullptr);
    // QPainter draws the paint exactly (blend mode, shader and filters permitting).
    static bool painterCanDraw(const Paint& paint);
    void preparePainter(RasterDevice& dev, const Paint& paint, bool useOpacity) const;
    void drawShape(const QPainterPath& local, const Paint& paint);
};

}  // namespace zt::canvas
