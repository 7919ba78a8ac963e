#include "libs/canvas/image_bands.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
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

// `draw()` clipped to the device rows [y, y + rows); the painter's state is restored after. The band
// holds every column: where it cut into a path's clip from the side, the raster engine would keep
// only the fill's coverage on the pixels both cover in part.
template <typename Draw>
void inDeviceRows(QPainter& painter, int y, int rows, const Draw& draw) {
    constexpr int kReach = 1 << 22;
    const QTransform world = painter.transform();
    painter.save();
    // The clip is set where the painter's coordinates are the device's, so it is exact.
    painter.resetTransform();
    painter.setTransform(painter.deviceTransform().inverted());
    painter.setClipRect(QRect(-kReach, y, 2 * kReach, rows), Qt::IntersectClip);
    painter.setTransform(world);
    draw();
    painter.restore();
}

// `painter.drawImage(target, image, source)` once for each band of whole device rows (at most `most`),
// each clipped to its rows.
void drawInRowBands(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source,
                    int most) {
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(target);
    const int first = int(std::floor(onDevice.top()));
    const int last = int(std::ceil(onDevice.bottom()));
    const QPolygonF corners = device.map(QPolygonF(target));
    for (int y = first; y < last;) {
        const int rows = bandRows(corners, y, last, most);
        inDeviceRows(painter, y, rows, [&] { painter.drawImage(target, image, source); });
        y += rows;
    }
}

// The spans the rasteriser makes in each device row of `spans` (row `first` the first) for the edge
// from a to b (device pixels): in a row it crosses, the pixels along it whose coverage differs (no more
// than the columns it crosses there, nor than one for each of the 256 levels its height there covers)
// and the run after it.
void addEdgeSpans(QPointF a, QPointF b, int first, std::span<int> spans) {
    const double dy = std::abs(b.y() - a.y());
    if (!(dy > 0)) {
        return;
    }
    const double dx = std::abs(b.x() - a.x());
    const double last = first + double(spans.size());
    const double top = std::max(double(first), std::min(a.y(), b.y()));
    const double bottom = std::min(last, std::max(a.y(), b.y()));
    for (int y = int(std::floor(top)); y < bottom; ++y) {
        const double height = std::min(bottom, y + 1.0) - std::max(top, double(y));
        if (height > 0) {
            const double across = dx * height / dy;
            spans[size_t(y - first)] += int(std::ceil(std::min(across, 256 * height))) + 2;
        }
    }
}

// Adds the spans of `path` under `device` to each device row of `spans` (row `first` the first).
// Curves count by their control polygons, which hold them; each subpath is closed as a fill closes it.
void addPathSpans(const QPainterPath& path, const QTransform& device, int first, std::span<int> spans) {
    QPointF start, previous;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = device.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            if (i > 0) {
                addEdgeSpans(previous, start, first, spans);
            }
            start = p;
        } else {
            addEdgeSpans(previous, p, first, spans);
        }
        previous = p;
    }
    if (path.elementCount() > 0) {
        addEdgeSpans(previous, start, first, spans);
    }
}

// The rows of the band from row `from` of `spans`: at least one, at most `most`, and while more than
// one, no more spans in all than `budget`.
int bandFrom(std::span<const int> spans, int from, int budget, int most) {
    int rows = 0;
    int sum = 0;
    while (from + rows < int(spans.size()) && rows < most &&
           (rows == 0 || sum + spans[size_t(from + rows)] <= budget)) {
        sum += spans[size_t(from + rows)];
        ++rows;
    }
    return rows;
}

// Whether `t` keeps angles (scales evenly, turned or not), as QPainter's raster engine judges it, and
// by how much it scales (the larger axis's when it does not).
bool keepsAngles(const QTransform& t, double* scale) {
    const QTransform::TransformationType type = t.type();
    if (type <= QTransform::TxTranslate) {
        *scale = 1;
        return true;
    }
    if (type == QTransform::TxScale) {
        *scale = std::max(std::abs(t.m11()), std::abs(t.m22()));
        return qFuzzyCompare(std::abs(t.m11()), std::abs(t.m22()));
    }
    const double columnX = t.m11() * t.m11() + t.m21() * t.m21();
    const double columnY = t.m12() * t.m12() + t.m22() * t.m22();
    const double rowX = t.m11() * t.m11() + t.m12() * t.m12();
    const double rowY = t.m21() * t.m21() + t.m22() * t.m22();
    if (std::abs(columnX - columnY) > std::abs(rowX - rowY)) {
        *scale = std::sqrt(std::max(columnX, columnY));
        return type == QTransform::TxRotate && qFuzzyCompare(columnX, columnY);
    }
    *scale = std::sqrt(std::max(rowX, rowY));
    return type == QTransform::TxRotate && qFuzzyCompare(rowX, rowY);
}

