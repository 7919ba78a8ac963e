#include "core/cosmetics/cat/cat_ink.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zt::cosmetics::cat {

namespace {

[[noreturn]] void refuse(const char* name) {
    throw std::logic_error(std::string("a cat drew ") + name);
}

QRectF squareAround(QPointF centre, double radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

}  // namespace

Ink::Ink() = default;

Ink& Ink::on(canvas::Canvas& canvas) {
    pending_ = false;
    batch_.reset();
    canvas_ = &canvas;
    return *this;
}

canvas::Canvas& Ink::target() const {
    if (!canvas_) {
        throw std::logic_error("a cat drew before its ink had a canvas");
    }
    return *canvas_;
}

void Ink::flush() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    batchPaint_.color = batchColor_;
    batchPaint_.shader = batchShader_;
    batchPaint_.blendMode = batchBlend_;
    target().drawPath(batch_, batchPaint_);
    batch_.reset();
}

bool Ink::take(const canvas::Paint& paint) {
    if (!merging_ || paint.maskFilter || paint.imageFilter || paint.colorFilter) {
        flush();
        return false;
    }
    const bool opaque = paint.color.isOpaque();
    const bool continues = pending_ && batchOpaque_ && opaque && paint.color == batchColor_ &&
                           paint.shader == batchShader_ && paint.blendMode == batchBlend_;
    if (!continues) {
        flush();
    }
    pending_ = true;
    batchOpaque_ = opaque;
    batchColor_ = paint.color;
    batchShader_ = paint.shader;
    batchBlend_ = paint.blendMode;
    return true;
}

void Ink::save() {
    flush();
    target().save();
}

void Ink::saveLayer(const std::optional<QRectF>& bounds, const canvas::Paint& paint) {
    flush();
    target().saveLayer(bounds, paint);
}

void Ink::restore() {
    flush();
    target().restore();
}

void Ink::translate(double dx, double dy) {
    flush();
    target().translate(dx, dy);
}

void Ink::scale(double sx, double sy) {
    flush();
    target().scale(sx, sy);
}

void Ink::rotate(double radians) {
    flush();
    target().rotate(radians);
}

void Ink::drawRect(const QRectF& rect, const canvas::Paint& paint) {
    flush();
    target().drawRect(rect, paint);
}

void Ink::drawPath(const canvas::Path& path, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addPath(path);
        return;
    }
    flush();
    target().drawPath(path, paint);
}

void Ink::drawCircle(QPointF centre, double radius, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addOval(squareAround(centre, radius));
        return;
    }
    flush();
    target().drawCircle(centre, radius, paint);
}

void Ink::drawOval(const QRectF& rect, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addOval(rect);
        return;
    }
    flush();
    target().drawOval(rect, paint);
}

void Ink::drawLine(QPointF p1, QPointF p2, const canvas::Paint& paint) {
    const double w = paint.strokeWidth / 2;
    if (paint.strokeCap == canvas::StrokeCap::Round && w > 0 && take(paint)) {
        const QPointF d = p2 - p1;
        const double length = std::hypot(d.x(), d.y());
        if (length < 1e-9) {
            batch_.addOval(squareAround(p1, w));
            return;
        }
        const QPointF n = QPointF(-d.y(), d.x()) * (w / length);
        // Clockwise: out along one side, round the far end, back along the other, round the near end.
        const double side = std::atan2(-n.y(), -n.x());
        batch_.moveTo(p1 - n);
        batch_.lineTo(p2 - n);
        batch_.arcTo(squareAround(p2, w), side, M_PI);
        batch_.lineTo(p1 + n);
        batch_.arcTo(squareAround(p1, w), side + M_PI, M_PI);
        batch_.close();
        return;
    }
    flush();
    target().drawLine(p1, p2, paint);
}

int Ink::saveCount() const {
    refuse("saveCount");
}
void Ink::skew(double, double) {
    refuse("skew");
}
void Ink::transform(const canvas::Matrix4&) {
    refuse("transform");
}
QTransform Ink::getTransform() const {
    refuse("getTransform");
}
double Ink::deviceScale() const {
    refuse("deviceScale");
}
void Ink::clipRect(const QRectF&, canvas::ClipOp, bool) {
    refuse("clipRect");
}
void Ink::clipRRect(const canvas::RRect&, canvas::ClipOp, bool) {
    refuse("clipRRect");
}
void Ink::clipPath(const canvas::Path&, canvas::ClipOp, bool) {
    refuse("clipPath");
}
QRectF Ink::localClipBounds() const {
    refuse("localClipBounds");
}
void Ink::drawColor(canvas::Color, canvas::BlendMode) {
    refuse("drawColor");
}
void Ink::drawPaint(const canvas::Paint&) {
    refuse("drawPaint");
}
void Ink::drawRRect(const canvas::RRect&, const canvas::Paint&) {
    refuse("drawRRect");
}
void Ink::drawDRRect(const canvas::RRect&, const canvas::RRect&, const canvas::Paint&) {
    refuse("drawDRRect");
}
void Ink::drawArc(const QRectF&, double, double, bool, const canvas::Paint&) {
    refuse("drawArc");
}
void Ink::drawPoints(canvas::PointMode, std::span<const QPointF>, const canvas::Paint&) {
    refuse("drawPoints");
}
void Ink::drawImage(const QImage&, QPointF, const canvas::Paint&) {
    refuse("drawImage");
}
void Ink::drawImageRect(const QImage&, const QRectF&, const QRectF&, const canvas::Paint&) {
    refuse("drawImageRect");
}
void Ink::drawPicture(const canvas::Picture&) {
    refuse("drawPicture");
}
void Ink::drawParagraph(const canvas::Paragraph&, QPointF) {
    refuse("drawParagraph");
}
void Ink::drawVertices(const canvas::Vertices&, canvas::BlendMode, const canvas::Paint&) {
    refuse("drawVertices");
}
void Ink::drawAtlas(const QImage&, std::span<const canvas::RSTransform>, std::span<const QRectF>,
                    std::span<const canvas::Color>, canvas::BlendMode, const std::optional<QRectF>&,
                    const canvas::Paint&) {
    refuse("drawAtlas");
}

}  // namespace zt::cosmetics::cat
