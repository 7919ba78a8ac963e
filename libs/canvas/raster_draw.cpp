// Shapes, images and text on the raster canvas: QPainter where it draws the paint exactly, the software
// coverage path otherwise.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "libs/canvas/blur.h"
#include "libs/canvas/canvas_log.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/raster_canvas_p.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {

namespace {

Qt::PenCapStyle qtCap(StrokeCap cap) {
    switch (cap) {
        case StrokeCap::Round:
            return Qt::RoundCap;
        case StrokeCap::Square:
            return Qt::SquareCap;
        default:
            return Qt::FlatCap;
    }
}

Qt::PenJoinStyle qtJoin(StrokeJoin join) {
    switch (join) {
        case StrokeJoin::Round:
            return Qt::RoundJoin;
        case StrokeJoin::Bevel:
            return Qt::BevelJoin;
        default:
            // Bevels a join whose miter passes the limit, as the miter limit promises.
            return Qt::SvgMiterJoin;
    }
}

// The outline of a stroke: in local space for a width, in device space for a hairline (one pixel).
QPainterPath strokeOutline(const QPainterPath& local, const Paint& paint, const QTransform& toDevice) {
    QPainterPathStroker stroker(penFor(paint, QBrush(), std::max(0.0, paint.strokeWidth)));
    if (paint.strokeWidth > 0) {
        QPainterPath outline = stroker.createStroke(local);
        outline.setFillRule(Qt::WindingFill);
        return toDevice.map(outline);
    }
    stroker.setWidth(1.0);
    QPainterPath outline = stroker.createStroke(toDevice.map(local));
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// The outline to fill for a unit circle about the origin whose paint is a radial gradient clear at the
// rim (the glows): a polygon with its corners on the circle, fine enough that a side strays at most 1/20
// device pixel inside it under `toDevice`. The pixels along the rim are clear either way, so they are
// the circle's, without flattening four curves at every glow. Null for any other circle.
const QPainterPath* fadedDiscOutline(QPointF centre, double radius, const Paint& paint,
                                     const QTransform& toDevice) {
    if (centre != QPointF(0, 0) || radius != 1 || paint.style != PaintStyle::Fill || !paint.shader ||
        paint.shader->kind() != Shader::Kind::Radial || paint.maskFilter || paint.imageFilter) {
        return nullptr;
    }
    constexpr int kRimSamples = 16;
    for (int i = 0; i < kRimSamples; ++i) {
        const double a = 2 * std::numbers::pi * i / kRimSamples;
        if (paint.shader->sample(QPointF(std::cos(a), std::sin(a))).a != 0) {
            return nullptr;
        }
    }
    // One set per thread: a path keeps caches it fills on first use, which threads must not share.
    thread_local const std::array<QPainterPath, 6> outlines = [] {
        std::array<QPainterPath, 6> out;
        for (size_t k = 0; k < out.size(); ++k) {
            const int sides = 16 << k;
            out[k].moveTo(1, 0);
            for (int i = 1; i < sides; ++i) {
                const double a = 2 * std::numbers::pi * i / sides;
                out[k].lineTo(std::cos(a), std::sin(a));
            }
            out[k].closeSubpath();
        }
        return out;
    }();
    const double reach =
        std::max(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22()));
    size_t k = 0;
    while (k + 1 < outlines.size() && reach * (1 - std::cos(std::numbers::pi / double(16 << k))) > 0.05) {
        ++k;
    }
    return &outlines[k];
}

}  // namespace

QPen penFor(const Paint& paint, const QBrush& brush, double width) {
    QPen pen(brush, width, Qt::SolidLine, qtCap(paint.strokeCap), qtJoin(paint.strokeJoin));
    // With the SVG miter join QPen's limit is the ratio of miter length to stroke width, as painters give it.
    pen.setMiterLimit(paint.strokeMiterLimit);
    return pen;
}

