#include "core/widgets/row_fills.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "libs/canvas/image_bands.h"

namespace zt {

namespace {

// The device scale the fill is flattened for, or nothing where it is drawn by QPainter as it stands.
std::optional<double> bandedScale(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster ||
        !painter.testRenderHint(QPainter::Antialiasing))
        return std::nullopt;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale)
        return std::nullopt;
    const double scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    if (!(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    return scale;
}

template <class Draw>
void drawWithoutPen(QPainter& painter, const QBrush& brush, const Draw& draw) {
    const QPen pen = painter.pen();
    const QBrush was = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    draw();
    painter.setPen(pen);
    painter.setBrush(was);
}

// A flattened outline filled in bands, or through a layer where the clip is known to be rectangles.
void fillFlattened(QPainter& painter, const QPainterPath& flat, const QBrush& brush, FillClip clip,
                   const QRegion& covered = {}, const canvas::StraightSides& sides = {}) {
    if (clip == FillClip::rectangles)
        canvas::fillPathLaid(painter, flat, brush, covered, sides);
    else
        canvas::fillPathInBands(painter, flat, brush);
}

QPainterPath roundedRect(const QRectF& box, double xRadius, double yRadius) {
    QPainterPath path;
    path.addRoundedRect(box, xRadius, yRadius);
    return path;
}

}  // namespace

QPainterPath engineFlattened(const QPainterPath& path, double scale) {
    // The engine flattens a fill's curves within a quarter of a device pixel; a path's polygons are
    // flattened within half a unit of the mapped points, so mapping up by twice the device scale
    // makes the same cuts.
    const double k = 2 * scale;
    const QTransform down = QTransform::fromScale(1 / k, 1 / k);
    QPainterPath flat;
    flat.setFillRule(path.fillRule());
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(k, k))) {
        flat.addPolygon(down.map(polygon));
        flat.closeSubpath();
    }
    return flat;
}

void fillRoundedRect(QPainter& painter, const QRectF& box, double xRadius, double yRadius,
                     const QBrush& brush, FillClip clip, const QRegion& covered) {
    const std::optional<double> scale = bandedScale(painter);
    if (!scale || xRadius <= 0 || yRadius <= 0) {
        drawWithoutPen(painter, brush, [&] { painter.drawRoundedRect(box, xRadius, yRadius); });
        return;
    }
    // Laid under rectangles (a bubble's shadow, pass by pass), the layer is rasterised for the shape
    // narrowed and lowered to its corners, and its straight sides are laid again from that one's.
    canvas::StraightSides sides;
    if (clip == FillClip::rectangles) {
        sides.box = box;
        sides.corner = std::max(xRadius, yRadius);
        sides.shape = [xRadius, yRadius, scale = *scale](const QRectF& other) {
            return engineFlattened(roundedRect(other, xRadius, yRadius), scale);
        };
    }
    fillFlattened(painter, engineFlattened(roundedRect(box, xRadius, yRadius), *scale), brush, clip, covered,
                  sides);
}

namespace {

// `box` in device pixels, where the painter only moves and scales and it lies within reach of ints.
std::optional<QRectF> onDevice(const QPainter& painter, const QRectF& box) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !box.isValid())
        return std::nullopt;
    const QRectF d = device.mapRect(box);
    if (!(std::abs(d.left()) < 1e7 && std::abs(d.right()) < 1e7 && std::abs(d.top()) < 1e7 &&
          std::abs(d.bottom()) < 1e7))
        return std::nullopt;
    return d;
}

}  // namespace

QRegion insideRoundedRect(const QPainter& painter, const QRectF& box, double radius) {
    if (!onDevice(painter, box))
        return {};
    // The shape holds the box less its four corner squares (a path rounds by at most half a side),
    // and each corner's curve, flattened into chords, stays within its square.
    const double rx = std::clamp(radius, 0.0, box.width() / 2);
    const double ry = std::clamp(radius, 0.0, box.height() / 2);
    const auto whole = [&](const QRectF& part) -> QRect {
        const std::optional<QRectF> mapped = onDevice(painter, part);
        if (!mapped)
            return {};
        const QRectF d = *mapped;
        const int left = int(std::ceil(d.left())), top = int(std::ceil(d.top()));
        const int right = int(std::floor(d.right())), bottom = int(std::floor(d.bottom()));
        return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
    };
    QRegion inside(whole(box.adjusted(rx, 0, -rx, 0)));
    return inside.united(whole(box.adjusted(0, ry, 0, -ry)));
}