// Whether QPainter lays an anti-aliased stroke of `width` under `t` by filling the outline its stroker
// makes in the path's own space. Under a `t` that keeps angles it does not: it strokes on the device
// where `t` scales by other than 1, and lays a stroke a device pixel wide or less with its hairline
// stroker.
bool strokedAsOutline(const QTransform& t, double width) {
    double scale = 1;
    return !keepsAngles(t, &scale) || (scale == 1 && width > 1);
}

// Whether QPainter blends a fill with `brush` on the thread that draws, however many its spans: one
// opaque colour laid over its ground (with no opacity to lower it) on an image of 32-bit pixels
// replaces the pixels it covers and blends its edges in place, without the threads.
bool fillsOnThisThread(const QPainter& painter, const QBrush& brush) {
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return false;
    }
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

}  // namespace

void fillPathInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool shapedClip) {
    constexpr int kSpans = 80;
    constexpr int kMaxRows = int(kBandedRows) + 1;
    const QTransform device = painter.deviceTransform();
    QRectF onDevice = device.mapRect(path.controlPointRect());
    if (painter.hasClipping() && device.type() <= QTransform::TxScale) {
        // Only the clip's rows take the fill: inside a band another draw has cut, it is not banded again.
        onDevice = onDevice.intersected(device.mapRect(painter.clipBoundingRect()));
    }
    // Turned, a fill clipped to a band of rows does not keep every pixel of the one fill.
    if (!painter.testRenderHint(QPainter::Antialiasing) || painter.paintEngine() == nullptr ||
        painter.paintEngine()->type() != QPaintEngine::Raster || device.type() > QTransform::TxScale ||
        !(onDevice.height() > kClippedBand) || !(onDevice.height() < kBandedRows) ||
        !(onDevice.width() * onDevice.height() <= kBandedPixels) || !(std::abs(onDevice.top()) < 1e7) ||
        !(std::abs(onDevice.bottom()) < 1e7) || !(std::abs(onDevice.left()) < 1e7) ||
        !(std::abs(onDevice.right()) < 1e7) || fillsOnThisThread(painter, brush)) {
        painter.fillPath(path, brush);
        return;
    }
    // The engine flattens a path's curves at every fill, which for every band costs more than waking
    // the threads spares: only paths of lines are banded.
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement) {
            painter.fillPath(path, brush);
            return;
        }
    }
    const int first = int(std::floor(onDevice.top()));
    const int last = int(std::ceil(onDevice.bottom()));
    std::array<int, kMaxRows> perRow{};
    const std::span<int> spans(perRow.data(), size_t(last - first));
    addPathSpans(path, device, first, spans);
    const int budget = shapedClip ? 3 * kSpans / 4 : kSpans;
    const int most = shapedClip ? 2 * kClippedBand : kMaxRows;
    // Bands of rows help only where every row's spans stay under the threads' threshold (a long
    // shallow edge gives a row more than that: such a fill wakes them whatever its bands) and there
    // are few of them (each band fills the whole path again, and under a path's clip first cuts that
    // clip to its rows).
    const int mostBands = shapedClip ? 10 : 24;
    int total = 0;
    int widest = 0;
    for (const int n : spans) {
        total += n;
        widest = std::max(widest, n);
    }
    if ((total <= budget && int(spans.size()) <= most) || widest > budget || total > mostBands * budget) {
        painter.fillPath(path, brush);
        return;
    }
    for (int y = first; y < last;) {
        const int rows = bandFrom(spans, y - first, budget, most);
        inDeviceRows(painter, y, rows, [&] { painter.fillPath(path, brush); });
        y += rows;
    }
}

