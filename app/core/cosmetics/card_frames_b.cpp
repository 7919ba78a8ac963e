#include "core/cosmetics/card_frames_b.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/picture_images.h"

namespace zt::cosmetics {

// ---- CardFramePainter ----

void CardFramePainter::paint(canvas::Canvas& canvas, QSizeF size) {
    paintAt(canvas, size, animating && clock != nullptr ? clock->value() : (art ? art->stillTime() : 0));
}

void CardFramePainter::paintAt(canvas::Canvas& canvas, QSizeF size, double t) {
    const QSizeF inner(size.width() - 20, size.height() - 20);
    if (!art || !(inner.width() > 0) || !(inner.height() > 0)) {
        return;
    }
    if (!shape_ || shape_->w() != inner.width() || shape_->h() != inner.height()) {
        shape_.emplace(inner, radius, surface, keepClear);
    }
    canvas.save();
    canvas.translate(10, 10);
    const bool layer = art->usesLayer();
    if (layer) {
        canvas.saveLayer(QRectF(QPointF(-10, -10), QPointF(size.width() - 10, size.height() - 10)),
                         canvas::Paint());
    }
    if (front) {
        art->paintFront(canvas, *shape_, t);
    } else {
        art->paintBack(canvas, *shape_);
    }
    if (layer) {
        canvas.restore();
    }
    canvas.restore();
}

bool CardFramePainter::shouldRepaint(const CardFramePainter& old) const {
    static const std::vector<QRectF> none;
    return old.art != art || old.front != front || old.animating != animating || old.surface != surface ||
           old.radius != radius ||
           !sameRects(old.keepClear ? *old.keepClear : none, keepClear ? *keepClear : none) ||
           old.clock != clock;
}

// ---- BandBaker ----

BandBaker::BandBaker(Whole whole) : whole_(whole) {
    paint_.antiAlias = false;
    paint_.filterQuality = canvas::FilterQuality::Medium;
}

void BandBaker::bake(const CardShape& shape, const CardDraw& draw, double bandTop, double bandSide,
                     std::optional<double> ratio) {
    dispose();
    const double r = ratio.value_or(frames_b::bakeRatio());
    const double w = shape.w(), h = shape.h();
    const canvas::Picture whole = frames_b::record(draw);
    auto snap = [r](double v) { return std::round(v * r) / r; };
    auto rect = [&](double l, double t, double rr, double b) {
        return QRectF(QPointF(snap(l), snap(t)), QPointF(snap(rr), snap(b)));
    };
    std::vector<QRectF> rects;
    const bool topsMeet = 2 * bandTop >= h - 2;
    if (whole_ == Whole::topAndBottomMeet && topsMeet) {
        rects.push_back(QRectF(QPointF(-10, -10), QPointF(w + 10, h + 10)));
    } else if (whole_ == Whole::anyBandsMeet && (topsMeet || 2 * bandSide >= w - 2)) {
        rects.push_back(rect(-10, -10, w + 10, h + 10));
    } else {
        rects = {rect(-10, -10, w + 10, bandTop), rect(-10, h - bandTop, w + 10, h + 10),
                 rect(-10, bandTop, bandSide, h - bandTop), rect(w - bandSide, bandTop, w + 10, h - bandTop)};
    }
    for (const QRectF& strip : rects) {
        const int pw = int(std::round(strip.width() * r)), ph = int(std::round(strip.height() * r));
        if (pw < 1 || ph < 1) {
            continue;
        }
        const canvas::Picture piece = frames_b::record([&](canvas::Canvas& c) {
            c.scale(r, r);
            c.translate(-strip.left(), -strip.top());
            c.drawPicture(whole);
        });
        QImage image = piece.toImage(pw, ph);
        if (!image.isNull()) {
            tiles_.push_back({strip, std::move(image)});
        }
    }
}

void BandBaker::draw(canvas::Canvas& canvas) const {
    for (const Tile& tile : tiles_) {
        canvas.drawImageRect(tile.image, QRectF(0, 0, tile.image.width(), tile.image.height()), tile.rect,
                             paint_);
    }
}

void BandBaker::dispose() {
    tiles_.clear();
}

bool sameRects(const std::vector<QRectF>& a, const std::vector<QRectF>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].left() != b[i].left() || a[i].top() != b[i].top() || a[i].right() != b[i].right() ||
            a[i].bottom() != b[i].bottom()) {
            return false;
        }
    }
    return true;
}

