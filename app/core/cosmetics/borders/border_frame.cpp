/*
 * Routes each paint call through ensure, so the metrics and built geometry match the radius before
 * a border's own drawing hooks run. Painters also share the helpers here: soft arcs sampled into
 * per-thread scratch that the next arc on that thread overwrites, and StillLayer, which replays
 * recorded vectors as an image kept for the canvas scale and sub-pixel place. GradientLut mixes
 * its colours up front, leaving one table read per lookup.
 */
#include "core/cosmetics/borders/border_frame.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_line.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

// Both values reach their upper limit at r = 50. At r = 24 the width is 3.12 and the gap 1.2; at r
// = 10 the lower limits apply.
RingMetrics::RingMetrics(double r)
    : radius(r), width(std::clamp(0.13 * r, 1.8, 6.5)), gap(std::clamp(0.05 * r, 0.8, 2.5)) {}

void Border::ensure(double radius) {
    if (radius == builtRadius_) {
        return;
    }
    // Radius and metrics are set before build runs, so a build override can already call m() or
    // builtRadius().
    builtRadius_ = radius;
    m_.emplace(radius);
    build(*m_);
}

const RingMetrics& Border::m() const {
    if (!m_) {
        throw std::logic_error("border metrics read before the first build");
    }
    return *m_;
}

void Border::paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    ensure(radius);
    back(canvas, centre, t);
}

void Border::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    ensure(radius);
    front(canvas, centre, t);
}

void Border::paintOrnaments(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    ensure(radius);
    ornaments(canvas, centre, t);
    movers(canvas, centre, t);
}

double Border::clearTurn(const std::vector<RoomItem>& elements) const {
    if (!room) {
        return 0;
    }
    return room->clearTurn(elements);
}

double Border::clearTurn(std::initializer_list<RoomItem> elements) const {
    if (!room) {
        return 0;
    }
    return room->clearTurn(std::vector<RoomItem>(elements));
}

std::vector<double> Border::clearTurns(const std::vector<std::vector<RoomItem>>& elements,
                                       const std::vector<int>& cluster) const {
    if (!room) {
        return std::vector<double>(elements.size(), 0.0);
    }
    return room->clearTurns(elements, cluster);
}

namespace {

struct ArcShared {
    SoftLine line;
    std::array<QPointF, 24> points{};
    Paint blend;
};

ArcShared& arcShared() {
    thread_local ArcShared shared;  // scratch: rings drawn ahead run on several workers at once
    return shared;
}

}  // namespace

std::span<const QPointF> Border::softArcPoints(double radius, double start, double sweep, double h,
                                               double softness) {
    // Radians added at each end: h = 2, softness 0.4 and radius 30 give (2 − 0.5) / 30 = 0.05. A
    // softness above 0.8 h makes this negative, which shortens the arc instead.
    double e = radius > 0 ? (h - 1.25 * softness) / radius : 0;
    e *= sweep > 0 ? 1 : (sweep < 0 ? -1 : 0);
    const double lengthened = sweep + 2 * e;
    const double from = start - e;
    // About one point per 2 units of arc: a lengthened sweep of 1.1 at radius 30 gives 17 + 1 =
    // 18. The minimum of 4 keeps n − 1 above zero, and 24 is the size of the scratch array.
    const int n = std::clamp(int(std::ceil(std::abs(lengthened) * radius / 2)) + 1, 4, 24);
    ArcShared& shared = arcShared();
    for (int i = 0; i < n; ++i) {
        const double a = from + lengthened * i / (n - 1);
        shared.points[size_t(i)] = QPointF(std::cos(a) * radius, std::sin(a) * radius);
    }
    return std::span<const QPointF>(shared.points.data(), size_t(n));
}

void Border::softArc(canvas::Canvas& canvas, QPointF centre, const Paint& paint, double radius, double start,
                     double sweep, double softness) {
    const double h = paint.strokeWidth / 2;
    const std::span<const QPointF> local = softArcPoints(radius, start, sweep, h, softness);
    ArcShared& shared = arcShared();
    // The span views this same scratch array, so shifting the points here also moves what the draw
    // below reads.
    for (size_t i = 0; i < local.size(); ++i) {
        shared.points[i] += centre;
    }
    // Only blend mode, colour and stroke width are taken from the caller's paint; a shader set on
    // it has no effect.
    shared.blend.blendMode = paint.blendMode;
    SoftLine::Options options;
    options.capped = true;
    options.capReach = 2.5 * softness;
    shared.line.draw(
        canvas, shared.blend, local, int(local.size()), paint.color, [h](int) { return h; }, softness,
        options);
}

