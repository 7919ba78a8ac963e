#include "libs/canvas/image_bands.h"

#include <QPainterPath>
#include <QList>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/raster_canvas_p.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {

namespace {

constexpr int kBand = 64;
// Under a path's clip: a band's spans stay under the threads' threshold.
constexpr int kClippedBand = 8;
// A filtered draw at a fraction of a pixel or turned: at most this many rows a band. Only draws up to a
// size are banded: over more pixels the threads' share of the blending repays waking them.
constexpr int kFilteredBand = 24;
constexpr double kBandedRows = 256;
constexpr double kBandedPixels = 256 * 1024;

// Rows from `y` (at most `most`, at least one) whose spans stay under the threads'
// threshold. A row holds a span for each pixel an edge of the target crosses in it (each has its own
// coverage) and the runs between them: three for a draw that only scales and moves, many more in the
// rows a slightly turned edge runs along.
int bandRows(const QPolygonF& corners, int y, int last, int most) {
    constexpr int kSpans = 80;
    int spans = 0;
    int rows = 0;
    while (rows < most && y + rows < last) {
        const double top = y + rows, bottom = top + 1;
        int row = 1;
        for (int i = 0; i < 4; ++i) {
            const QPointF a = corners[i], b = corners[(i + 1) % 4];
            const double lo = std::max(top, std::min(a.y(), b.y()));
            const double hi = std::min(bottom, std::max(a.y(), b.y()));
            if (!(hi > lo)) {
                continue;
            }
            const double across = std::abs(b.x() - a.x()) * (hi - lo) / std::abs(b.y() - a.y());
            row += int(std::ceil(across)) + 1;
        }
        if (rows > 0 && spans + row > kSpans) {
            break;
        }
        spans += row;
        ++rows;
    }
    return rows;
}

// `painter.drawImage(target, image, source)` once for each band of whole device rows (at most `most`),
// each clipped to its rows and to the columns of all the draw touches.
void drawInRowBands(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source,
                    int most) {
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(target);
    const QTransform world = painter.transform();
    const int first = int(std::floor(onDevice.top()));
    const int last = int(std::ceil(onDevice.bottom()));
    const int left = int(std::floor(onDevice.left()));
    const int width = int(std::ceil(onDevice.right())) - left;
    const QPolygonF corners = device.map(QPolygonF(target));
    for (int y = first; y < last;) {
        const int rows = bandRows(corners, y, last, most);
        painter.save();
        // The band in whole device pixels: the clip is set where the painter's coordinates are the
        // device's, so it is exact.
        painter.resetTransform();
        painter.setTransform(painter.deviceTransform().inverted());
        painter.setClipRect(QRect(left, y, width, rows), Qt::IntersectClip);
        painter.setTransform(world);
        painter.drawImage(target, image, source);
        painter.restore();
        y += rows;
    }
}

// Adds the spans the edge from `a` to `b` (device pixels) may give to each row it crosses, from row
// `first` of `rows`: one for each pixel it crosses in the row and one for the run after it.
void addEdgeSpans(QPointF a, QPointF b, int first, std::vector<int>& rows) {
    const double top = std::min(a.y(), b.y());
    const double bottom = std::max(a.y(), b.y());
    const double dy = bottom - top;
    const double dx = std::abs(b.x() - a.x());
    const int from = std::max(int(std::floor(top)) - first, 0);
    const int to = std::min(int(std::ceil(bottom)) - first, int(rows.size()));
    for (int row = from; row < to; ++row) {
        const double lo = std::max(top, double(row + first));
        const double hi = std::min(bottom, double(row + first + 1));
        const double across = dy > 1e-9 ? std::min(dx, dx * (hi - lo) / dy) : dx;
        rows[size_t(row)] += int(std::ceil(across)) + 1;
    }
}

// Whether QPainter strokes a path under `t` in device space: where `t` scales evenly (turned or not)
// by other than 1. Anywhere else it strokes in the path's own space and fills the outline under `t`.
bool strokedOnDevice(const QTransform& t) {
    const QTransform::TransformationType type = t.type();
    if (type <= QTransform::TxTranslate) {
        return false;
    }
    if (type == QTransform::TxScale) {
        return qFuzzyCompare(std::abs(t.m11()), std::abs(t.m22())) && std::abs(t.m11()) != 1;
    }
    if (type != QTransform::TxRotate) {
        return false;
    }
    const double columnX = t.m11() * t.m11() + t.m21() * t.m21();
    const double columnY = t.m12() * t.m12() + t.m22() * t.m22();
    const double rowX = t.m11() * t.m11() + t.m12() * t.m12();
    const double rowY = t.m21() * t.m21() + t.m22() * t.m22();
    if (std::abs(columnX - columnY) > std::abs(rowX - rowY)) {
        return qFuzzyCompare(columnX, columnY) && std::sqrt(std::max(columnX, columnY)) != 1;
    }
    return qFuzzyCompare(rowX, rowY) && std::sqrt(std::max(rowX, rowY)) != 1;
}

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 1e7;
}

}  // namespace