namespace frames_b {

// ---- Baking ----

double bakeRatio(std::optional<double> windowRatio) {
    const double ratio = windowRatio.value_or(2.0);
    return std::isnan(ratio) ? 2.0 : std::clamp(ratio, 1.0, 3.0);
}

double bakeRatio() {
    return bakeRatio(PictureImages::windowRatio());
}

canvas::Picture record(const CardDraw& draw) {
    canvas::PictureRecorder recorder;
    canvas::Canvas& canvas = recorder.beginRecording();
    draw(canvas);
    return recorder.endRecording();
}

Baked::Baked(const CardShape& shape, const CardDraw& draw, double r) : ratio(r) {
    const canvas::Picture picture = record([&](canvas::Canvas& c) {
        c.scale(r, r);
        c.translate(12, 12);
        draw(c);
    });
    const int pw = int(std::ceil((shape.w() + 24) * r)), ph = int(std::ceil((shape.h() + 24) * r));
    image = picture.toImage(pw, ph);
    src = QRectF(0, 0, image.width(), image.height());
    dst = QRectF(QPointF(-12, -12), QPointF(image.width() / r - 12, image.height() / r - 12));
}

void Baked::draw(canvas::Canvas& canvas, const canvas::Paint& paint) const {
    if (!image.isNull()) {
        canvas.drawImageRect(image, src, dst, paint);
    }
}

void Baked::dispose() {
    image = QImage();
}

// ---- CardLayoutKey ----

bool CardLayoutKey::stale(const CardShape& shape) {
    if (size_ && size_->width() == shape.w() && size_->height() == shape.h() && radius_ == shape.radius() &&
        surface_ && *surface_ == shape.surface() && sameRects(keepClear_, shape.keepClear())) {
        return false;
    }
    size_ = shape.size();
    radius_ = shape.radius();
    surface_ = shape.surface();
    keepClear_ = shape.keepClear();
    return true;
}

// ---- Rim ----

Rim::Rim(const canvas::RRect& rrect) {
    canvas::Path path;
    path.addRRect(rrect);
    const canvas::PathMeasure measure(path);
    if (!measure.contours().empty()) {
        metric_ = measure.contours().front();
        length = metric_->length();
    }
}

double Rim::wrap(double d) const {
    if (!(length > 0)) {
        return 0;
    }
    const double wrapped = d - std::floor(d / length) * length;
    return wrapped >= length ? 0 : wrapped;
}

canvas::Tangent Rim::tangentAt(double d) const {
    if (metric_) {
        if (const auto t = metric_->tangentForOffset(wrap(d))) {
            return *t;
        }
    }
    return {QPointF(0, 0), QPointF(1, 0)};
}

QPointF Rim::inward(double d, double depth) const {
    const canvas::Tangent t = tangentAt(d);
    return t.position + QPointF(-t.vector.y(), t.vector.x()) * depth;
}

double Rim::nearest(QPointF point, double step) const {
    double best = 0;
    double bestDistance = INFINITY;
    if (!(step > 0)) {
        return 0;
    }
    for (double s = 0; s < length; s += step) {
        const QPointF d = at(s) - point;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = s;
        }
    }
    return best;
}

canvas::Path Rim::extract(double from, double to) const {
    if (!metric_) {
        return {};
    }
    const double c = wrap(from);
    const double e = to - from + c;
    if (e <= length) {
        return metric_->extractPath(c, e);
    }
    canvas::Path path = metric_->extractPath(c, length);
    metric_->appendTo(path, 0, e - length, false);
    return path;
}

// ---- Keep-clear areas ----

bool inClear(const CardShape& shape, QPointF point, double pad) {
    for (const QRectF& rect : shape.keepClear()) {
        const QRectF grown = rect.adjusted(-pad, -pad, pad, pad);
        const double a = grown.width() / 2, b = grown.height() / 2;
        const QPointF c = grown.center();
        const double dx = (point.x() - c.x()) / a, dy = (point.y() - c.y()) / b;
        if (dx * dx + dy * dy <= 1) {
            return true;
        }
    }
    return false;
}

canvas::Path clearArea(const CardShape& shape, double pad) {
    canvas::Path area;
    area.addRect(shape.rect().adjusted(-12, -12, 12, 12));
    if (shape.keepClear().empty()) {
        return area;
    }
    canvas::Path ovals;
    for (const QRectF& rect : shape.keepClear()) {
        ovals.addOval(rect.adjusted(-pad, -pad, pad, pad));
    }
    return canvas::Path::combine(canvas::PathOp::Difference, area, ovals);
}

}  // namespace frames_b

}  // namespace zt::cosmetics
