/*
 * Stands in for a drawing surface and keeps a list of the calls made on it, so that a caller can
 * inspect what was painted without any pixels being produced. Drawing, clipping and save or
 * restore calls pass through `record`, which stamps an entry with the transform current at that
 * moment. Transform calls add no entry; they only change the state that later entries carry.
 * Bounds are stored in the coordinates of the call, so they must be mapped through the entry's
 * transform to get device positions.
 */
#include "libs/canvas/call_log_canvas.h"

#include <cmath>

#include "libs/canvas/picture.h"

namespace zt::canvas {

CallLogCanvas::CallLogCanvas(double deviceScale, bool keepVertices)
    : deviceScale_(deviceScale), keepVertices_(keepVertices) {}

// Copies the matching entries in call order, so the result stays valid when more calls are logged;
// no match gives an empty vector.
std::vector<CanvasCall> CallLogCanvas::named(const QString& name) const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : calls_) {
        if (c.name == name) {
            out.push_back(c);
        }
    }
    return out;
}

int CallLogCanvas::count(const QString& name) const {
    int n = 0;
    for (const CanvasCall& c : calls_) {
        n += c.name == name ? 1 : 0;
    }
    return n;
}

// Returns the entry just appended, so that a caller can add what the paint does not hold. Fill it
// in before the next `record`, which may move the stored entries.
CanvasCall& CallLogCanvas::record(const QString& name, const Paint* paint, const QRectF& bounds) {
    CanvasCall call;
    call.name = name;
    call.transform = transform_;
    call.bounds = bounds;
    // Calls without a paint leave these fields at the defaults of `CanvasCall`.
    if (paint != nullptr) {
        call.color = paint->color;
        call.blendMode = paint->blendMode;
        call.style = paint->style;
        if (paint->shader) {
            call.shader = paint->shader->kind();
        }
        call.strokeWidth = paint->strokeWidth;
        if (paint->maskFilter) {
            call.blurSigma = paint->maskFilter->sigma;
        }
    }
    calls_.push_back(std::move(call));
    return calls_.back();
}

void CallLogCanvas::save() {
    stack_.push_back(transform_);
    record(QStringLiteral("save"), nullptr);
}

// A layer without bounds is logged with a null rectangle.
void CallLogCanvas::saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) {
    stack_.push_back(transform_);
    record(QStringLiteral("saveLayer"), &paint, bounds.value_or(QRectF()));
}

void CallLogCanvas::restore() {
    // An unmatched restore changes nothing and leaves no entry.
    if (stack_.empty()) {
        return;
    }
    transform_ = stack_.back();
    stack_.pop_back();
    // Logged after the pop, so the entry carries the transform that is back in force, not the one
    // being dropped.
    record(QStringLiteral("restore"), nullptr);
}

void CallLogCanvas::translate(double dx, double dy) {
    // The new step goes on the left because Qt maps row vectors: it acts on local points before
    // the earlier steps. After scale(2, 2), translate(10, 0) sends x = 0 to 20, not 10.
    transform_ = QTransform::fromTranslate(dx, dy) * transform_;
}

void CallLogCanvas::scale(double sx, double sy) {
    transform_ = QTransform::fromScale(sx, sy) * transform_;
}

void CallLogCanvas::rotate(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // x' = c·x − s·y and y' = s·x + c·y, so a quarter turn takes (1, 0) to (0, 1).
    transform_ = QTransform(c, s, -s, c, 0, 0) * transform_;
}

void CallLogCanvas::skew(double sx, double sy) {
    // x' = x + sx·y and y' = y + sy·x: with sx = 0.5 and sy = 0, (0, 10) goes to (5, 10).
    transform_ = QTransform(1, sy, sx, 1, 0, 0) * transform_;
}

void CallLogCanvas::transform(const Matrix4& matrix) {
    transform_ = toQTransform(matrix) * transform_;
}

void CallLogCanvas::clipRect(const QRectF& rect, ClipOp, bool) {
    record(QStringLiteral("clipRect"), nullptr, rect);
}

// Only the outer rectangle is kept; the corner radii, the clip operation and the flag are dropped.
void CallLogCanvas::clipRRect(const RRect& rrect, ClipOp, bool) {
    record(QStringLiteral("clipRRect"), nullptr, rrect.rect);
}

void CallLogCanvas::clipPath(const Path& path, ClipOp, bool) {
    record(QStringLiteral("clipPath"), nullptr, path.bounds());
}

QRectF CallLogCanvas::localClipBounds() const {
    // A fixed square of a million units each way round the origin, whatever clips or transforms
    // came before: logged clips do not narrow it.
    return QRectF(-1e6, -1e6, 2e6, 2e6);
}