void strokeRoundedRect(QPainter& painter, const QRectF& box, double xRadius, double yRadius,
                       const QPen& pen) {
    const std::optional<double> scale = bandedScale(painter);
    if (!scale || xRadius <= 0 || yRadius <= 0 || pen.style() != Qt::SolidLine || pen.isCosmetic() ||
        !(pen.widthF() * *scale > 1) || pen.brush().style() != Qt::SolidPattern) {
        const QPen was = painter.pen();
        const QBrush brush = painter.brush();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, xRadius, yRadius);
        painter.setPen(was);
        painter.setBrush(brush);
        return;
    }
    // The engine strokes a wider pen by filling the outline its stroker makes of the path, with the
    // pen's width, cap and join, its curves flattened as a fill's.
    QPainterPath path;
    path.addRoundedRect(box, xRadius, yRadius);
    const QPainterPathStroker stroker(pen);
    canvas::fillPathInBands(painter, engineFlattened(stroker.createStroke(path), *scale), pen.brush());
}

KeptFrames::KeptFrames(std::int64_t budgetBytes) : pixels_(budgetBytes) {}

void KeptFrames::paint(QPainter& painter, const QRectF& frame, double radius, const QColor& veil,
                       const QPen& outline, double inset) {
    const auto direct = [&](QPainter& p) {
        if (veil.alpha() > 0)
            fillRoundedRect(p, frame, radius, radius, veil);
        if (outline.style() != Qt::NoPen)
            strokeRoundedRect(p, frame.adjusted(inset, inset, -inset, -inset), radius, radius, outline);
    };
    // Kept only where the fills are banded; the kept pixels ask the rest of what laying them one to one
    // needs.
    if (!bandedScale(painter)) {
        direct(painter);
        return;
    }
    const bool outlined = outline.style() != Qt::NoPen;
    quint64 look = foldLook(std::bit_cast<quint64>(radius), std::bit_cast<quint64>(inset));
    look = foldLook(look, veil.rgba64());
    look = foldLook(look, outlined ? quint64(outline.color().rgba64()) : 0);
    look = foldLook(look, std::bit_cast<quint64>(outlined ? outline.widthF() : 0.0));
    pixels_.paint(painter, frame, look, direct);
}

void fillEllipse(QPainter& painter, const QRectF& box, const QBrush& brush, FillClip clip,
                 const QRegion& covered) {
    const std::optional<double> scale = bandedScale(painter);
    if (!scale) {
        drawWithoutPen(painter, brush, [&] { painter.drawEllipse(box); });
        return;
    }
    QPainterPath path;
    path.addEllipse(box);
    fillFlattened(painter, engineFlattened(path, *scale), brush, clip, covered);
}

QRegion insideEllipse(const QPainter& painter, const QRectF& box) {
    const std::optional<QRectF> mapped = onDevice(painter, box);
    if (!mapped)
        return {};
    const QRectF d = *mapped;
    // The curve flattened into chords stays within a quarter of a device pixel inside it: the ellipse
    // half a pixel in holds the rectangles whose corners lie on it, at three angles.
    const QPointF c = d.center();
    const double a = d.width() / 2 - 0.5, b = d.height() / 2 - 0.5;
    if (!(a > 0) || !(b > 0))
        return {};
    QRegion inside;
    for (const double angle : {0.3927, 0.7854, 1.1781}) {
        const double x = a * std::cos(angle), y = b * std::sin(angle);
        const int left = int(std::ceil(c.x() - x)), right = int(std::floor(c.x() + x));
        const int top = int(std::ceil(c.y() - y)), bottom = int(std::floor(c.y() + y));
        if (right > left && bottom > top)
            inside = inside.united(QRect(left, top, right - left, bottom - top));
    }
    return inside;
}

}  // namespace zt