namespace {

// Where a shape with straight sides between its corners repeats its pixels, in its layer's pixels
// (`box`, the layer, on the device): the columns after `keptColumn` up to `cutColumns` of them, and the
// rows after `keptRow`, each equal to the kept one.
struct Repeats {
    int keptColumn = 0;
    int cutColumns = 0;
    int keptRow = 0;
    int cutRows = 0;
};

std::optional<Repeats> repeatsOf(const QTransform& device, const QRect& box, const StraightSides& sides) {
    if (!sides.shape || !(sides.corner >= 0) || device.m11() <= 0 || device.m22() <= 0) {
        return std::nullopt;
    }
    const QRectF d = device.mapRect(sides.box);
    const double cornerX = sides.corner * device.m11();
    const double cornerY = sides.corner * device.m22();
    // A device pixel a pixel clear of each corner's reach, on either side, holds the straight side's
    // pixels alone; those between the first and the last such are the first's.
    const int firstColumn = int(std::ceil(d.left() + cornerX)) + 1 - box.left();
    const int lastColumn = int(std::floor(d.right() - cornerX)) - 2 - box.left();
    const int firstRow = int(std::ceil(d.top() + cornerY)) + 1 - box.top();
    const int lastRow = int(std::floor(d.bottom() - cornerY)) - 2 - box.top();
    Repeats r;
    r.keptColumn = firstColumn;
    r.cutColumns = std::max(0, lastColumn - firstColumn);
    r.keptRow = firstRow;
    r.cutRows = std::max(0, lastRow - firstRow);
    // Too little to cut for the second raster and the copies to repay.
    if (r.cutColumns * box.height() + r.cutRows * box.width() < box.width() * box.height() / 4) {
        return std::nullopt;
    }
    return r;
}

// Lays the parts `inLayer` (in the layer's pixels) of the layer of `box` whose repeated columns and
// rows `r` were cut from `small`: each row and column from the one it repeats.
void layRepeated(QPainter& painter, const QRect& box, const QImage& small, const Repeats& r,
                 const QRegion& inLayer) {
    const auto fromRow = [&r](int y) {
        return y <= r.keptRow ? y : y <= r.keptRow + r.cutRows ? r.keptRow : y - r.cutRows;
    };
    const int cutFrom = r.keptColumn + 1;
    const int cutTo = r.keptColumn + 1 + r.cutColumns;  // one past the last column cut
    thread_local std::vector<QRgb> piece;
    for (const QRect& part : inLayer) {
        const int w = part.width();
        piece.resize(std::max(piece.size(), size_t(w) * size_t(part.height())));
        for (int y = 0; y < part.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(small.constScanLine(fromRow(part.top() + y)));
            QRgb* to = piece.data() + size_t(y) * size_t(w);
            // Left of the cut, in it (the kept column's pixel), right of it (shifted by the cut).
            const int x0 = part.left();
            const int x1 = part.left() + w;
            const int leftEnd = std::min(x1, cutFrom);
            if (leftEnd > x0) {
                std::memcpy(to, from + x0, size_t(leftEnd - x0) * sizeof(QRgb));
            }
            const int midFrom = std::max(x0, cutFrom);
            const int midTo = std::min(x1, cutTo);
            if (midTo > midFrom) {
                std::fill(to + (midFrom - x0), to + (midTo - x0), from[r.keptColumn]);
            }
            const int rightFrom = std::max(x0, cutTo);
            if (x1 > rightFrom) {
                std::memcpy(to + (rightFrom - x0), from + (rightFrom - r.cutColumns),
                            size_t(x1 - rightFrom) * sizeof(QRgb));
            }
        }
        const QImage view(reinterpret_cast<const uchar*>(piece.data()), w, part.height(),
                          qsizetype(w) * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
        drawImageInBands(painter, box.topLeft() + part.topLeft(), view, view.rect());
    }
}

}  // namespace

void fillPathLaid(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QRegion& covered) {
    fillPathLaid(painter, path, brush, covered, StraightSides{});
}

void fillPathLaid(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QRegion& covered,
                  const StraightSides& sides) {
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    const QPaintDevice* target = engine != nullptr ? engine->paintDevice() : nullptr;
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || target == nullptr ||
        target->devType() != QInternal::Image || !painter.testRenderHint(QPainter::Antialiasing) ||
        device.type() > QTransform::TxScale || brush.style() != Qt::SolidPattern ||
        brush.color().alpha() == 255 || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        fillPathInBands(painter, path, brush);
        return;
    }
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    QRectF onDevice = device.mapRect(path.controlPointRect());
    if (painter.hasClipping()) {
        onDevice = onDevice.intersected(device.mapRect(painter.clipBoundingRect()));
    }
    const QRect box = onDevice.toAlignedRect();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) ||
        !(std::abs(onDevice.top()) < 1e7) || !(std::abs(onDevice.bottom()) < 1e7) ||
        !(std::abs(onDevice.left()) < 1e7) || !(std::abs(onDevice.right()) < 1e7) ||
        double(box.width()) * box.height() > 4 * kBandedPixels) {
        fillPathInBands(painter, path, brush);
        return;
    }
    if (box.isEmpty() || brush.color().alpha() == 0) {
        return;
    }
    // What shows of the fill: the covered pixels are painted over whatever this leaves there.
    const QRegion laid = covered.isEmpty() ? QRegion(box) : QRegion(box).subtracted(covered);
    if (laid.isEmpty()) {
        return;
    }
    const QRegion inLayer = laid.translated(-box.topLeft());
    // Its repeated columns and rows cut out where the clip leaves the whole shape.
    const std::optional<Repeats> repeats =
        box == device.mapRect(path.controlPointRect()).toAlignedRect() ? repeatsOf(device, box, sides)
                                                                        : std::nullopt;
    QPainterPath cut;
    QRect rasterised = box;
    if (repeats) {
        cut = sides.shape(sides.box.adjusted(0, 0, -repeats->cutColumns / device.m11(),
                                             -repeats->cutRows / device.m22()));
        rasterised = QRect(box.topLeft(), box.size() - QSize(repeats->cutColumns, repeats->cutRows));
        if (device.mapRect(cut.controlPointRect()).toAlignedRect() != rasterised) {
            cut = QPainterPath();  // made otherwise than its box tells: filled whole
            rasterised = box;
        }
    }
    const bool repeated = !cut.isEmpty();
    // One layer a thread, kept between fills (with the engine that paints on it): the part a fill
    // takes is cleared for it.
    thread_local QImage scratch;
    if (scratch.width() < rasterised.width() || scratch.height() < rasterised.height()) {
        scratch = QImage(std::max(scratch.width(), rasterised.width()),
                         std::max(scratch.height(), rasterised.height()), QImage::Format_ARGB32_Premultiplied);
    }
    if (repeated) {
        // The narrowed shape whole: the parts laid take their pixels from anywhere in it.
        for (int y = 0; y < rasterised.height(); ++y) {
            std::memset(scratch.scanLine(y), 0, size_t(rasterised.width()) * 4);
        }
    } else {
        for (const QRect& part : inLayer) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                std::memset(scratch.scanLine(y) + size_t(part.left()) * 4, 0, size_t(part.width()) * 4);
            }
        }
    }
    {
        // Moved by whole device pixels, the rasteriser gives every pixel the coverage it has on the
        // device (whatever the clip keeps of it); replacing clear pixels, each holds the colour scaled
        // by that coverage, which laid over the ground blends as the colour at that coverage does.
        QPainter fill(&scratch);
        if (repeated) {
            fill.setClipRect(QRect(QPoint(0, 0), rasterised.size()));
        } else if (inLayer.rectCount() == 1) {
            fill.setClipRect(inLayer.boundingRect());
        } else {
            fill.setClipRegion(inLayer);
        }
        fill.setRenderHint(QPainter::Antialiasing);
        fill.setCompositionMode(QPainter::CompositionMode_Source);
        fill.setTransform(device * QTransform::fromTranslate(-box.left(), -box.top()));
        fill.fillPath(repeated ? cut : path, brush);
    }
    if (repeated) {
        layRepeated(painter, box, scratch, *repeats, inLayer);
        return;
    }
    for (const QRect& part : inLayer) {
        drawImageInBands(painter, box.topLeft() + part.topLeft(), scratch, part);
    }
}