namespace {

// QPainter strokes a pen of at most one device pixel with its cosmetic stroker, which lays the pen's device
// width (in 256ths) as its opacity. For a pen in local units it reads that width off the transform's
// scale, which on a turned canvas comes out a rounding under or over the whole number it is: a width of
// half a pixel was laid at 127 or 128 and one of a whole pixel by either stroker, as the last bit of the
// transform fell (the same frame drawn ahead on a worker and drawn here came out a level apart). A pen
// that thin under an even scale is handed over in device pixels, at the width the scale gives it
// rounded, so transforms a rounding apart lay the same pixels.
QPen strokePen(const Paint& paint, const QBrush& brush, const QTransform& toDevice) {
    const double width = std::max(0.0, paint.strokeWidth);
    QPen pen = penFor(paint, brush, width);
    if (!(width > 0) || paint.shader || toDevice.type() > QTransform::TxRotate) {
        return pen;
    }
    const double sx = std::hypot(toDevice.m11(), toDevice.m12());
    const double sy = std::hypot(toDevice.m21(), toDevice.m22());
    if (!(std::abs(sx - sy) <= 1e-9 * std::max(sx, sy))) {
        return pen;
    }
    const double device = width * (std::round(sx * 1e9) / 1e9);
    if (!(device <= 1 + 1e-9)) {
        return pen;
    }
    pen.setWidthF(std::min(1.0, device));
    pen.setCosmetic(true);
    return pen;
}

}  // namespace

bool RasterCanvas::Impl::painterCanDraw(const Paint& paint) {
    if (!qtCompositionMode(paint.blendMode) || paint.maskFilter) {
        return false;
    }
    if (paint.shader) {
        return paint.shader->brush().has_value() && !paint.colorFilter;
    }
    return true;
}

void RasterCanvas::Impl::preparePainter(RasterDevice& dev, const Paint& paint, bool useOpacity) const {
    QPainter& p = *dev.painter;
    setPainterTransform(dev, deviceMatrix());
    // Only what changes is set: QPainter hands every setting to its engine, which recomputes its state for
    // it, and most draws of a pass share their hints, mode and opacity.
    const bool smooth =
        paint.filterQuality != FilterQuality::None ||
        (paint.shader && paint.shader->smoothSampling() && paint.shader->kind() == Shader::Kind::Image);
    if (p.testRenderHint(QPainter::Antialiasing) != paint.antiAlias) {
        p.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    }
    if (p.testRenderHint(QPainter::SmoothPixmapTransform) != smooth) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
    const QPainter::CompositionMode mode = *qtCompositionMode(paint.blendMode);
    if (p.compositionMode() != mode) {
        p.setCompositionMode(mode);
    }
    const double opacity = useOpacity ? paint.color.opacity() : 1.0;
    if (p.opacity() != opacity) {
        p.setOpacity(opacity);
    }
}

void RasterCanvas::Impl::drawShape(const QPainterPath& local, const Paint& input) {
    if (ended || device().discard) {
        return;
    }
    if (input.shader && !input.shader->isValid()) {
        return;
    }
    if (input.imageFilter) {
        const FilteredDraw split = splitFilter(input);
        // The layer holds the shape and the reach of its blur (stroke and miter allowed for generously).
        const double sigma = std::max(input.imageFilter->sigmaX, input.imageFilter->sigmaY);
        const double grow =
            3 * sigma + (input.style == PaintStyle::Stroke ? input.strokeWidth * 2 + 1 : 0) + 1;
        beginLayer(local.boundingRect().adjusted(-grow, -grow, grow, grow), split.layer);
        drawShape(local, split.inner);
        states.pop_back();
        endLayer();
        return;
    }
    RasterDevice& dev = device();
    const bool stroke = input.style == PaintStyle::Stroke;
    if (painterCanDraw(input)) {
        Paint paint = input;
        QBrush brush;
        if (paint.shader) {
            brush = *paint.shader->brush();
        } else {
            const Color c = paint.colorFilter ? paint.colorFilter->apply(paint.color) : paint.color;
            brush = QBrush(c.toQColor());
        }
        preparePainter(dev, paint, paint.shader != nullptr);
        if (stroke) {
            dev.painter->strokePath(local, strokePen(paint, brush, deviceMatrix()));
        } else {
            // A large fill in bands of device rows: QPainter would hand its spans to its worker threads.
            fillPathInBands(*dev.painter, local, brush, pathClipped());
        }
        return;
    }
    const QTransform toDevice = deviceMatrix();
    QPainterPath devicePath;
    if (stroke) {
        devicePath = strokeOutline(local, input, toDevice);
    } else {
        devicePath = toDevice.map(local);
        devicePath.setFillRule(local.fillRule());
    }
    drawCoverage(devicePath, input);
}

