/*
 * Draws through QPainter onto a stack of pixel devices, and blends by hand where Qt has no
 * matching composition mode. Points go from local coordinates through the state's matrix and the
 * pixel ratio into target pixels, the space clips and their bounds are kept in; each device then
 * subtracts its own origin. A plain save pushes a state, while a layer pushes a state, a device
 * and a layer record, and a restore reads the top state's flag to know which to undo. A finished
 * layer is filtered, then composited onto the device below it. `end`, which the destructor also
 * runs, unwinds whatever is still open.
 */
#include "libs/canvas/raster_canvas.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "libs/canvas/blur.h"
#include "libs/canvas/canvas_log.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas_p.h"

namespace zt::canvas {

namespace {

bool isWhole(double v) {
    // The tolerance absorbs rounding left by matrix products: 2.0000001 counts as whole, 2.01 does
    // not.
    return std::abs(v - std::round(v)) < 1e-6;
}

// Accepts translations and positive scales alone. Mirrored and turned matrices fail, quarter turns
// included, though those would also map rectangles to rectangles.
bool isAxisAligned(const QTransform& t) {
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
}

// A rectangle as a path QPainter does not take for a rectangle (an extra point on the top edge), so that
// its clip keeps anti-aliased edges.
QPainterPath unsnappedRect(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.topLeft());
    p.lineTo(QPointF(r.center().x(), r.top()));
    p.lineTo(r.topRight());
    p.lineTo(r.bottomRight());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

// The pixels whose centres lie inside `path`, within `area`.
QRegion pixelRegion(const QPainterPath& path, const QRect& area) {
    const QRect box = alignedWithin(path.boundingRect(), area);
    if (box.isEmpty()) {
        return {};
    }
    // A new QImage's pixels are uninitialised, so the mask is cleared before the path is filled
    // into it. The painter below gets no anti-alias hint, which makes the fill choose whole pixels
    // by their centres.
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter lives in its own scope so that it has finished with the mask before the rows
        // are read.
        QPainter p(&mask);
        p.translate(-box.left(), -box.top());
        p.fillPath(path, Qt::white);
    }
    QRegion region;
    // Each row is cut into its longest runs of covered pixels, one rectangle a run: columns 2, 3
    // and 4 covered give a rectangle 3 wide and 1 high starting at box.left() + 2.
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && line[x] < 128) {
                ++x;
            }
            const int start = x;
            while (x < mask.width() && line[x] >= 128) {
                ++x;
            }
            if (x > start) {
                region += QRect(box.left() + start, box.top() + y, x - start, 1);
            }
        }
    }
    return region;
}

// Every drawing sets the anti-alias hint it needs, so the hint a painter starts with shows in no pixel;
// but QPainter rasterises a path clip anew whenever the hint flips, and `restore` brings back the hint
// of the matching `save`. A painter that started without the hint paid a clip for every anti-aliased
// drawing wrapped in a save and restore inside a clipped layer, and almost every drawing is
// anti-aliased.
void startAntialiased(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
}

bool usableFormat(QImage::Format f) {
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32;
}

}  // namespace

// ---- Impl helpers -----------------------------------------------------------------------------------

QTransform RasterCanvas::Impl::deviceMatrix() const {
    // Qt multiplies row vectors, so the leftmost matrix applies first: local to logical, logical
    // to target pixels, then to this device's own pixels. At a pixel ratio of 2 with a layer
    // origin of x = 15, local x = 10 becomes 20 and then 5.
    const QPoint o = devices.back()->origin;
    return state().ctm * base * QTransform::fromTranslate(-o.x(), -o.y());
}

// Takes a matrix that ends in device pixels. QPainter multiplies by the image's pixel ratio
// itself, so that ratio is divided out first: at 2, pixel 10 is handed over as 5 and lands on 10
// again.
void RasterCanvas::Impl::setPainterTransform(RasterDevice& dev, const QTransform& deviceTransform) const {
    if (dev.qtScale == 1.0) {
        dev.painter->setTransform(deviceTransform);
    } else {
        dev.painter->setTransform(deviceTransform *
                                  QTransform::fromScale(1.0 / dev.qtScale, 1.0 / dev.qtScale));
    }
}