void Border::spunRing(canvas::Canvas& canvas, QPointF centre, const Paint& paint, double radius,
                      double turn) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(turn);
    canvas.drawCircle(QPointF(0, 0), radius, paint);
    canvas.restore();
}

void StillLayer::setPicture(canvas::Picture picture, double half) {
    picture_ = std::move(picture);
    half_ = half;
    // The kept images show the previous picture, so they must go with it.
    places_.clear();
}

void StillLayer::drawVectors(canvas::Canvas& canvas, QPointF centre) const {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawPicture(picture_);
    canvas.restore();
}

void StillLayer::draw(canvas::Canvas& canvas, QPointF centre) {
    if (picture_.isEmpty()) {
        return;
    }
    // The device pixels per logical unit, as every cosmetic image is sized by.
    double device = canvas.deviceScale();
    if (device == 1.0) {
        device = PictureImages::windowRatio().value_or(1.0);
    }
    const std::optional<ringpx::DevicePlace> at = ringpx::placeUnder(canvas.getTransform(), device, centre);
    const QRect rect = at ? at->square(half_) : QRect();
    if (!at || !(rect.width() >= 1 && rect.width() <= kMaxSide)) {
        drawVectors(canvas, centre);
        return;
    }
    Place* place = ringpx::keptPlace(places_, *at, centre, kPlaces);
    if (place == nullptr) {
        canvas::PictureRecorder recorder;
        canvas::Canvas& c = recorder.beginRecording();
        // Shifts in device pixels before scaling, so the sub-pixel offset survives: a fraction of
        // 0.25 and a left edge of −30 put the picture's origin at x = 30.25 in the image.
        c.translate(at->fraction.x() - rect.left(), at->fraction.y() - rect.top());
        c.scale(at->scale, at->scale);
        c.drawPicture(picture_);
        places_.push_back(
            Place{*at, rect.topLeft(), recorder.endRecording().toImage(rect.width(), rect.height())});
        place = &places_.back();
    }
    static const Paint blit = [] {
        Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    ringpx::drawOnPixels(canvas, place->at, place->image, place->origin, place->image.rect(), blit);
}

double angleDistance(double a, double b) {
    // fmod keeps the sign of a − b, hence the lift by a full turn: 0.1 and 6.2 give −6.1, then
    // about 0.18. A result past π is measured the other way round.
    double d = std::fmod(a - b, 2 * M_PI);
    if (d < 0) {
        d += 2 * M_PI;
    }
    return d > M_PI ? 2 * M_PI - d : d;
}

GradientLut::GradientLut(std::span<const Color> colors, std::span<const double> stops) {
    const int n = int(std::min(colors.size(), stops.size()));
    for (int i = 0; i <= 256; ++i) {
        if (n < 2) {
            table_[size_t(i)] = n == 1 ? std::int32_t(colors[0].argb) : 0;
            continue;
        }
        const double x = i / 256.0;
        // The last segment is the default; the loop picks the first one that ends at or after x.
        // With stops 0, 0.25 and 1, x = 0.5 falls in the second segment with f = 1/3.
        int k = n - 2;
        for (int s = 0; s < n - 2; ++s) {
            if (x <= stops[size_t(s) + 1]) {
                k = s;
                break;
            }
        }
        const double span = stops[size_t(k) + 1] - stops[size_t(k)];
        // Two equal stops would divide by zero, so they act as a hard step.
        const double f = span > 0 ? std::clamp((x - stops[size_t(k)]) / span, 0.0, 1.0)
                                  : (x < stops[size_t(k)] ? 0.0 : 1.0);
        const Color a = colors[size_t(k)];
        const Color b = colors[size_t(k) + 1];
        auto mix = [f](int p, int q) { return std::clamp(int(std::lround(p + (q - p) * f)), 0, 255); };
        table_[size_t(i)] = std::int32_t(Color::fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()),
                                                         mix(a.green(), b.green()), mix(a.blue(), b.blue()))
                                             .argb);
    }
}

std::int32_t GradientLut::at(double x) const {
    return table_[size_t(std::floor(std::clamp(x, 0.0, 1.0) * 256 + 0.5))];
}

}  // namespace zt::cosmetics
