/*
 * Draws a dragon as a shared still picture and lays moving light and detail over it. build() makes
 * the shape first, then takes from it the still, the key of the sheen picture and the triangle
 * strip along the spine that wave() recolours. front() paints in order: still, sheen, eyelids,
 * whiskers on the large size, mist. Blinks and puffs cut t into windows whose index seeds the
 * hashes, so a given t gives the same result.
 */
#include "core/cosmetics/borders_sets/dragon_coil_border.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

// Closes over 0.07 s, stays shut until 0.12 s and opens again by 0.26 s; at s = 0.19 the lids are
// half open, 1 - 0.07 / 0.14.
double envelope(double s) {
    if (s < 0 || s > 0.26) {
        return 0;
    }
    if (s < 0.07) {
        return s / 0.07;
    }
    if (s < 0.12) {
        return 1;
    }
    return 1 - (s - 0.12) / 0.14;
}

}  // namespace

DragonCoilBorder::DragonCoilBorder()
    : sheenPaint_(fillPaint()),
      lidPaint_(fillPaint()),
      lidLinePaint_(roundStroke()),
      whiskerPaint_(fillPaint()),
      mistPaint_(fillPaint()),
      mistGlow_(glow(1)),
      mistCore_(glow(1)) {
    sheenPaint_.filterQuality = canvas::FilterQuality::Medium;
    lidLinePaint_.strokeWidth = 1;
}

double DragonCoilBorder::closed(double t) {
    const double a = std::floor(t / 4.3);
    const auto k = std::int64_t(a);
    const double g = 4.3 * a + 1.6 * hash01(k, 401);
    const double x = envelope(t - g);
    // When this hash is under 0.3, a second blink starts 0.34 s after the first, 0.08 s after that
    // one ended. Even so the eye is open again by 1.6 + 0.34 + 0.26 = 2.2 s, well inside the 4.3 s
    // window.
    return hash01(k, 402) < 0.3 ? std::max(x, envelope(t - g - 0.34)) : x;
}

double DragonCoilBorder::sheenCentre(double t) {
    // Runs from 1.25 down to -0.35, past both ends of the body, so the jump back hardly shows: at
    // 1.25 a station with u = 1 gets an alpha of just 1 in wave().
    return 1.25 - 1.6 * frac(t / 5.6);
}

std::optional<double> DragonCoilBorder::mistAge(double t) {
    const double a = std::floor(t / 7.4);
    // Starts 1.2 to 2.7 s into the window and ends by 5.3 s, so breathMist() finds the same window
    // index, and thus the same curl, for the whole puff.
    const double s = t - (7.4 * a + 1.2 + 1.5 * hash01(std::int64_t(a), 411));
    if (!(s > 0 && s < 2.6)) {
        return std::nullopt;
    }
    return s / 2.6;
}

void DragonCoilBorder::build(const RingMetrics& m) {
    const double r = m.radius;
    small_ = r < 30;
    shape_ = std::make_unique<DragonShape>(m);
    const DragonShape* shape = shape_.get();
    const bool small = small_;
    const double half = shape->half();
    art_ = StillArt::of(
        QStringLiteral("dragon:") + StillArt::number(r),
        [shape, small](canvas::Canvas& c) { DragonPainter(*shape, small).paintAll(c); }, half);
    sheenKey_ = QStringLiteral("dragon-sheen:") + StillArt::number(r);
    const auto& spine = shape->spine();
    const size_t n = spine.size();
    stripPositions_.assign(4 * n, 0);
    stripUvs_.assign(4 * n, 0);
    stripColors_.assign(2 * n, 0);
    stationU_.clear();
    // The uvs map -half..half onto 0..side, at about 3 pixels per unit: with half = 50, side is
    // 300 and x = 0 falls on 150.
    const double side = std::ceil(3 * 2 * half);
    for (size_t k = 0; k < n; ++k) {
        const DragonStation& st = spine[k];
        stationU_.push_back(st.u);
        const double d = 1.25 * st.halfWidth + 0.8;
        const std::array<QPointF, 2> v = {st.point + st.normal() * d, st.point - st.normal() * d};
        for (size_t j = 0; j < 2; ++j) {
            stripPositions_[4 * k + 2 * j] = float(v[j].x());
            stripPositions_[4 * k + 2 * j + 1] = float(v[j].y());
            stripUvs_[4 * k + 2 * j] = float((v[j].x() + half) * side / (2 * half));
            stripUvs_[4 * k + 2 * j + 1] = float((v[j].y() + half) * side / (2 * half));
        }
    }
    const double head = shape->head();
    lidPaint_.color = 0xFF237E61;
    lidLinePaint_.color = 0xFF0B3A2D;
    lidLinePaint_.strokeWidth = std::max(0.5, 0.035 * head);
    whiskerPaint_.color = 0xFFD9B45C;
    mistGlow_ = glow(head * (small ? 0.12 : 0.13));
    mistCore_ = glow(0.06 * head);
}

void DragonCoilBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    art_->draw(canvas, centre);
    wave(canvas, centre, t);
    blink(canvas, centre, t);
    if (!small_) {
        whiskers(canvas, centre, t);
    }
    breathMist(canvas, centre, t);
}