// The pixels of the current device that a drawing may change, in that device's own coordinates.
// The clip's bounds are rounded outwards, so edge pixels it covers in part are included; the
// result is an upper limit and not the exact clip.
QRect RasterCanvas::Impl::writableRect() const {
    const RasterDevice& dev = device();
    if (dev.discard) {
        return {};
    }
    const QRectF clip = state().clipBounds.translated(-dev.origin);
    const QRect aligned = clip.toAlignedRect();
    return aligned.intersected(QRect(QPoint(0, 0), dev.image->size()));
}

// Clips are stored in target pixels, so the painter is moved by the device's origin before it
// takes one. That transform stays on the painter afterwards, and a drawing has to set its own. A
// whole-pixel rectangle or region is preferred to the path when the clip has one.
void RasterCanvas::Impl::applyClip(RasterDevice& dev, const RasterClip& clip) const {
    setPainterTransform(dev, QTransform::fromTranslate(-dev.origin.x(), -dev.origin.y()));
    if (clip.rect) {
        dev.painter->setClipRect(*clip.rect, Qt::IntersectClip);
    } else if (clip.region) {
        dev.painter->setClipRegion(*clip.region, Qt::IntersectClip);
    } else {
        dev.painter->setClipPath(clip.path, Qt::IntersectClip);
    }
}

// Takes a path in target pixels and narrows both the current state and the current painter. The
// state's list is what later layers replay onto their own painters, so the two must stay in step.
void RasterCanvas::Impl::addClip(const QPainterPath& devicePath, ClipOp op, bool antiAlias) {
    RasterState& s = state();
    RasterClip clip;
    if (op == ClipOp::Intersect) {
        clip.path = devicePath;
    } else {
        // Everything but the path: a rectangle well beyond the clip, less the path.
        QPainterPath outside;
        // The margin of 2 pixels keeps the outer rectangle's own edge off the clipped area. Drawn
        // right at fractional bounds, that edge would be anti-aliased and would thin the pixels
        // along it.
        outside.addRect(s.clipBounds.adjusted(-2, -2, 2, 2));
        clip.path = outside.subtracted(devicePath);
    }
    if (!antiAlias) {
        // QPainter anti-aliases a path clip whenever the drawing is; whole pixels need a region.
        clip.region = pixelRegion(clip.path, s.clipBounds.toAlignedRect());
    }
    // A difference leaves the bounds as they were: they may then be larger than what is left of
    // the clip, but never cut into it.
    if (op == ClipOp::Intersect) {
        s.clipBounds = s.clipBounds.intersected(devicePath.boundingRect());
    }
    if (s.clipBounds.isEmpty()) {
        s.clipBounds = QRectF();
    }
    s.clips.push_back(clip);
    s.clipsChanged();
    applyClip(device(), clip);
}

std::pair<double, double> RasterCanvas::Impl::deviceSigmas(double sigmaX, double sigmaY) const {
    // A blur circle of radius σ maps to an ellipse; an axis-aligned separable blur takes its extents.
    const QTransform m = state().ctm * base;
    // Qt's x' is m11·x + m21·y, so the x extent takes the first column and the y extent the
    // second. A scale of 2 turns a sigma of 3 into 6; a turn by 45° gives hypot(0.707, 0.707) = 1
    // and leaves an even blur's size alone.
    return {sigmaX * std::hypot(m.m11(), m.m21()), sigmaY * std::hypot(m.m12(), m.m22())};
}

