#include "libs/canvas/image_bands.h"

#include <QList>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "libs/canvas/raster_canvas.h"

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
    if (image.height() > (shapedClip ? kClippedBand : kBand) && device.type() <= QTransform::TxScale &&
        device.m11() > 0 && device.m22() > 0 && whole(source.left()) && whole(source.top()) &&
        whole(source.width()) && whole(source.height())) {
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

}  // namespace zt::canvas
