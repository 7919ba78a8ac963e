/*
 * Draws a crescent moon round a circular avatar from two shared still pictures, with live hanging
 * stars on top. build() solves the geometry first, because crescent(), paintMoon() and anchor()
 * read the two circles it leaves in the members. back() draws the glow, front() the moon, and
 * ornaments() places the stars afresh from t. Swing and flare depend on t and not on earlier
 * frames, so frames can be drawn in any order.
 */
#include "core/cosmetics/borders_sets/crescent_border.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;
// The horns lie 2 radians either side of kMiddle. build() has that 2 in its cosine and crescent()
// has the full 4 as its inner sweep, so moving a horn means changing those too.
constexpr double kHornA = 0.36;
constexpr double kHornB = 4.36;
constexpr double kMiddle = 2.36;

// `depth` is a share of thick_, counted outward from the inner circle, and `size` is in units of
// r. thick_ is the thickness at the middle, so the moon may end at a smaller depth elsewhere.
struct Crater {
    double angle, depth, size;
};
constexpr std::array<Crater, 4> kCraters = {
    {{2.05, 0.62, 0.11}, {2.5, 0.5, 0.14}, {2.95, 0.58, 0.09}, {1.6, 0.45, 0.07}}};
constexpr std::array<Crater, 4> kSmallCraters = {
    {{2.3, 0.75, 0.035}, {2.75, 0.4, 0.028}, {1.85, 0.66, 0.025}, {3.15, 0.72, 0.022}}};

const Path& unitStar() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path star = [] {
        Path p;
        for (int i = 0; i < 10; ++i) {
            const QPointF q = unitAt(i * M_PI / 5 - M_PI / 2) * (i % 2 == 0 ? 1.0 : 0.45);
            if (i == 0) {
                p.moveTo(q);
            } else {
                p.lineTo(q);
            }
        }
        p.close();
        return p;
    }();
    return star;
}

const std::shared_ptr<const Shader>& starShade() {
    static const std::shared_ptr<const Shader> shade =
        Shader::radial(QPointF(0, 0), 1, {0xFFFFFDF2, 0xFFF8EBC0, 0xFFE6C97E}, {0, 0.38, 1});
    return shade;
}

QRectF square(QPointF c, double half) {
    return QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half);
}

}  // namespace

CrescentBorder::CrescentBorder()
    : threadPaint_(roundStroke()),
      starPaint_(fillPaint()),
      starOutlinePaint_(roundStroke(true)),
      lightPaint_(lightPaint()),
      glowRamp_({0x009FB6E6, 0xFFA9C0EC, 0xFFE6ECF8, 0xFFFFFFFF}) {
    starOutlinePaint_.strokeCap = canvas::StrokeCap::Butt;
}

void CrescentBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width;
    small_ = r < 30;
    inner_ = r - 0.4;
    thick_ = (small_ ? 0.42 : 0.4) * r;
    // The outer circle is shifted toward the moon's middle so that it meets the inner one at the horns.
    const double e = (2 * inner_ + thick_) * thick_ / (2 * (inner_ + thick_) - 2 * inner_ * std::cos(2.0));
    outerR_ = inner_ + thick_ - e;
    outerC_ = unitAt(kMiddle) * e;
    const double half = inner_ + thick_ + 2.5 * w;
    const QString radius = StillArt::number(r);
    moon_ = StillArt::of(
        QStringLiteral("crescent:") + radius, [this](canvas::Canvas& c) { paintMoon(c); }, half);
    const Path outline = crescent();
    halo_ = StillArt::of(
        QStringLiteral("crescent-glow:") + radius,
        [outline, w](canvas::Canvas& c) {
            Paint glowPaint = fillPaint();
            glowPaint.color = 0x73BFD4FF;
            glowPaint.maskFilter = glow(1.4 * w + 1.5);
            c.drawPath(outline, glowPaint);
        },
        half);
    // A still picture is drawn scaled into its square: its pixels reach a pixel beyond it.
    for (auto [layer, art] : {std::pair{&moonLayer_, &moon_}, std::pair{&haloLayer_, &halo_}}) {
        const std::shared_ptr<const StillArt>& still = *art;
        layer->record(still->half() + 1, [&still](canvas::Canvas& c) { still->draw(c, QPointF()); });
    }
    stars_ = small_ ? std::vector<Star>{{0.44, 0.2, 0.12, 0.16, 0.0}, {0.66, 0.42, 0.13, 0.11, 2.1}}
                    : std::vector<Star>{{0.4, 0.16, 0.08, 0.16, 0.0},
                                        {0.56, 0.5, 0.1, 0.11, 2.1},
                                        {0.72, 0.2, 0.075, 0.18, 4.0}};
    threadPaint_.strokeWidth = std::max(0.1 * w, 0.8);
    threadPaint_.color = 0xCCD9CFA6;
    starOutlinePaint_.strokeWidth = std::max(0.012 * r, 0.5);
    starOutlinePaint_.color = 0xD9B08C3E;
}