// Opens an offscreen device just large enough for what can show: the clip's bounds, cut to the
// layer's bounds and to the parent's image. The paint is kept in the layer record and takes effect
// in `endLayer`.
void RasterCanvas::Impl::beginLayer(const std::optional<QRectF>& bounds, const Paint& paint) {
    RasterState next = state();
    next.opensLayer = true;
    next.clipsChanged();
    const QTransform toTarget = state().ctm * base;
    // All of this is in target pixels. Turned bounds give a slanted polygon: its bounding box
    // sizes the image, while the polygon itself becomes the layer's clip further down.
    QRectF area = state().clipBounds;
    QPainterPath exact;
    if (bounds) {
        exact.addPolygon(toTarget.map(QPolygonF(bounds->normalized())));
        exact.closeSubpath();
        area = area.intersected(exact.boundingRect());
    }
    const RasterDevice& parent = device();
    const QRect parentRect(parent.origin, parent.image->size());
    QRect rect = area.toAlignedRect().intersected(parentRect);
    if (parent.discard) {
        rect = QRect();
    }

    // The device lives on the heap, so the reference taken here still holds after the pointer
    // moves into `devices`, and also when that vector grows.
    auto owned = std::make_unique<RasterDevice>();
    RasterDevice& dev = *owned;
    RasterLayer layer;
    layer.paint = paint;
    if (paint.imageFilter) {
        std::tie(layer.sigmaX, layer.sigmaY) =
            deviceSigmas(paint.imageFilter->sigmaX, paint.imageFilter->sigmaY);
    }
    // A layer with nothing to show still gets a 1×1 device and a painter. The matching restore can
    // then pop the same stacks, and drawing calls in between have a painter to go to.
    if (rect.isEmpty()) {
        dev.discard = true;
        rect = QRect(0, 0, 1, 1);
    }
    dev.owned = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (dev.owned.isNull()) {
        qCWarning(lcCanvas) << "Layer of" << rect.size()
                            << "pixels could not be allocated; its drawing is lost";
        // A failed allocation is handled like an empty layer, so the canvas carries on and loses
        // this layer's drawing alone.
        dev.discard = true;
        dev.owned = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        rect = QRect(0, 0, 1, 1);
    }
    dev.owned.fill(Qt::transparent);
    dev.image = &dev.owned;
    dev.origin = rect.topLeft();
    layer.deviceRect = QRect(rect.topLeft(), dev.owned.size());
    devices.push_back(std::move(owned));
    RasterDevice& d = dev;
    d.ownedPainter = std::make_unique<QPainter>(d.image);
    d.painter = d.ownedPainter.get();
    startAntialiased(*d.painter);
    if (d.discard) {
        // An empty clip makes the painter of a discarded device draw nothing, even into its one
        // pixel.
        d.painter->setClipRect(QRect(0, 0, 0, 0));
    } else {
        if (bounds) {
            RasterClip layerClip;
            const QRectF r = exact.boundingRect();
            // Bounds on whole pixels become a plain rectangle, which `softwareComposite` can blend
            // under in place. An edge at 10.5 needs a path instead, so that pixel column 10 is
            // covered by half.
            const bool wholeRect = isAxisAligned(toTarget) && isWhole(r.left()) && isWhole(r.top()) &&
                                   isWhole(r.right()) && isWhole(r.bottom());
            if (wholeRect) {
                layerClip.rect = r.toRect();
            } else {
                layerClip.path = isAxisAligned(toTarget) ? unsnappedRect(r) : exact;
            }
            next.clips.push_back(layerClip);
            next.clipBounds = next.clipBounds.intersected(exact.boundingRect());
        }
        // A new painter has no clip, so the inherited ones are replayed on it together with the
        // layer's own bounds.
        for (const RasterClip& clip : next.clips) {
            applyClip(d, clip);
        }
    }
    states.push_back(next);
    layers.push_back(layer);
}