namespace {

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 1e7;
}

}  // namespace

std::optional<QPoint> bandedPlacement(const QTransform& device, const QRectF& target, const QRectF& source,
                                      bool shapedClip) {
    // One to one, a draw taller than a filtered band goes in whole bands of rows (one draw when it
    // fits in one) rather than in the filtered draws' clipped bands.
    if (source.height() > (shapedClip ? kClippedBand : kFilteredBand) &&
        device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        whole(source.left()) && whole(source.top()) && whole(source.width()) && whole(source.height())) {
        const QRectF onDevice = device.mapRect(target);
        if (whole(onDevice.left()) && whole(onDevice.top()) &&
            std::abs(onDevice.width() - source.width()) < 1e-6 &&
            std::abs(onDevice.height() - source.height()) < 1e-6) {
            return QPoint(int(std::round(onDevice.left())), int(std::round(onDevice.top())));
        }
    }
    return std::nullopt;
}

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
    if (const std::optional<QPoint> at = bandedPlacement(device, target, source, shapedClip)) {
        drawImageInBands(painter, *at, image, source.toRect(), shapedClip);
        return;
    }
    // Anywhere else under a transform that only scales and moves (an image at a fraction of a pixel,
    // filtered), each row's pixels are blended from the same source positions whichever rows are drawn
    // with it, so clipping the draw to bands of whole device rows keeps every pixel and keeps each
    // band under the threads' threshold (a row's span, and one for each anti-aliased end). Under a
    // path's clip the clip's own spans add to each row's: the bands are lower.
    const QRectF onDevice = device.mapRect(target);
    const int most = shapedClip ? kClippedBand : kFilteredBand;
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        onDevice.height() > most && onDevice.height() <= kBandedRows &&
        onDevice.width() * onDevice.height() <= kBandedPixels && std::abs(onDevice.top()) < 1e7 &&
        std::abs(onDevice.bottom()) < 1e7) {
        drawInRowBands(painter, target, image, source, most);
        return;
    }
    painter.drawImage(target, image, source);
}

}  // namespace zt::canvas