void drawImageInBands(QPainter& painter, QPoint at, const QImage& image, const QRect& source,
                      bool shapedClip) {
    const QRect from = source.intersected(image.rect());
    if (from.isEmpty()) {
        return;
    }
    // Pixels one to one: a view of the same bits at ratio 1 (setting the ratio on a shared image
    // would copy it).
    const QImage pixels =
        image.devicePixelRatio() == 1.0
            ? image
            : QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    painter.save();
    painter.resetTransform();
    // What is left maps the painter's coordinates to the device's (a widget's offset in its window).
    const QTransform base = painter.deviceTransform();
    painter.setTransform(QTransform::fromTranslate(at.x(), at.y()) * base.inverted());
    const int band = shapedClip ? kClippedBand : kBand;
    for (int y = from.top(); y <= from.bottom(); y += band) {
        const int rows = std::min(band, from.bottom() + 1 - y);
        painter.drawImage(QPoint(0, y - from.top()), pixels, QRect(from.left(), y, from.width(), rows));
    }
    painter.restore();
}

void drawImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source,
                       bool shapedClip) {
    const QTransform device = painter.deviceTransform();
    // One to one, a draw taller than a filtered band goes in whole bands of rows (one draw when it
    // fits in one) rather than in the filtered draws' clipped bands.
    if (source.height() > (shapedClip ? kClippedBand : kFilteredBand) &&
        device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        whole(source.left()) && whole(source.top()) && whole(source.width()) && whole(source.height())) {
        const QRectF onDevice = device.mapRect(target);
        if (whole(onDevice.left()) && whole(onDevice.top()) &&
            std::abs(onDevice.width() - source.width()) < 1e-6 &&
            std::abs(onDevice.height() - source.height()) < 1e-6) {
            drawImageInBands(painter,
                             QPoint(int(std::round(onDevice.left())), int(std::round(onDevice.top()))), image,
                             source.toRect(), shapedClip);
            return;
        }
    }
    // Anywhere else under a transform that only scales and moves (an image at a fraction of a pixel,
    // filtered), each row's pixels are blended from the same source positions whichever rows are drawn
    // with it, so clipping the draw to bands of whole device rows keeps every pixel and keeps each
    // band under the threads' threshold (a row's span, and one for each anti-aliased end).
    const QRectF onDevice = device.mapRect(target);
    if (!shapedClip && device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        onDevice.height() > kFilteredBand && onDevice.height() <= kBandedRows &&
        onDevice.width() * onDevice.height() <= kBandedPixels && std::abs(onDevice.top()) < 1e7 &&
        std::abs(onDevice.bottom()) < 1e7) {
        drawInRowBands(painter, target, image, source, kFilteredBand);
        return;
    }
    painter.drawImage(target, image, source);
}

namespace {

constexpr int kPathRows = 2048;

// The spans the rasteriser makes in each device row from `first` for the polygons (device pixels) of a
// path: about one for each pixel an edge crosses in the row, and the runs between them. A stroke's edges
// count twice (its outline runs along either side) and reach `pad` rows further.
void countSpans(const QList<QPolygonF>& polygons, int first, double pad, bool stroke,
                std::vector<int>& spans) {
    const int rows = int(spans.size());
    const int sides = stroke ? 2 : 1;
    for (const QPolygonF& polygon : polygons) {
        const qsizetype n = polygon.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n];
            const double top = std::min(a.y(), b.y()) - pad - first;
            const double bottom = std::max(a.y(), b.y()) + pad - first;
            const double rise = std::abs(b.y() - a.y());
            const double across = std::abs(b.x() - a.x());
            const int from = std::clamp(int(std::floor(top)), 0, rows);
            const int to = std::clamp(int(std::ceil(bottom)), 0, rows);
            for (int r = from; r < to; ++r) {
                const double share =
                    rise > 1e-9 ? std::min(1.0, (std::min(bottom, r + 1.0) - std::max(top, double(r))) /
                                                    std::max(rise, 1.0))
                                : 1.0;
                spans[size_t(r)] += sides * int(std::ceil(across * share + 0.5));
            }
        }
    }
}