void DragonCoilBorder::wave(canvas::Canvas& canvas, QPointF centre, double t) {
    const DragonShape* shape = shape_.get();
    const bool small = small_;
    auto image = StillArt::shaderOf(
        sheenKey_, [shape, small](canvas::Canvas& c) { DragonPainter(*shape, small).paintSheen(c); },
        shape->half());
    if (!image) {
        return;  // not rasterised yet, or it failed: no sheen this frame
    }
    if (image != sheenImage_) {
        sheenImage_ = image;
        sheenPaint_.shader = image->shader();
    }
    const double c = sheenCentre(t);
    for (size_t k = 0; k < stationU_.size(); ++k) {
        // A bell curve round the band's centre: alpha is 230 at the centre and 84 at 0.11 away.
        // The colour is white, so Modulate fades the picture and leaves its hues alone.
        const double b = (stationU_[k] - c) / 0.11;
        const int alpha = std::clamp(int(std::round(std::exp(-b * b) * 0.9 * 255)), 0, 255);
        const auto colour = std::int32_t((quint32(alpha) << 24) | 0xFFFFFFu);
        stripColors_[2 * k] = colour;
        stripColors_[2 * k + 1] = colour;
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawVertices(
        canvas::Vertices::raw(canvas::VertexMode::TriangleStrip, stripPositions_, stripUvs_, stripColors_),
        canvas::BlendMode::Modulate, sheenPaint_);
    canvas.restore();
}

void DragonCoilBorder::blink(canvas::Canvas& canvas, QPointF centre, double t) {
    const double x = closed(t);
    if (x <= 0.01) {
        return;
    }
    const double e = shape_->eyeSize();
    const QPointF eye = centre + shape_->eye();
    path_.reset();
    path_.addOval(QRectF(eye.x() - 1.15 * e, eye.y() - 0.75 * e, 2.3 * e, 1.5 * e));
    canvas.save();
    canvas.clipPath(path_);
    // The upper lid comes down to 0.62 e below the eye's centre and the lower one rises to 0.6 e
    // below it, so at x = 1 they overlap by 0.02 e and leave no gap.
    canvas.drawRect(QRectF(QPointF(eye.x() - 1.4 * e, eye.y() - e),
                           QPointF(eye.x() + 1.4 * e, eye.y() - e + 1.62 * e * x)),
                    lidPaint_);
    canvas.drawRect(QRectF(QPointF(eye.x() - 1.4 * e, eye.y() + e - 0.4 * e * x),
                           QPointF(eye.x() + 1.4 * e, eye.y() + e)),
                    lidPaint_);
    canvas.restore();
    if (x > 0.85) {
        canvas.drawLine(eye + QPointF(-1.05 * e, 0.22 * e), eye + QPointF(1.05 * e, 0.12 * e), lidLinePaint_);
    }
}

void DragonCoilBorder::whiskers(canvas::Canvas& canvas, QPointF centre, double t) {
    for (int i = 0; i < 2; ++i) {
        shape_->whisker(path_, i, t);
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.drawPath(path_, whiskerPaint_);
        canvas.restore();
    }
}

void DragonCoilBorder::breathMist(canvas::Canvas& canvas, QPointF centre, double t) {
    const std::optional<double> age = mistAge(t);
    if (!age) {
        return;
    }
    const double x = *age, head = shape_->head();
    const double a = std::floor(t / 7.4);
    // Grows fast and then slows: 0.75 of the length at x = 0.225, all of it from 0.45 on.
    const double grown = 1 - std::pow(1 - std::min(1.0, x / 0.45), 2);
    const double fade = std::min(1.0, x / 0.12) * std::pow(1 - x, 1.3);
    const double curl = 3.6 + 0.6 * hash01(std::int64_t(a), 412);
    const double length = (small_ ? 1.2 : 1.6) * head * grown;
    if (length < 0.05 * head) {
        return;
    }
    std::array<QPointF, 17> points;
    QPointF p = centre + shape_->nostril() + QPointF(0.05 * head, -0.35 * head * x);
    for (int i = 0; i <= 16; ++i) {
        points[size_t(i)] = p;
        // Angles just below 0 point right and slightly up. The first step is almost level at -0.2;
        // with a curl of 3.6 the one at i = 8 is at about -0.98, and later ones turn faster still,
        // which rolls up the end.
        p += unitAt(-0.2 - curl * std::pow(i / 16.0, 2.2)) * length / 16;
    }
    const double width = head * (small_ ? 0.42 : 0.4) * (0.5 + 0.9 * x);
    mistPaint_.shader = nullptr;
    mistPaint_.maskFilter = mistGlow_;
    mistPaint_.color = Color(0xFFDDF1EA).withOpacity(0.5 * fade);
    canvas.drawPath(taperedRibbon(points, width, 0.25 * width), mistPaint_);
    mistPaint_.maskFilter = mistCore_;
    mistPaint_.color = Color(0xFFF4FBF8).withOpacity(0.6 * fade);
    canvas.drawPath(taperedRibbon(points, 0.5 * width, 0.12 * width), mistPaint_);
}

}  // namespace zt::cosmetics