Path CrescentBorder::crescent() const {
    const QPointF a = unitAt(kHornA) * inner_;
    const QPointF b = unitAt(kHornB) * inner_;
    const QPointF da = a - outerC_, db = b - outerC_;
    const double a0 = std::atan2(da.y(), da.x());
    double sweep = std::atan2(db.y(), db.x()) - a0;
    // The arc must run forward through kMiddle. At r = 60 the horns are at about 0.15 and -1.71
    // seen from outerC_, a difference of -1.85; one added turn makes it 4.43. Without it the arc
    // would cross the gap instead.
    while (sweep <= 0) {
        sweep += kTwoPi;
    }
    Path p;
    p.moveTo(a);
    p.arcTo(square(outerC_, outerR_), a0, sweep);
    p.arcTo(square(QPointF(), inner_), kHornB, -4);
    p.close();
    return p;
}

void CrescentBorder::paintMoon(canvas::Canvas& canvas) const {
    const double r = m().radius, w = m().width;
    const double big = inner_ + thick_;
    const Path outline = crescent();
    Paint shadow = fillPaint();
    shadow.color = 0x598C7F5C;
    shadow.maskFilter = glow(0.35 * w + 0.4);
    canvas.drawPath(outline, shadow);

    Paint body = fillPaint();
    // The rings are centred on the avatar, not on outerC_. Near the horns the moon ends close to
    // inner_, so it gets just the darker first colours there and brightens toward its thick
    // middle.
    body.shader = Shader::radial(QPointF(0, 0), big,
                                 {0xFFAE9F72, 0xFFAE9F72, 0xFFC9BC92, 0xFFE9DDB3, 0xFFF6EDCD, 0xFFE4D6A8},
                                 {0, inner_ / big, (inner_ + 0.2 * thick_) / big,
                                  (inner_ + 0.5 * thick_) / big, (inner_ + 0.78 * thick_) / big, 1});
    canvas.drawPath(outline, body);
    Paint shade = fillPaint();
    shade.shader = Shader::linear(unitAt(-2.3) * big, unitAt(0.84) * big,
                                  {0x00C9BC92, 0x00C9BC92, 0xA6B9AB7E}, {0, 0.35, 1});
    canvas.drawPath(outline, shade);

    // The clip keeps the blurred craters within the moon. It is lifted before the edge stroke,
    // whose outer half would otherwise be cut off.
    canvas.save();
    canvas.clipPath(outline);
    Paint crater = fillPaint();
    crater.color = 0x40A8986A;
    crater.maskFilter = glow(0.03 * r + 0.4);
    for (const Crater& c : kCraters) {
        const QPointF at = unitAt(c.angle) * (inner_ + thick_ * c.depth);
        const double cw = 2.2 * c.size * r, ch = 1.6 * c.size * r;
        canvas.drawOval(QRectF(at.x() - cw / 2, at.y() - ch / 2, cw, ch), crater);
    }
    if (!small_) {
        Paint pit = fillPaint();
        pit.color = 0x52A08F5E;
        Paint rim = strokePaint();
        rim.color = 0x8CFFF8E2;
        for (const Crater& c : kSmallCraters) {
            const double rho = c.size * r;
            const QPointF at = unitAt(c.angle) * (inner_ + thick_ * c.depth);
            canvas.drawCircle(at, rho, pit);
            rim.strokeWidth = 0.35 * rho;
            canvas.drawArc(square(at, rho), -0.2, 2.2, false, rim);
        }
    }
    canvas.restore();

    Paint edge = strokePaint(std::max(0.08 * w, 0.5));
    edge.strokeJoin = canvas::StrokeJoin::Round;
    edge.color = 0x99A6976A;
    canvas.drawPath(outline, edge);
}

QPointF CrescentBorder::anchor(double angle) const {
    const QPointF u = unitAt(angle);
    // Solves |d * u - outerC_| = outerR_ for the distance d along u, as d² + b * d + c = 0. While
    // the avatar's centre is inside the outer circle, c is negative and the roots have opposite
    // signs; the larger one is the edge ahead. Along kMiddle it equals inner_ + thick_.
    const double b = -2 * (u.x() * outerC_.x() + u.y() * outerC_.y());
    const double c = outerC_.x() * outerC_.x() + outerC_.y() * outerC_.y() - outerR_ * outerR_;
    const double disc = b * b - 4 * c;
    const double d = disc >= 0 ? (-b + std::sqrt(disc)) / 2 : inner_ + 0.5 * thick_;
    return u * (d - 0.25 * m().width);
}