// The area the polygons enclose (device pixels), or for a stroke their length times its width.
double coveredArea(const QList<QPolygonF>& polygons, double width) {
    double area = 0;
    for (const QPolygonF& polygon : polygons) {
        const qsizetype n = polygon.size();
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n];
            sum +=
                width > 0 ? std::hypot(b.x() - a.x(), b.y() - a.y()) * width : a.x() * b.y() - b.x() * a.y();
        }
        area += width > 0 ? sum : std::abs(sum) / 2;
    }
    return area;
}

}  // namespace

void drawPathInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QPen* pen,
                     bool shapedClip) {
    const auto once = [&] {
        if (pen != nullptr) {
            painter.strokePath(path, *pen);
        } else {
            painter.fillPath(path, brush);
        }
    };
    const QTransform device = painter.deviceTransform();
    if (shapedClip || !painter.testRenderHint(QPainter::Antialiasing) ||
        device.type() > QTransform::TxShear) {
        once();
        return;
    }
    // The raster engine flattens a path's curves at every draw, which for a band costs more than
    // waking the threads spares: only paths of lines are banded, and strokes whose outline is lines
    // too (no round caps or joins), filled as the engine fills the outline it strokes.
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement) {
            once();
            return;
        }
    }
    if (pen != nullptr) {
        if (pen->style() != Qt::SolidLine || pen->isCosmetic() || !(pen->widthF() > 0) ||
            pen->capStyle() == Qt::RoundCap || pen->joinStyle() == Qt::RoundJoin) {
            once();
            return;
        }
        QPainterPathStroker stroker(*pen);
        QPainterPath outline = stroker.createStroke(path);
        outline.setFillRule(Qt::WindingFill);
        drawPathInBands(painter, outline, pen->brush(), nullptr, shapedClip);
        return;
    }
    // A stroke reaches half its width (a miter's length) past its line, under the transform's largest
    // stretch.
    double pad = 0;
    double width = 0;
    if (pen != nullptr) {
        const double stretch =
            std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
        width = std::max(pen->widthF(), 0.0) * stretch;
        if (pen->isCosmetic() || width == 0) {
            width = 1;
        }
        const double miter = pen->joinStyle() == Qt::MiterJoin || pen->joinStyle() == Qt::SvgMiterJoin
                                 ? std::max(1.0, pen->miterLimit())
                                 : 1.0;
        pad = width / 2 * miter + 1;
    }
    const QRectF bounds = device.mapRect(path.controlPointRect()).adjusted(-pad, -pad, pad, pad);
    if (!(bounds.height() > kFilteredBand) || !(bounds.height() <= kPathRows) ||
        !(std::abs(bounds.top()) < 1e6) || !(std::abs(bounds.left()) < 1e6) ||
        !(std::abs(bounds.right()) < 1e6)) {
        once();
        return;
    }
    const QList<QPolygonF> polygons = path.toSubpathPolygons(device);
    if (coveredArea(polygons, width) > kBandedPixels) {
        once();
        return;
    }
    const int first = int(std::floor(bounds.top()));
    const int last = int(std::ceil(bounds.bottom()));
    thread_local std::vector<int> spans;
    spans.assign(size_t(last - first), 1);
    countSpans(polygons, first, pad, pen != nullptr, spans);
    // Every band rasterises the whole path again: a path of many spans, or of many edges over a few
    // bands, costs more so than the threads' hand-off.
    constexpr int kSpans = 80;
    constexpr int kMostBands = 8;
    constexpr qsizetype kBandedEdges = 1024;
    qsizetype edges = 0;
    for (const QPolygonF& polygon : polygons) {
        edges += polygon.size();
    }
    const long total = std::accumulate(spans.begin(), spans.end(), 0L);
    const long bands = total / kSpans + 1;
    if (bands > kMostBands || bands * edges > kBandedEdges) {
        once();
        return;
    }
    const int left = int(std::floor(bounds.left())) - 1;
    const int across = int(std::ceil(bounds.right())) + 1 - left;
    const QTransform world = painter.transform();
    for (int y = first; y < last;) {
        int rows = 0;
        int sum = 0;
        while (y + rows < last && (rows == 0 || sum + spans[size_t(y + rows - first)] <= kSpans)) {
            sum += spans[size_t(y + rows - first)];
            ++rows;
        }
        if (y == first && y + rows == last) {
            once();
            return;
        }
        painter.save();
        // The band in whole device pixels: the clip is set where the painter's coordinates are the
        // device's, so it is exact.
        painter.resetTransform();
        painter.setTransform(painter.deviceTransform().inverted());
        painter.setClipRect(QRect(left, y, across, rows), Qt::IntersectClip);
        painter.setTransform(world);
        once();
        painter.restore();
        y += rows;
    }
}

}  // namespace zt::canvas