void RasterCanvas::Impl::drawCoverage(const QPainterPath& devicePath, const Paint& paint,
                                      const QRectF* imageClamp) {
    double sx = 0;
    double sy = 0;
    if (paint.maskFilter && paint.maskFilter->sigma > 0) {
        std::tie(sx, sy) = deviceSigmas(paint.maskFilter->sigma, paint.maskFilter->sigma);
    }
    const int rx = blurReach(sx);
    const int ry = blurReach(sy);
    const QRect writable = writableRect();
    const QRect shapeRect = alignedWithin(devicePath.boundingRect(), writable, 2 * std::max(rx, ry) + 2);
    const QRect blurredRect = shapeRect.adjusted(-rx, -ry, rx, ry);
    const QRect region = blurredRect.intersected(writable);
    if (region.isEmpty()) {
        return;
    }
    // Coverage is needed wherever it can spread into the region.
    const QRect maskRect = region.adjusted(-rx, -ry, rx, ry).intersected(blurredRect);
    QImage mask(maskRect.size(), QImage::Format_Alpha8);
    if (mask.isNull()) {
        qCWarning(lcCanvas) << "Shape of" << maskRect.size() << "pixels skipped: no memory for its mask";
        return;
    }
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
        mp.translate(-maskRect.left(), -maskRect.top());
        mp.fillPath(devicePath, Qt::white);
    }
    if (rx > 0 || ry > 0) {
        const QImage original = paint.maskFilter->style == BlurStyle::Normal ? QImage() : mask.copy();
        blurMask(mask, sx, sy);
        if (!original.isNull()) {
            for (int y = 0; y < mask.height(); ++y) {
                uchar* m = mask.scanLine(y);
                const uchar* o = original.constScanLine(y);
                for (int x = 0; x < mask.width(); ++x) {
                    const int b = m[x];
                    const int s = o[x];
                    switch (paint.maskFilter->style) {
                        case BlurStyle::Solid:
                            m[x] = uchar(s + b * (255 - s) / 255);
                            break;
                        case BlurStyle::Outer:
                            m[x] = uchar(b * (255 - s) / 255);
                            break;
                        case BlurStyle::Inner:
                            m[x] = uchar(b * s / 255);
                            break;
                        case BlurStyle::Normal:
                            break;
                    }
                }
            }
        }
    }

    const float alpha = float(paint.color.opacity());
    const Premul solid = Premul::fromColor(paint.color);
    const Shader* shader = paint.shader.get();
    bool invertible = false;
    const QTransform toLocal = deviceMatrix().inverted(&invertible);
    if (shader && !invertible) {
        return;
    }
    const QTransform toShader = shader ? toLocal * shader->inverseMatrix() : QTransform();
    const bool affine = toShader.type() <= QTransform::TxShear;
    const BlendMode mode = paint.blendMode;
    const std::optional<ColorFilter>& filter = paint.colorFilter;
    softwareComposite(region, [&](QImage& tile) {
        for (int y = 0; y < tile.height(); ++y) {
            const int dy = region.top() + y;
            const uchar* m = mask.constScanLine(dy - maskRect.top()) - maskRect.left();
            QRgb* dst = reinterpret_cast<QRgb*>(tile.scanLine(y));
            // Affine maps step by a constant from pixel to pixel.
            const QPointF rowStart =
                affine ? toShader.map(QPointF(region.left() + 0.5, dy + 0.5)) : QPointF();
            const QPointF step = affine ? QPointF(toShader.m11(), toShader.m12()) : QPointF();
            for (int x = 0; x < tile.width(); ++x) {
                const int dx = region.left() + x;
                const uchar cov = m[dx];
                if (cov == 0) {
                    continue;
                }
                Premul src = solid;
                if (shader) {
                    const QPointF p =
                        affine ? rowStart + step * x : toShader.map(QPointF(dx + 0.5, dy + 0.5));
                    src = shader->sampleShaderSpace(p, imageClamp).scaled(alpha);
                }
                if (filter) {
                    src = filter->apply(src);
                }
                dst[x] = blendCoverage(mode, src, Premul::fromRgb(dst[x]), cov / 255.0f).toRgb();
            }
        }
    });
}

// ---- Shapes -----------------------------------------------------------------------------------------

void RasterCanvas::drawColor(Color color, BlendMode mode) {
    Paint paint;
    paint.color = color;
    paint.blendMode = mode;
    drawPaint(paint);
}

void RasterCanvas::drawPaint(const Paint& input) {
    if (d_->ended) {
        return;
    }
    bool invertible = false;
    const QTransform toLocal = (d_->state().ctm * d_->base).inverted(&invertible);
    if (!invertible) {
        return;
    }
    Paint paint = input;
    paint.style = PaintStyle::Fill;
    paint.maskFilter.reset();
    QPainterPath everything;
    everything.addPolygon(toLocal.map(QPolygonF(d_->state().clipBounds.adjusted(-1, -1, 1, 1))));
    everything.closeSubpath();
    everything.setFillRule(Qt::WindingFill);
    d_->drawShape(everything, paint);
}