// The caller must have popped the layer's state already. Once the device is popped too,
// `device()`, `state()` and `pathClipped()` all speak of the parent, which is where the result
// goes.
void RasterCanvas::Impl::endLayer() {
    std::unique_ptr<RasterDevice> dev = std::move(devices.back());
    devices.pop_back();
    const RasterLayer layer = layers.back();
    layers.pop_back();
    // The painter has to end before its image is filtered or drawn elsewhere.
    dev->painter->end();
    if (dev->discard) {
        return;
    }
    QImage image = dev->owned;
    const Paint& paint = layer.paint;
    // The blur runs before the colour filter, so the filter maps the blurred colours; the paint's
    // opacity comes last, at the composition.
    if (paint.imageFilter) {
        blurImage(image, layer.sigmaX, layer.sigmaY, paint.imageFilter->edges);
    }
    if (paint.colorFilter) {
        paint.colorFilter->applyTo(image);
    }
    const double opacity = paint.color.opacity();
    RasterDevice& parent = device();
    // From target pixels to the parent's own: a layer at x = 40 in a parent whose origin is 30 is
    // drawn at 10.
    const QPoint at = layer.deviceRect.topLeft() - parent.origin;
    // Qt composites the blend modes it has an equivalent for, through the parent's clip. The
    // others fall through to the per-pixel blend below.
    if (const auto mode = qtCompositionMode(paint.blendMode)) {
        parent.painter->save();
        // The layer's pixels are already device pixels, so the drawing's matrix must not act on
        // them a second time.
        setPainterTransform(parent, QTransform());
        parent.painter->setCompositionMode(*mode);
        parent.painter->setOpacity(opacity);
        parent.painter->setRenderHint(QPainter::Antialiasing, true);
        drawImageInBands(*parent.painter, at, image, pathClipped());
        parent.painter->restore();
        return;
    }
    const QRect rect = QRect(at, image.size()).intersected(QRect(QPoint(0, 0), parent.image->size()));
    const float alpha = float(opacity);
    softwareComposite(rect, [&](QImage& tile) {
        for (int y = 0; y < tile.height(); ++y) {
            QRgb* dst = reinterpret_cast<QRgb*>(tile.scanLine(y));
            const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y + rect.top() - at.y()));
            // The rectangle was cut to the parent, so its corner may lie inside the layer: with
            // the layer at x = -3 the rectangle starts at 0 and each row is read from source
            // column 3.
            const int sx = rect.left() - at.x();
            for (int x = 0; x < tile.width(); ++x) {
                const Premul s = Premul::fromRgb(src[x + sx]).scaled(alpha);
                dst[x] = blend(paint.blendMode, s, Premul::fromRgb(dst[x])).toRgb();
            }
        }
    });
}