namespace zt::canvas {

void drawTurnedImageInBands(Canvas& canvas, const QImage& image, const QRectF& source, const QRectF& target,
                            const Paint& paint) {
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform();
    const QTransform device = m * QTransform::fromScale(ds, ds);
    const QRectF onDevice = device.mapRect(target);
    if (dynamic_cast<RasterCanvas*>(&canvas) == nullptr || !paint.antiAlias ||
        device.type() > QTransform::TxShear || !device.isInvertible() ||
        !(onDevice.height() > kClippedBand) || !(onDevice.height() < 4096) ||
        !(std::abs(onDevice.top()) < 1e6) || !(std::abs(onDevice.bottom()) < 1e6) ||
        !(std::abs(onDevice.left()) < 1e6) || !(std::abs(onDevice.right()) < 1e6)) {
        canvas.drawImageRect(image, source, target, paint);
        return;
    }
    const QTransform undo = m.inverted();
    const int first = int(std::floor(onDevice.top()));
    const int last = int(std::ceil(onDevice.bottom()));
    // A pixel's margin each side: the clip is set through the canvas's scale.
    const double left = std::floor(onDevice.left()) - 1;
    const double width = std::ceil(onDevice.right()) + 1 - left;
    const QPolygonF corners = device.map(QPolygonF(target));
    for (int y = first; y < last;) {
        // Low bands: the canvas's clip may be a path's.
        const int rows = bandRows(corners, y, last, kClippedBand);
        canvas.save();
        canvas.transform(undo);
        canvas.clipRect(QRectF(left / ds, y / ds, width / ds, rows / ds), ClipOp::Intersect, false);
        canvas.transform(m);
        canvas.drawImageRect(image, source, target, paint);
        canvas.restore();
        y += rows;
    }
}

void drawPathInBands(Canvas& canvas, const Path& path, const Paint& paint, bool shapedClip) {
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform();
    const QTransform device = m * QTransform::fromScale(ds, ds);
    const bool stroke = paint.style == PaintStyle::Stroke;
    const bool plain = !paint.maskFilter && !paint.imageFilter && paint.antiAlias &&
                       qtCompositionMode(paint.blendMode).has_value() &&
                       (!paint.shader || (paint.shader->brush() && !paint.colorFilter));
    // A stroke is banded as the outline QPainter fills for it, made once: it strokes in the path's own
    // space and fills the outline under the transform, but for the transforms it strokes on the device.
    const bool strokable = !stroke || (paint.strokeWidth > 0 && !strokedOnDevice(device));
    const QRectF bounds = device.mapRect(path.qpath().controlPointRect());
    if (dynamic_cast<RasterCanvas*>(&canvas) == nullptr || !plain || !strokable ||
        device.type() > QTransform::TxShear || !device.isInvertible() || !(bounds.height() > kClippedBand) ||
        !(bounds.height() < 4096) || !(std::abs(bounds.top()) < 1e6) || !(std::abs(bounds.bottom()) < 1e6) ||
        !(std::abs(bounds.left()) < 1e6) || !(std::abs(bounds.right()) < 1e6)) {
        canvas.drawPath(path, paint);
        return;
    }
    Path outline;
    Paint fill = paint;
    if (stroke) {
        QPainterPath made =
            QPainterPathStroker(penFor(paint, QBrush(), paint.strokeWidth)).createStroke(path.qpath());
        made.setFillRule(Qt::WindingFill);
        outline = Path(made);
        fill.style = PaintStyle::Fill;
    }
    const Path& shape = stroke ? outline : path;
    const QPainterPath& q = shape.qpath();
    // A pixel's margin each side for the anti-aliased edge.
    const QRectF onDevice = device.mapRect(q.controlPointRect()).adjusted(-1, -1, 1, 1);
    const int first = int(std::floor(onDevice.top()));
    const int last = int(std::ceil(onDevice.bottom()));
    // Per thread: painters draw on bake workers too.
    thread_local std::vector<int> rows;
    rows.assign(size_t(last - first), 1);
    // Curves count as their control polygons, which hold them.
    QPointF start;
    QPointF previous;
    for (int i = 0; i < q.elementCount(); ++i) {
        const QPainterPath::Element e = q.elementAt(i);
        const QPointF p = device.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            if (i > 0) {
                addEdgeSpans(previous, start, first, rows);
            }
            start = p;
        } else {
            addEdgeSpans(previous, p, first, rows);
        }
        previous = p;
    }
    if (q.elementCount() > 0) {
        addEdgeSpans(previous, start, first, rows);
    }
    constexpr int kSpans = 80;
    const int most = shapedClip ? kClippedBand : kBand;
    int total = 0;
    for (int r : rows) {
        total += r;
    }
    if (total <= kSpans) {
        canvas.drawPath(path, paint);
        return;
    }
    const QTransform undo = m.inverted();
    // A pixel's margin each side: the clip is set through the canvas's scale.
    const double left = std::floor(onDevice.left()) - 1;
    const double width = std::ceil(onDevice.right()) + 1 - left;
    for (int y = first; y < last;) {
        int spans = rows[size_t(y - first)];
        int band = 1;
        while (band < most && y + band < last && spans + rows[size_t(y + band - first)] <= kSpans) {
            spans += rows[size_t(y + band - first)];
            ++band;
        }
        canvas.save();
        canvas.transform(undo);
        canvas.clipRect(QRectF(left / ds, y / ds, width / ds, band / ds), ClipOp::Intersect, false);
        canvas.transform(m);
        canvas.drawPath(shape, fill);
        canvas.restore();
        y += band;
    }
}

}  // namespace zt::canvas