namespace zt::canvas {

void drawTurnedImageInBands(Canvas& canvas, const QImage& image, const QRectF& source, const QRectF& target,
                            const Paint& paint, int rim, bool shapedClip) {
    // A turned edge holds a few pixels of differing coverage in a row, a nearly level one dozens.
    constexpr int kSoftRows = 8, kSoftClippedRows = 4;
    // Without anti-aliasing a row is one span, and under a path's clip a few more.
    constexpr int kHardRows = 64, kHardClippedRows = 16;
    const QTransform m = canvas.getTransform();
    // Not turned at all, the draw bands itself; without anti-aliasing a band's clip would move whole
    // pixels of the edge.
    if (!paint.antiAlias || m.type() <= QTransform::TxScale || !(source.width() > 0)) {
        canvas.drawImageRect(image, source, target, paint);
        return;
    }
    // Shrunk more than a little, a filtered pixel near the edge reaches texels further in.
    const double perTexel =
        canvas.deviceScale() * std::sqrt(std::abs(m.determinant())) * target.width() / source.width();
    // A filtered pixel blends the texels within one of its centre; an edge pixel's centre lies within
    // one pixel of the edge. Drawn hard there, the rim's clear pixels are all the edge moves.
    if (perTexel > 0 && rim >= int(std::ceil(2 / perTexel)) + 1) {
        Paint hard = paint;
        hard.antiAlias = false;
        drawInPixelBands(canvas, target, shapedClip ? kHardClippedRows : kHardRows,
                         [&] { canvas.drawImageRect(image, source, target, hard); });
        return;
    }
    drawInPixelBands(canvas, target, shapedClip ? kSoftClippedRows : kSoftRows,
                     [&] { canvas.drawImageRect(image, source, target, paint); });
}

int clearRim(const QImage& image, int most) {
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) {
        return 0;
    }
    const int w = image.width(), h = image.height();
    // The distance of every covered pixel from the nearest side, the least of them. A pixel `rim` or
    // more from every side cannot make it less: only the rows and columns within it are read.
    int rim = std::min({most, (w + 1) / 2, (h + 1) / 2});
    for (int y = 0; y < h && rim > 0; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const int fromRow = std::min(y, h - 1 - y);
        const auto look = [&](int x) {
            if (line[x] != 0) {
                rim = std::min(rim, std::min({fromRow, x, w - 1 - x}));
            }
        };
        if (fromRow < rim) {
            for (int x = 0; x < w; ++x) {
                look(x);
            }
            continue;
        }
        // Only the sides' columns within the rim; the right side's from the edge in.
        for (int x = 0; x < rim && x < w; ++x) {
            look(x);
        }
        for (int x = w - 1; x >= std::max(0, w - rim); --x) {
            look(x);
        }
    }
    return rim;
}