// Hands `blendPixels` the current pixels of `rect`, in the device's own coordinates, to be changed
// in place. It takes the cheapest of three ways that keeps the clip: straight in the image, in the
// image with the clip's coverage applied, or in a copy drawn back through the painter. The
// callback sees a premultiplied image whose (0, 0) is the rectangle's top-left corner.
void RasterCanvas::Impl::softwareComposite(const QRect& rect,
                                           const std::function<void(QImage& tile)>& blendPixels) {
    RasterDevice& dev = device();
    if (rect.isEmpty() || dev.discard) {
        return;
    }
    QPainter& p = *dev.painter;
    const QPaintEngine* engine = p.paintEngine();
    // Without a clip, or with whole-pixel rectangles alone that hold `rect`, the write-back
    // would replace the rectangle's pixels as they are: the drawing changes them in place instead,
    // without a copy each way. Only an image no one shares: writing into a shared one would part it
    // from the painter's.
    const auto& clips = state().clips;
    // An empty list passes as well, as `all_of` is true of nothing.
    const bool rectClips =
        std::all_of(clips.begin(), clips.end(), [](const RasterClip& c) { return c.rect.has_value(); });
    // The rectangle must lie wholly within the writable pixels, because writing to memory bypasses
    // the painter and no clip would stop it at an edge.
    const bool inPlace = (!p.hasClipping() || rectClips) &&
                         (engine == nullptr || engine->systemClip().isEmpty()) &&
                         dev.image->format() == QImage::Format_ARGB32_Premultiplied &&
                         dev.image->isDetached() && writableRect().contains(rect);
    // Through any other clip, where its coverage is kept: in place too, the pixels it does not cover
    // fully put back as the write-back through it would leave them.
    if (!inPlace && !rectClips && dev.image->format() == QImage::Format_ARGB32_Premultiplied &&
        dev.image->isDetached()) {
        const std::shared_ptr<const ClipCoverage> coverage =
            clipCoverage(qint64(rect.width()) * rect.height());
        // With no coverage, or with one that does not hold the whole rectangle, the work goes on
        // to the copied tile below.
        if (coverage && coverage->bounds().contains(rect)) {
            composeThroughCoverage(*dev.image, rect, *coverage, blendPixels);
            return;
        }
    }
    if (inPlace) {
        // The view borrows the image's memory and copies nothing: it starts 4 bytes per pixel into
        // the row and keeps the full image's stride, so stepping down a row lands on the right
        // pixels.
        const qsizetype stride = dev.image->bytesPerLine();
        QImage view(dev.image->bits() + stride * rect.top() + qsizetype(rect.left()) * 4, rect.width(),
                    rect.height(), stride, QImage::Format_ARGB32_Premultiplied);
        blendPixels(view);
        return;
    }
    // The tile is a copy of the pixels under the clip, written back through it. Tiles of up to a
    // million pixels are copied into one image kept per thread (grown to the largest asked for), so a
    // drawing composed at every frame allocates nothing; a composition started from inside another
    // one's blending gets a tile of its own.
    constexpr qint64 kKeptTile = 1 << 20;
    thread_local QImage kept;
    thread_local bool keptInUse = false;
    QImage tile;
    // The rows are copied as raw bytes, so the device must already have the tile's format. The
    // limit of 1 << 20 pixels is a tile of 1024×1024, or 4 MB.
    const bool useKept = !keptInUse && dev.image->format() == QImage::Format_ARGB32_Premultiplied &&
                         qint64(rect.width()) * rect.height() <= kKeptTile;
    if (useKept) {
        // Each side grows on its own: a tile of 300×10 followed by one of 10×200 leaves an image
        // of 300×200. Smaller tiles then use its top-left part with its stride.
        if (kept.width() < rect.width() || kept.height() < rect.height()) {
            kept = QImage(std::max(kept.width(), rect.width()), std::max(kept.height(), rect.height()),
                          QImage::Format_ARGB32_Premultiplied);
        }
        if (!kept.isNull()) {
            tile = QImage(kept.bits(), rect.width(), rect.height(), kept.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
            const qsizetype from = dev.image->bytesPerLine();
            const uchar* bits = dev.image->constBits() + from * rect.top() + qsizetype(rect.left()) * 4;
            for (int y = 0; y < rect.height(); ++y) {
                std::memcpy(tile.scanLine(y), bits + from * y, size_t(rect.width()) * 4);
            }
        }
    }
    // Reached when the kept image is taken, too small a limit for this tile, of another format or
    // could not be allocated. An RGB32 device's copy is converted, so the callback deals with one
    // format.
    if (tile.isNull()) {
        tile = dev.image->copy(rect);
        if (tile.format() != QImage::Format_ARGB32_Premultiplied) {
            tile = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    if (tile.isNull()) {
        qCWarning(lcCanvas) << "Drawing of" << rect.size() << "pixels skipped: no memory for its tile";
        return;
    }
    // The copy keeps a hi-dpi image's pixel ratio, which would draw it back at a fraction of its size.
    tile.setDevicePixelRatio(1);
    // The flag is raised only if the tile really lies in the kept image, and goes back to its
    // earlier value rather than to false: a nested composition must not free the image its outer
    // one is still blending in.
    const bool wasInUse = keptInUse;
    keptInUse = wasInUse || (useKept && tile.constBits() == kept.constBits());
    blendPixels(tile);
    keptInUse = wasInUse;
    p.save();
    setPainterTransform(dev, QTransform());
    p.setOpacity(1.0);
    // QPainter anti-aliases the clip's edges by the hint of the drawing, not of the clip.
    p.setRenderHint(QPainter::Antialiasing, true);
    // The tile already holds the blended result, so it replaces the pixels; source-over would
    // blend it with them again. Where the clip covers a pixel in part, Qt mixes old and new by
    // that coverage.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    drawImageInBands(p, rect.topLeft(), tile, pathClipped());
    p.restore();
}

// Returns the state's clips as kept coverage, or null when the caller has to go through the
// painter. The answer is remembered in the state: a refusal is final until cleared, while a null
// without one is tried again at the next call.
std::shared_ptr<const ClipCoverage> RasterCanvas::Impl::clipCoverage(qint64 pixels) {
    RasterState& s = state();
    if (s.coverage || s.coverageRefused) {
        return s.coverage;
    }
    const RasterDevice& dev = device();
    int exponent = 0;
    const QPaintEngine* engine = dev.painter->paintEngine();
    // `frexp` gives exactly 0.5 for powers of two and for nothing else: ratios 1 and 2 pass, while
    // 1.5 gives 0.75 and is refused.
    if (dev.discard || (external != nullptr && !externalBuffered && devices.size() == 1) ||
        std::frexp(dev.qtScale, &exponent) != 0.5 ||
        dev.image->format() != QImage::Format_ARGB32_Premultiplied ||
        (engine != nullptr && !engine->systemClip().isEmpty())) {
        s.coverageRefused = true;
        return nullptr;
    }
    s.coverage =
        ClipCoverage::of(s.clips, dev.origin, dev.image->size(), writableRect(), pixels, &s.coverageRefused);
    return s.coverage;
}

// Closes what is still open and delivers the drawing. A second call does nothing, so an explicit
// `end` followed by the destructor composites once.
void RasterCanvas::Impl::finish() {
    if (ended) {
        return;
    }
    // The bottom state belongs to the canvas itself and has no matching save. Each state is popped
    // before its layer ends, in the same order as in `restore`.
    while (states.size() > 1) {
        const bool layer = states.back().opensLayer;
        states.pop_back();
        if (layer) {
            endLayer();
        } else {
            device().painter->restore();
        }
    }
    RasterDevice& target = *devices.front();
    if (externalBuffered) {
        target.painter->end();
        external->save();
        external->resetTransform();
        external->setCompositionMode(QPainter::CompositionMode_SourceOver);
        external->setOpacity(1.0);
        // The outer painter works in logical units and scales by the pixel ratio itself: at 2, a
        // buffer 200 pixels wide from pixel 100 is drawn 100 wide from 50. The painter's own clip
        // still applies to it.
        const QRectF logical(target.origin.x() / dpr, target.origin.y() / dpr, target.owned.width() / dpr,
                             target.owned.height() / dpr);
        external->drawImage(logical, target.owned);
        external->restore();
    } else if (external) {
        // Pairs with the save made in the constructor, giving the caller's painter back its clip,
        // transform and hints.
        target.painter->restore();
    } else if (target.painter) {
        target.painter->end();
    }
    ended = true;
}

// ---- Construction -----------------------------------------------------------------------------------

RasterCanvas::RasterCanvas(QImage& image) : d_(std::make_unique<Impl>()) {
    if (!usableFormat(image.format()) && !image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    auto owned = std::make_unique<RasterDevice>();
    RasterDevice& dev = *owned;
    dev.image = &image;
    dev.qtScale = image.devicePixelRatio();
    d_->dpr = image.devicePixelRatio();
    d_->base = QTransform::fromScale(d_->dpr, d_->dpr);
    // A null image gets a private 1×1 stand-by with empty clip bounds, so the later calls need no
    // test for a missing device.
    if (image.isNull()) {
        qCWarning(lcCanvas) << "Canvas on a null image draws nothing";
        dev.discard = true;
        dev.owned = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        dev.image = &dev.owned;
    }
    d_->devices.push_back(std::move(owned));
    RasterDevice& d = dev;
    d.ownedPainter = std::make_unique<QPainter>(d.image);
    d.painter = d.ownedPainter.get();
    startAntialiased(*d.painter);
    RasterState s;
    s.clipBounds = d.discard ? QRectF() : QRectF(QPointF(0, 0), QSizeF(d.image->size()));
    d_->states.push_back(s);
}

// Wraps a painter in one of two ways. On an image of a usable format it draws through that painter
// directly; on anything else it draws into a transparent buffer that `finish` hands over at the
// end. The painter must stay active until then.
RasterCanvas::RasterCanvas(QPainter& painter) : d_(std::make_unique<Impl>()) {
    d_->external = &painter;
    bool clipIsBuffer = false;
    QPaintDevice* device = painter.device();
    d_->dpr = device ? device->devicePixelRatio() : 1.0;
    d_->base = QTransform::fromScale(d_->dpr, d_->dpr);
    RasterState s;
    // Starting from the painter's transform lets the canvas carry on in the caller's coordinates.
    // In the buffered case it is applied here, which is why `finish` resets it before drawing the
    // buffer.
    s.ctm = painter.worldTransform();
    QImage* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    auto owned = std::make_unique<RasterDevice>();
    RasterDevice& dev = *owned;
    if (image && usableFormat(image->format())) {
        dev.image = image;
        dev.painter = &painter;
        dev.qtScale = d_->dpr;
        painter.save();
        s.clipBounds = QRectF(QPointF(0, 0), QSizeF(image->size()));
    } else {
        d_->externalBuffered = true;
        // Rounded up so that a fractional last pixel is kept: a width of 101 at a ratio of 1.5 is
        // 151.5 and gets 152 pixels.
        QRect area = device ? QRect(0, 0, int(std::ceil(device->width() * d_->dpr)),
                                    int(std::ceil(device->height() * d_->dpr)))
                            : QRect(0, 0, 1, 1);
        // Nothing is drawn outside the painter's clip, so the buffer covers its bounds alone: a row of
        // a long list painted through a canvas fills and composites its own pixels, not the screen's.
        // A clip that is that rectangle on whole pixels is the buffer's edge and no clip of its own.
        if (painter.hasClipping()) {
            const QTransform toDevice = painter.worldTransform() * d_->base;
            const QPainterPath clip = painter.clipPath();
            const QRectF bounds = toDevice.map(clip).boundingRect();
            QPainterPath rect;
            rect.addRect(clip.boundingRect());
            // The clip must equal its own bounding rectangle and land on whole pixels; a rounded
            // or fractional clip fails the test and is added as a real clip below.
            clipIsBuffer = isAxisAligned(toDevice) && clip == rect && isWhole(bounds.left()) &&
                           isWhole(bounds.top()) && isWhole(bounds.right()) && isWhole(bounds.bottom());
            area = area.intersected(bounds.toAlignedRect());
            if (area.isEmpty()) {
                area = QRect(0, 0, 1, 1);
                dev.discard = true;
            }
        }
        dev.owned = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (dev.owned.isNull()) {
            qCWarning(lcCanvas) << "No buffer of" << area.size() << "pixels for the canvas; it draws nothing";
            dev.owned = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            dev.discard = true;
        }
        dev.origin = area.topLeft();
        dev.owned.fill(Qt::transparent);
        s.clipBounds = dev.discard ? QRectF() : QRectF(QPointF(area.topLeft()), QSizeF(dev.owned.size()));
    }
    d_->devices.push_back(std::move(owned));
    if (d_->externalBuffered) {
        dev.image = &dev.owned;
        dev.ownedPainter = std::make_unique<QPainter>(dev.image);
        dev.painter = dev.ownedPainter.get();
        startAntialiased(*dev.painter);
    }
    // The state and the device must both be on their stacks before `addClip`, which works on the
    // top of each.
    d_->states.push_back(s);
    if (painter.hasClipping() && !clipIsBuffer) {
        // The painter's clip, in its logical coordinates, becomes the first clip of the canvas.
        const QPainterPath clip = painter.clipPath();
        const QTransform toDevice = painter.worldTransform() * d_->base;
        d_->addClip(toDevice.map(clip), ClipOp::Intersect, true);
    }
}

RasterCanvas::~RasterCanvas() {
    end();
}

void RasterCanvas::end() {
    d_->finish();
}

// ---- State and transform ----------------------------------------------------------------------------

void RasterCanvas::save() {
    if (d_->ended) {
        return;
    }
    // The copy is marked as a plain save even inside a layer. With the flag inherited, its restore
    // would end the layer too early.
    RasterState next = d_->state();
    next.opensLayer = false;
    d_->states.push_back(next);
    d_->device().painter->save();
}

void RasterCanvas::saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) {
    if (d_->ended) {
        return;
    }
    d_->beginLayer(bounds, paint);
}

// A restore without a matching save is ignored, so the canvas's own bottom state is never popped.
void RasterCanvas::restore() {
    if (d_->ended || d_->states.size() <= 1) {
        return;
    }
    // The flag is read before the pop, as it belongs to the state being left. `endLayer` then
    // composites under the state in force before the layer.
    const bool layer = d_->state().opensLayer;
    d_->states.pop_back();
    if (layer) {
        d_->endLayer();
    } else {
        d_->device().painter->restore();
    }
}

int RasterCanvas::saveCount() const {
    // Counts the canvas's own bottom state, so a fresh canvas gives 1.
    return int(d_->states.size());
}

void RasterCanvas::translate(double dx, double dy) {
    // The transform calls change the state's matrix alone and touch no painter, so they need no
    // test for an ended canvas. Qt puts the new step in front: after a scale by 2, a translation
    // by 5 moves drawings 10 target units.
    d_->state().ctm.translate(dx, dy);
}
void RasterCanvas::scale(double sx, double sy) {
    d_->state().ctm.scale(sx, sy);
}
void RasterCanvas::rotate(double radians) {
    d_->state().ctm.rotateRadians(radians);
}
void RasterCanvas::skew(double sx, double sy) {
    d_->state().ctm.shear(sx, sy);
}

void RasterCanvas::transform(const Matrix4& matrix) {
    // The new matrix stands on the left and so acts on local points first, as the calls above do.
    d_->state().ctm = toQTransform(matrix) * d_->state().ctm;
}

QTransform RasterCanvas::getTransform() const {
    return d_->state().ctm;
}
double RasterCanvas::deviceScale() const {
    return d_->dpr;
}

// ---- Clips ------------------------------------------------------------------------------------------

void RasterCanvas::clipRect(const QRectF& rect, ClipOp op, bool antiAlias) {
    if (d_->ended) {
        return;
    }
    const QTransform toTarget = d_->state().ctm * d_->base;
    const QRectF r = rect.normalized();
    // Whole-pixel rectangles stay rectangles, the form that keeps software blending in place.
    // Differences and turned or mirrored rectangles go through a path at the end.
    if (op == ClipOp::Intersect && isAxisAligned(toTarget)) {
        const QRectF mapped = toTarget.mapRect(r);
        const bool whole = isWhole(mapped.left()) && isWhole(mapped.top()) && isWhole(mapped.right()) &&
                           isWhole(mapped.bottom());
        if (whole || !antiAlias) {
            RasterState& s = d_->state();
            RasterClip clip;
            // QRect's corner points are inclusive, hence the 1 taken off: edges mapped to 10 and
            // 14 give columns 10 to 13. Without anti-aliasing a fractional edge snaps to the
            // nearest pixel, 10.4 to 10 and 10.5 to 11.
            clip.rect =
                QRect(QPoint(int(std::lround(mapped.left())), int(std::lround(mapped.top()))),
                      QPoint(int(std::lround(mapped.right())) - 1, int(std::lround(mapped.bottom())) - 1));
            s.clipBounds = s.clipBounds.intersected(QRectF(*clip.rect));
            s.clips.push_back(clip);
            s.clipsChanged();
            d_->applyClip(d_->device(), clip);
            return;
        }
        d_->addClip(unsnappedRect(mapped), op, antiAlias);
        return;
    }
    QPainterPath path;
    path.addPolygon(toTarget.map(QPolygonF(r)));
    path.closeSubpath();
    d_->addClip(path, op, antiAlias);
}

void RasterCanvas::clipRRect(const RRect& rrect, ClipOp op, bool antiAlias) {
    if (rrect.isRect()) {
        clipRect(rrect.rect, op, antiAlias);
        return;
    }
    Path path;
    path.addRRect(rrect);
    clipPath(path, op, antiAlias);
}

void RasterCanvas::clipPath(const Path& path, ClipOp op, bool antiAlias) {
    if (d_->ended) {
        return;
    }
    const QTransform toTarget = d_->state().ctm * d_->base;
    QPainterPath mapped = toTarget.map(path.qpath());
    // The fill rule decides where a path has holes, so the mapped path is given the source's rule
    // explicitly.
    mapped.setFillRule(path.qpath().fillRule());
    d_->addClip(mapped, op, antiAlias);
}

QRectF RasterCanvas::deviceClipBounds() const {
    // In target pixels, and only a bounding box: after a difference or a curved clip it also holds
    // pixels that cannot be drawn.
    return d_->state().clipBounds;
}

QRectF RasterCanvas::localClipBounds() const {
    bool invertible = false;
    const QTransform inverse = (d_->state().ctm * d_->base).inverted(&invertible);
    // A matrix that flattens the plane, such as a scale by 0, has no way back to local
    // coordinates, and the result is an empty rectangle. Under a rotation the box is the bounds of
    // the turned clip and so larger than it.
    if (!invertible) {
        return {};
    }
    return inverse.mapRect(d_->state().clipBounds);
}

}  // namespace zt::canvas