void CallLogCanvas::drawColor(Color color, BlendMode mode) {
    // There is no paint here, so the colour and mode are written into the entry afterwards.
    CanvasCall& c = record(QStringLiteral("drawColor"), nullptr);
    c.color = color;
    c.blendMode = mode;
}

void CallLogCanvas::drawPaint(const Paint& paint) {
    record(QStringLiteral("drawPaint"), &paint);
}

void CallLogCanvas::drawLine(QPointF p1, QPointF p2, const Paint& paint) {
    // Normalized because a line may run left or up: (30, 5) to (10, 20) gives x 10, y 5, width 20,
    // height 15.
    record(QStringLiteral("drawLine"), &paint, QRectF(p1, p2).normalized());
}

void CallLogCanvas::drawRect(const QRectF& rect, const Paint& paint) {
    record(QStringLiteral("drawRect"), &paint, rect);
}

void CallLogCanvas::drawRRect(const RRect& rrect, const Paint& paint) {
    record(QStringLiteral("drawRRect"), &paint, rrect.rect);
}

void CallLogCanvas::drawDRRect(const RRect& outer, const RRect&, const Paint& paint) {
    record(QStringLiteral("drawDRRect"), &paint, outer.rect);
}

void CallLogCanvas::drawOval(const QRectF& rect, const Paint& paint) {
    record(QStringLiteral("drawOval"), &paint, rect);
}

void CallLogCanvas::drawCircle(QPointF centre, double radius, const Paint& paint) {
    record(QStringLiteral("drawCircle"), &paint,
           QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

void CallLogCanvas::drawArc(const QRectF& rect, double, double, bool, const Paint& paint) {
    // The bounds are those of the whole oval, not of the swept part.
    record(QStringLiteral("drawArc"), &paint, rect);
}

void CallLogCanvas::drawPath(const Path& path, const Paint& paint) {
    record(QStringLiteral("drawPath"), &paint, path.bounds());
}

void CallLogCanvas::drawPoints(PointMode, std::span<const QPointF> points, const Paint& paint) {
    QRectF bounds;
    for (const QPointF& p : points) {
        bounds = bounds.isNull() ? QRectF(p, QSizeF(0, 0)) : bounds.united(QRectF(p, QSizeF(0, 0)));
    }
    CanvasCall& c = record(QStringLiteral("drawPoints"), &paint, bounds);
    c.vertexCount = int(points.size());
}

void CallLogCanvas::drawImage(const QImage& image, QPointF topLeft, const Paint& paint) {
    record(QStringLiteral("drawImage"), &paint, QRectF(topLeft, QSizeF(image.size())));
}

void CallLogCanvas::drawImageRect(const QImage&, const QRectF&, const QRectF& target, const Paint& paint) {
    record(QStringLiteral("drawImageRect"), &paint, target);
}

void CallLogCanvas::drawPicture(const Picture& picture) {
    // The picture is logged as one entry and not played back, so the calls inside it do not
    // appear.
    record(QStringLiteral("drawPicture"), nullptr, picture.cullRect().value_or(QRectF()));
}

void CallLogCanvas::drawParagraph(const Paragraph&, QPointF offset) {
    record(QStringLiteral("drawParagraph"), nullptr, QRectF(offset, QSizeF(0, 0)));
}

void CallLogCanvas::drawVertices(const Vertices& vertices, BlendMode vertexMode, const Paint& paint) {
    CanvasCall& c = record(QStringLiteral("drawVertices"), &paint, vertices.bounds());
    c.vertexCount = vertices.vertexCount();
    c.indexCount = vertices.triangleCount() * 3;
    c.vertexMode = vertexMode;
    // The mesh itself is copied only on request; the counts above are there either way.
    if (keepVertices_) {
        c.vertices = vertices;
    }
}

void CallLogCanvas::drawAtlas(const QImage&, std::span<const RSTransform> transforms,
                              std::span<const QRectF> rects, std::span<const Color> colors,
                              BlendMode colorMode, const std::optional<QRectF>&, const Paint& paint) {
    QRectF bounds;
    // Stops at the shorter span, while `vertexCount` below counts all transforms: 5 transforms
    // with 3 rects give bounds of 3 sprites and a count of 5.
    for (size_t i = 0; i < transforms.size() && i < rects.size(); ++i) {
        // A sprite is placed from its own origin, so only the size of its source rectangle
        // matters, not its position in the atlas.
        const QRectF r(0, 0, rects[i].width(), rects[i].height());
        const QRectF placed = transforms[i].toQTransform().mapRect(r);
        bounds = bounds.isNull() ? placed : bounds.united(placed);
    }
    CanvasCall& c = record(QStringLiteral("drawAtlas"), &paint, bounds);
    c.vertexCount = int(transforms.size());
    c.vertexMode = colorMode;
    c.colors.assign(colors.begin(), colors.end());
    c.transforms.assign(transforms.begin(), transforms.end());
}

}  // namespace zt::canvas