namespace zt::canvas::detail {

bool pixelBands(Canvas& canvas, const QRectF& bounds, int most, double area, PixelBands& out) {
    if (dynamic_cast<RasterCanvas*>(&canvas) == nullptr || most < 1) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform();
    const QTransform device = m * QTransform::fromScale(ds, ds);
    if (device.type() > QTransform::TxShear || !device.isInvertible() || !(ds > 0)) {
        return false;
    }
    const QRectF onDevice = device.mapRect(bounds);
    if (!(std::abs(onDevice.top()) < 1e6) || !(std::abs(onDevice.bottom()) < 1e6) ||
        !(std::abs(onDevice.left()) < 1e6) || !(std::abs(onDevice.right()) < 1e6)) {
        return false;
    }
    const bool columns = onDevice.width() > onDevice.height();
    const double across = columns ? onDevice.width() : onDevice.height();
    // Over more pixels the threads' share of the blending repays waking them.
    if (!(across > most) || !(across <= kBandedRows) ||
        !(onDevice.width() * onDevice.height() <= std::min(area, kBandedPixels))) {
        return false;
    }
    out.undo = m.inverted();
    out.local = m;
    out.ds = ds;
    out.columns = columns;
    // A pixel's margin each side: the clip is set through the canvas's scale.
    out.box = QRect(QPoint(int(std::floor(onDevice.left())) - 1, int(std::floor(onDevice.top())) - 1),
                    QPoint(int(std::ceil(onDevice.right())), int(std::ceil(onDevice.bottom()))));
    out.first = columns ? out.box.left() : out.box.top();
    out.last = columns ? out.box.right() + 1 : out.box.bottom() + 1;
    return true;
}

void clipToBand(Canvas& canvas, const PixelBands& bands, int from, int count) {
    const QRect& b = bands.box;
    const QRect band =
        bands.columns ? QRect(from, b.top(), count, b.height()) : QRect(b.left(), from, b.width(), count);
    const double ds = bands.ds;
    canvas.transform(bands.undo);
    canvas.clipRect(QRectF(band.left() / ds, band.top() / ds, band.width() / ds, band.height() / ds),
                    ClipOp::Intersect, false);
    canvas.transform(bands.local);
}

}  // namespace zt::canvas::detail