std::optional<QPoint> nearestPlacement(const QTransform& device, const QRectF& target, QSize pixels) {
    if (pixels.isEmpty() || device.type() > QTransform::TxScale || !(device.m11() > 0) ||
        !(device.m22() > 0)) {
        return std::nullopt;
    }
    const QRectF onDevice = device.mapRect(target);
    if (std::abs(onDevice.width() - pixels.width()) > 1e-6 ||
        std::abs(onDevice.height() - pixels.height()) > 1e-6 || !(std::abs(onDevice.left()) < 1e7) ||
        !(std::abs(onDevice.top()) < 1e7)) {
        return std::nullopt;
    }
    // A device pixel takes the source pixel under its centre; where the side falls halfway between
    // pixels, which one that is turns on the engine's rounding.
    const auto nearest = [](double side) -> std::optional<int> {
        const double below = std::floor(side);
        if (std::abs(side - below - 0.5) < 1e-3) {
            return std::nullopt;
        }
        return int(below) + (side - below > 0.5 ? 1 : 0);
    };
    const std::optional<int> x = nearest(onDevice.left());
    const std::optional<int> y = nearest(onDevice.top());
    if (!x || !y) {
        return std::nullopt;
    }
    return QPoint(*x, *y);
}

void drawRimmedImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image) {
    drawRimmedImageOnPixels(painter, target, image, image.rect());
}

void drawRimmedImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image, const QRect& inked) {
    // Over what is there, a clear pixel covered in part leaves it as it was (under another mode it
    // would clear it in part), and one covered whole does too.
    const bool laysNothingClear = painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                                  !painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (const std::optional<QPoint> at =
            laysNothingClear ? nearestPlacement(painter.deviceTransform(), target, image.size())
                             : std::nullopt) {
        const QRect part = inked.intersected(image.rect());
        if (!part.isEmpty()) {
            drawImageInBands(painter, *at + part.topLeft(), image, part);
        }
        return;
    }
    drawImageOnPixels(painter, target, image);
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
    // space and fills the outline under the transform, but for the transforms it strokes on the device
    // and for the strokes it lays as hairlines.
    const bool strokable = !stroke || (paint.strokeWidth > 0 && strokedAsOutline(device, paint.strokeWidth));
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
    addPathSpans(q, device, first, std::span<int>(rows));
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
    detail::PixelBands bands;
    bands.undo = m.inverted();
    bands.local = m;
    bands.ds = ds;
    // A pixel's margin each side: the clip is set through the canvas's scale.
    bands.box = QRect(QPoint(int(std::floor(onDevice.left())) - 1, first),
                      QPoint(int(std::ceil(onDevice.right())), last - 1));
    for (int y = first; y < last;) {
        const int band = bandFrom(rows, y - first, kSpans, most);
        canvas.save();
        detail::clipToBand(canvas, bands, y, band);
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
    // Over more pixels the threads' share of the blending repays waking them.
    if (!(onDevice.height() > most) || !(onDevice.height() <= kBandedRows) ||
        !(onDevice.width() * onDevice.height() <= std::min(area, kBandedPixels))) {
        return false;
    }
    out.undo = m.inverted();
    out.local = m;
    out.ds = ds;
    // A pixel's margin each side: the clip is set through the canvas's scale.
    out.box = QRect(QPoint(int(std::floor(onDevice.left())) - 1, int(std::floor(onDevice.top())) - 1),
                    QPoint(int(std::ceil(onDevice.right())), int(std::ceil(onDevice.bottom()))));
    out.first = out.box.top();
    out.last = out.box.bottom() + 1;
    return true;
}

void clipToBand(Canvas& canvas, const PixelBands& bands, int from, int count) {
    const QRect& b = bands.box;
    const QRect band(b.left(), from, b.width(), count);
    const double ds = bands.ds;
    canvas.transform(bands.undo);
    canvas.clipRect(QRectF(band.left() / ds, band.top() / ds, band.width() / ds, band.height() / ds),
                    ClipOp::Intersect, false);
    canvas.transform(bands.local);
}

}  // namespace zt::canvas::detail