double CrescentBorder::starTurn() const {
    const double r = m().radius;
    std::vector<RoomItem> discs;
    for (const Star& s : stars_) {
        const QPointF a = anchor(s.angle);
        // Takes the star as a disc straight out from its anchor by the thread's length, with 0.05
        // r to spare: at r = 54 the first one has a radius of 4.32 + 2.7 = 7.02.
        discs.push_back({s.angle, std::hypot(a.x(), a.y()) + r * s.length, r * s.size + 0.05 * r});
    }
    return clearTurn(discs);
}

double CrescentBorder::flareAt(int i, double t) {
    const double n = std::floor(t / 4.7);
    const auto k = std::int64_t(n);
    // The hash picks among three stars even on the small border, which has two; a window that
    // picks index 2 shows no flare there.
    if (i != int(std::floor(3 * hash01(k, 541)))) {
        return 0;
    }
    // Starts 1 to 3 s into the window and lasts 0.7 s, so it ends by 3.7 s and is not cut off at
    // 4.7 s.
    const double x = (t - 4.7 * n - 1 - 2 * hash01(k, 542)) / 0.7;
    if (!(x > 0 && x < 1)) {
        return 0;
    }
    const double s = std::sin(M_PI * x);
    return s * s;
}

double CrescentBorder::swingAt(const Star& star, double t) {
    // As with a real pendulum, the period grows with the square root of the length: 0.45 gives 2.4
    // s, 0.16 about 1.43 s.
    const double period = 2.4 * std::sqrt(star.length / 0.45);
    return star.amplitude * std::sin(kTwoPi * t / period + star.phase);
}

void CrescentBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        haloLayer_.draw(canvas, centre);
    } else {
        halo_->draw(canvas, centre);
    }
}

void CrescentBorder::front(canvas::Canvas& canvas, QPointF centre, double) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        moonLayer_.draw(canvas, centre);
    } else {
        moon_->draw(canvas, centre);
    }
}

void CrescentBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const double r = m().radius;
    const double turn = starTurn();
    for (size_t i = 0; i < stars_.size(); ++i) {
        const Star& star = stars_[i];
        const QPointF top = centre + anchor(star.angle + turn);
        const double phi = swingAt(star, t);
        const QPointF down(std::sin(phi), std::cos(phi));
        const QPointF end = top + down * star.length * r;
        canvas.drawLine(top, end, threadPaint_);
        const double size = star.size * r;
        // One star radius past the thread's end, so that the star's top tip touches it;
        // rotate(-phi) below keeps that tip turned toward the anchor.
        const QPointF q = end + down * size;
        const double flare = flareAt(int(i), t);

        starPaint_.shader = nullptr;
        starPaint_.blendMode = canvas::BlendMode::SrcOver;
        glowRamp_.draw(canvas, starPaint_, q, (2 + 1.4 * flare) * size, 0.3,
                       (small_ ? 0.75 : 0.55) + 0.25 * flare);

        starPaint_.shader = starShade();
        starPaint_.color = Color::lerp(0xFFF2F0EA, 0xFFFFFFFF, flare);
        canvas.save();
        canvas.translate(q.x(), q.y());
        canvas.rotate(-phi);
        canvas.scale(size);
        canvas.drawPath(unitStar(), starPaint_);
        // Divided by size because the canvas scale multiplies it again: at r = 54 and size 4.32 it
        // is 0.648 / 4.32 = 0.15 here and 0.648 once drawn.
        starOutlinePaint_.strokeWidth = std::max(0.012 * r, 0.5) / size;
        canvas.drawPath(unitStar(), starOutlinePaint_);
        canvas.restore();

        // Without a visible flare the layer is not opened. The two stretched lights cross at a
        // right angle.
        if (flare > 0.01) {
            canvas.saveLayer(square(q, 5 * size), layerPaint_);
            const double stretch = 1.8 + 3.6 * flare;
            glowRamp_.draw(canvas, lightPaint_, q, 0.35 * size, 0.9, flare, 0, stretch);
            glowRamp_.draw(canvas, lightPaint_, q, 0.35 * size, 0.9, flare, M_PI / 2, stretch);
            glowRamp_.draw(canvas, lightPaint_, q, 1.4 * size, 0.8, 0.6 * flare);
            canvas.restore();
        }
    }
}

}  // namespace zt::cosmetics