void RasterCanvas::drawLine(QPointF p1, QPointF p2, const Paint& input) {
    Paint paint = input;
    paint.style = PaintStyle::Stroke;
    QPainterPath path;
    path.moveTo(p1);
    path.lineTo(p2);
    d_->drawShape(path, paint);
}

void RasterCanvas::drawRect(const QRectF& rect, const Paint& paint) {
    Path path;
    path.addRect(rect);
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawRRect(const RRect& rrect, const Paint& paint) {
    Path path;
    path.addRRect(rrect);
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint) {
    Path path;
    path.addRRect(outer);
    path.addRRect(inner);
    path.setFillType(FillType::EvenOdd);
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawOval(const QRectF& rect, const Paint& paint) {
    Path path;
    path.addOval(rect);
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawCircle(QPointF centre, double radius, const Paint& paint) {
    if (const QPainterPath* outline = fadedDiscOutline(centre, radius, paint, d_->deviceMatrix())) {
        d_->drawShape(*outline, paint);
        return;
    }
    Path path;
    path.addCircle(centre, radius);
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawArc(const QRectF& rect, double startAngle, double sweepAngle, bool useCenter,
                           const Paint& paint) {
    Path path;
    if (useCenter) {
        path.moveTo(rect.center());
        path.arcTo(rect, startAngle, sweepAngle, false);
        path.close();
    } else {
        path.arcTo(rect, startAngle, sweepAngle, true);
    }
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawPath(const Path& path, const Paint& paint) {
    d_->drawShape(path.qpath(), paint);
}

void RasterCanvas::drawPoints(PointMode mode, std::span<const QPointF> points, const Paint& input) {
    if (points.empty()) {
        return;
    }
    Paint paint = input;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (mode == PointMode::Points) {
        // Dots are filled shapes of the stroke's width (one device pixel for a hairline).
        double size = paint.strokeWidth;
        if (size <= 0) {
            const QTransform m = d_->state().ctm * d_->base;
            const double scale = std::sqrt(std::abs(m.determinant()));
            size = scale > 0 ? 1.0 / scale : 1.0;
        }
        for (const QPointF& p : points) {
            const QRectF r(p.x() - size / 2, p.y() - size / 2, size, size);
            if (paint.strokeCap == StrokeCap::Round) {
                appendOvalContour(path, r);
            } else {
                path.addRect(r);
            }
        }
        paint.style = PaintStyle::Fill;
    } else if (mode == PointMode::Lines) {
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            path.moveTo(points[i]);
            path.lineTo(points[i + 1]);
        }
        paint.style = PaintStyle::Stroke;
    } else {
        path.moveTo(points[0]);
        for (size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i]);
        }
        paint.style = PaintStyle::Stroke;
    }
    d_->drawShape(path, paint);
}

// ---- Images -----------------------------------------------------------------------------------------

void RasterCanvas::drawImage(const QImage& image, QPointF topLeft, const Paint& paint) {
    drawImageRect(image, QRectF(QPointF(0, 0), QSizeF(image.size())), QRectF(topLeft, QSizeF(image.size())),
                  paint);
}

namespace {

// The paint an image is drawn with: the image takes the place of its shader, and it is filled.
Paint imagePaint(const Paint& input) {
    Paint paint = input;
    paint.shader.reset();
    paint.style = PaintStyle::Fill;
    return paint;
}

}  // namespace

void RasterCanvas::drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                                 const Paint& input) {
    if (d_->ended || d_->device().discard || image.isNull() || source.isEmpty() || target.isEmpty()) {
        return;
    }
    Paint paint = imagePaint(input);
    if (paint.imageFilter) {
        const FilteredDraw split = splitFilter(paint);
        saveLayer(std::nullopt, split.layer);
        drawImageRect(image, source, target, split.inner);
        restore();
        return;
    }
    RasterDevice& dev = d_->device();
    if (Impl::painterCanDraw(paint) && !paint.colorFilter) {
        if (d_->layImageThroughClip(image, source, target, paint)) {
            return;
        }
        d_->preparePainter(dev, paint, true);
        dev.painter->setRenderHint(QPainter::SmoothPixmapTransform,
                                   paint.filterQuality != FilterQuality::None);
        drawImageOnPixels(*dev.painter, target, image, source, d_->pathClipped());
        return;
    }
    // Software: the target rectangle filled from an image shader that maps the source onto it.
    const double kx = target.width() / source.width();
    const double ky = target.height() / source.height();
    const QTransform imageToLocal(kx, 0, 0, ky, target.left() - source.left() * kx,
                                  target.top() - source.top() * ky);
    paint.shader =
        Shader::image(image, TileMode::Clamp, TileMode::Clamp, paint.filterQuality, toMatrix4(imageToLocal));
    if (!paint.shader->isValid()) {
        return;
    }
    QPainterPath local;
    local.addRect(target);
    QPainterPath devicePath = d_->deviceMatrix().map(local);
    d_->drawCoverage(devicePath, paint, &source);
}

std::optional<CoverageRows> RasterCanvas::rowsThroughClip(const QRectF& target, QSize size,
                                                          const Paint& input) {
    if (d_->ended || d_->device().discard || size.isEmpty() || target.isEmpty() || input.imageFilter) {
        return std::nullopt;
    }
    const Paint paint = imagePaint(input);
    if (!Impl::painterCanDraw(paint) || paint.colorFilter) {
        return std::nullopt;
    }
    return d_->rowsThroughClip(QRectF(QPointF(0, 0), QSizeF(size)), target, paint,
                               QImage::Format_ARGB32_Premultiplied);
}

std::optional<CoverageRows> RasterCanvas::Impl::rowsThroughClip(const QRectF& source, const QRectF& target,
                                                                const Paint& paint, QImage::Format format) {
    // The painter blends such a draw through a path's clip span by span (in bands); under a clip of
    // rectangles it blends whole rows at once, as fast as this.
    if (paint.blendMode != BlendMode::SrcOver || !paint.antiAlias || paint.shader || paint.colorFilter ||
        paint.maskFilter || format != QImage::Format_ARGB32_Premultiplied || !pathClipped()) {
        return std::nullopt;
    }
    RasterDevice& dev = device();
    if (dev.image->format() != QImage::Format_ARGB32_Premultiplied || !dev.image->isDetached()) {
        return std::nullopt;
    }
    // The painter's map to the device is this one where the device's ratio is a power of two, which
    // `clipCoverage` asks.
    const std::optional<QPoint> at = bandedPlacement(deviceMatrix(), target, source, true);
    if (!at) {
        return std::nullopt;
    }
    std::shared_ptr<const ClipCoverage> coverage =
        clipCoverage(qint64(source.width()) * qint64(source.height()));
    if (!coverage) {
        return std::nullopt;
    }
    return CoverageRows(*dev.image, *at, source.size().toSize(), std::move(coverage), paint.color.opacity());
}

bool RasterCanvas::Impl::layImageThroughClip(const QImage& image, const QRectF& source, const QRectF& target,
                                             const Paint& paint) {
    const std::optional<CoverageRows> rows = rowsThroughClip(source, target, paint, image.format());
    if (!rows) {
        return false;
    }
    if (rows->laysNothing()) {
        return true;
    }
    const QRect from = source.toRect().intersected(image.rect());
    for (int y = 0; y < from.height(); ++y) {
        rows->lay(y, reinterpret_cast<const quint32*>(image.constScanLine(from.top() + y)) + from.left(), 0,
                  from.width());
    }
    return true;
}

void RasterCanvas::drawPicture(const Picture& picture) {
    if (d_->ended) {
        return;
    }
    const int count = saveCount();
    save();
    picture.playback(*this);
    restoreToCount(count);
}

// ---- Text -------------------------------------------------------------------------------------------

void RasterCanvas::drawParagraph(const Paragraph& paragraph, QPointF offset) {
    if (d_->ended || d_->device().discard) {
        return;
    }
    const TextStyle& style = paragraph.style();
    if (!style.foreground) {
        Paint paint = Paint::fill(style.color);
        RasterDevice& dev = d_->device();
        d_->preparePainter(dev, paint, false);
        d_->setPainterTransform(dev, QTransform::fromTranslate(offset.x(), offset.y()) * d_->deviceMatrix());
        dev.painter->setPen(style.color.toQColor());
        for (const QGlyphRun& run : paragraph.glyphRuns()) {
            dev.painter->drawGlyphRun(QPointF(0, 0), run);
        }
        return;
    }
    d_->drawShape(paragraph.outline().translated(offset), *style.foreground);
}

}  // namespace zt::canvas
