// The effects that sit on or above the head: the cat ears and the moon with its phases.

#include <QPainterPathStroker>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/cosmetics/avatar_sets.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/fine_cut.h"
#include "core/cosmetics/head_room.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

constexpr double kTau = 2 * M_PI;

// ---- The cat ears' shared state ----

struct EarRooms {
    std::map<double, std::shared_ptr<HeadRoom>> rooms;
    int emptied = 0;
};

EarRooms& earRooms() {
    thread_local EarRooms rooms;  // per thread: a room memoises its turns
    return rooms;
}

// Unit ear space at pose angle a, radius r, from `base`.
QPointF earPoint(QPointF base, double a, double r, QPointF u) {
    const double x = 0.62 * r * u.x();
    const double y = 0.66 * r * u.y();
    return {base.x() + std::cos(a) * x - std::sin(a) * y, base.y() + std::sin(a) * x + std::cos(a) * y};
}

}  // namespace

// ---- Cat ears ----

CatEarsEffect::CatEarsEffect()
    : fur_(fillPaint()), outline_(strokePaint()), inner_(fillPaint()), rim_(fillPaint()) {
    outline_.strokeJoin = canvas::StrokeJoin::Round;
    outline_.color = Color(0xFF6B6478);
    outline_.strokeWidth = 0.07;
    rim_.color = outline_.color;
}

const canvas::Path& CatEarsEffect::ear() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(-0.5, 0);
        p.quadraticBezierTo(-0.46, -0.62, -0.08, -0.98);
        p.quadraticBezierTo(0.02, -1.04, 0.1, -0.94);
        p.quadraticBezierTo(0.46, -0.55, 0.5, 0);
        p.close();
        return p;
    }();
    return path;
}

const std::vector<QPointF>& CatEarsEffect::earPoints() {
    static const std::vector<QPointF> points = [] {
        std::vector<QPointF> out;
        const canvas::PathMeasure measure(ear());
        const canvas::PathMetric& contour = measure.contours().at(0);
        const double length = contour.length();
        for (int i = 0; i < 64; ++i) {
            out.push_back(contour.tangentForOffset(i * length / 64)->position);
        }
        return out;
    }();
    return points;
}

double CatEarsEffect::twitch(int i, double t) {
    const double p = std::floor(t / 3.7);
    const int twitching = hash01(std::int64_t(p), 151) >= 0.5 ? 1 : 0;
    if (i != twitching) {
        return 0;
    }
    const double u = (t - 3.7 * p) / 0.7;
    if (u < 0 || u > 1) {
        return 0;
    }
    return 0.42 * std::sin(3 * M_PI * u) * std::exp(-3 * u);
}

std::pair<double, double> CatEarsEffect::turns(int i) {
    static const std::array<std::pair<double, double>, 2> ranges = [] {
        std::array<std::pair<double, double>, 2> out;
        for (int ear = 0; ear < 2; ++ear) {
            double lo = 0;
            double hi = 0;
            bool first = true;
            // The step is added up, as the animation's samples would be.
            for (double s = 0; s < 88.8; s += 0.01) {
                const double v = twitch(ear, s);
                lo = first ? v : std::min(lo, v);
                hi = first ? v : std::max(hi, v);
                first = false;
            }
            out[std::size_t(ear)] = {lo - 0.03, hi + 0.03};
        }
        return out;
    }();
    return ranges[std::size_t(i)];
}

double CatEarsEffect::angleAt(int i, double t) {
    const double s = i == 0 ? -1 : 1;
    return s * (0.5 + 0.03 * std::sin(1.2 * t)) + s * twitch(i, t);
}

QPointF CatEarsEffect::baseOf(QPointF c, int i, double r) {
    const double s = i == 0 ? -1 : 1;
    return polar(c, s * 0.62 - M_PI / 2, 0.8 * r);
}

std::shared_ptr<HeadRoom> CatEarsEffect::headRoom(double r) {
    EarRooms& cache = earRooms();
    if (auto it = cache.rooms.find(r); it != cache.rooms.end()) {
        return it->second;
    }
    if (cache.rooms.size() > 32) {
        cache.rooms.clear();
        ++cache.emptied;
    }
    std::vector<HeadRoom::Polygon> polygons;
    for (int i = 0; i < 2; ++i) {
        const double s = i == 0 ? -1 : 1;
        const auto [lo, hi] = turns(i);
        const QPointF base = baseOf(QPointF(0, 0), i, r);
        for (int j = 0; j <= 8; ++j) {
            const double a = s * (0.5 + lo + j * (hi - lo) / 8);
            HeadRoom::Polygon polygon;
            polygon.reserve(64);
            for (const QPointF& u : earPoints()) {
                polygon.push_back(earPoint(base, a, r, u));
            }
            polygons.push_back(std::move(polygon));
        }
    }
    auto room = std::make_shared<HeadRoom>(polygons, r);
    cache.rooms.emplace(r, room);
    return room;
}

int CatEarsEffect::roomsHeld() {
    return int(earRooms().rooms.size());
}

int CatEarsEffect::roomsEmptied() {
    return earRooms().emptied;
}

void CatEarsEffect::clearRooms() {
    earRooms().rooms.clear();
    earRooms().emptied = 0;
}

void CatEarsEffect::cut(double scale) {
    if (scale == cutScale_) {
        return;
    }
    cutScale_ = scale;
    // The ear is drawn under scale(0.62 r, 0.66 r), the inner ear under a further scale(0.58, 0.72):
    // the raster engine's scale for a fill is the larger axis's, whatever the turn.
    finecut::cut(ear().qpath(), scale, cutFur_);
    finecut::cut(ear().qpath(), 0.72 * scale, cutInner_);
    // A pen over a device pixel wide is stroked by making its outline in local units (as the raster
    // engine's stroker makes it) and filling that; a thinner one keeps the stroke.
    cutRim_.reset();
    if (outline_.strokeWidth * scale > 1) {
        QPen pen(QBrush(), outline_.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(outline_.strokeMiterLimit);
        QPainterPath stroke = QPainterPathStroker(pen).createStroke(ear().qpath());
        stroke.setFillRule(Qt::WindingFill);
        finecut::cut(stroke, scale, cutRim_);
    }
}

QTransform CatEarsEffect::poseOf(QPointF c, int i, double r, double t) {
    const QPointF base = baseOf(c, i, r);
    QTransform pose;
    pose.translate(base.x(), base.y());
    pose.rotateRadians(angleAt(i, t));
    pose.scale(0.62 * r, 0.66 * r);
    return pose;
}

bool CatEarsEffect::earsOnPixels(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (cutRim_.isEmpty()) {
        return false;
    }
    const std::array<QTransform, 2> poses = {poseOf(c, 0, r, t), poseOf(c, 1, r, t)};
    const QRectF rim = cutRim_.bounds();
    const QRectF bounds = poses[0].mapRect(rim) | poses[1].mapRect(rim);
    // A clip of the canvas's own that cuts into the ears would cut the image laid, not each shape.
    if (!clipHolds(canvas, bounds) || !pass_.begin(canvas, bounds)) {
        return false;
    }
    pass_.clipFills(backClip.path, QTransform::fromTranslate(backClip.offset.x(), backClip.offset.y()));
    // The shaders' tables, kept for the process.
    static const PassPixels::Linear fur{
        PassPixels::gradientTable(std::array<canvas::Color, 2>{0xFF4A4454, 0xFF2A2630}), QPointF(0, -1),
        QPointF(0, 0)};
    static const PassPixels::Linear inner{
        PassPixels::gradientTable(std::array<canvas::Color, 2>{0xFFFFC7D9, 0xFFF08DB0}), QPointF(0, -1),
        QPointF(0, 0)};
    for (const QTransform& pose : poses) {
        pass_.fillPath(cutRim_, pose, rim_.color, PassPixels::Lay::Over);
        pass_.fillPathLinear(cutFur_, pose, fur, PassPixels::Lay::Over);
        QTransform innerPose = pose;
        innerPose.translate(0, -0.06);
        innerPose.scale(0.58, 0.72);
        pass_.fillPathLinear(cutInner_, innerPose, inner, PassPixels::Lay::Over);
    }
    pass_.end(canvas);
    return true;
}

void CatEarsEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (r != prepared_) {
        prepared_ = r;
        fur_.shader = canvas::Shader::linear(QPointF(0, -1), QPointF(0, 0), {0xFF4A4454, 0xFF2A2630});
        inner_.shader = canvas::Shader::linear(QPointF(0, -1), QPointF(0, 0), {0xFFFFC7D9, 0xFFF08DB0});
    }
    // On a raster canvas that only moves and scales evenly, the ears' shapes are cut into lines once per
    // device scale, within a 256th of a pixel of their curves (QPainter cuts them far finer at every
    // fill): their pixels within a few levels, without the cutting and the rasteriser's walk over
    // hundreds of tiny lines. Their coverages are then blended by hand, each cut by the lent clip,
    // into one image: six fills handed to the raster engine's threads, under a path clip made for
    // them, cost several times the blending.
    bool lines = false;
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas)) {
        const QTransform m = canvas.getTransform();
        if (m.type() <= QTransform::TxScale && m.m11() > 0 && m.m11() == m.m22()) {
            cut(m.m11() * canvas.deviceScale() * 0.66 * r);
            lines = true;
        }
    }
    if (lines && earsOnPixels(canvas, c, r, t)) {
        return;
    }
    const bool clipped = clipToBackClip(canvas);
    for (int i = 0; i < 2; ++i) {
        const QPointF base = baseOf(c, i, r);
        canvas.save();
        canvas.translate(base.x(), base.y());
        canvas.rotate(angleAt(i, t));
        canvas.scale(0.62 * r, 0.66 * r);
        // The outline under the fur, so only its outer half shows.
        if (lines && !cutRim_.isEmpty()) {
            canvas.drawPath(cutRim_, rim_);
        } else {
            canvas.drawPath(ear(), outline_);
        }
        canvas.drawPath(lines ? cutFur_ : ear(), fur_);
        canvas.save();
        canvas.translate(0, -0.06);
        canvas.scale(0.58, 0.72);
        canvas.drawPath(lines ? cutInner_ : ear(), inner_);
        canvas.restore();
        canvas.restore();
    }
    if (clipped) {
        canvas.restore();
    }
}

// ---- Moon ----

const std::vector<std::uint16_t>& MoonDisc::indices() {
    static const std::vector<std::uint16_t> list = [] {
        std::vector<std::uint16_t> out;
        out.reserve(324);
        for (int i = 0; i < 18; ++i) {
            for (int j = 0; j < 3; ++j) {
                const auto v = std::uint16_t(4 * i + j);
                out.insert(out.end(), {v, std::uint16_t(v + 1), std::uint16_t(v + 4), std::uint16_t(v + 1),
                                       std::uint16_t(v + 5), std::uint16_t(v + 4)});
            }
        }
        return out;
    }();
    return list;
}

MoonDisc::MoonDisc()
    : shadow_(fillPaint()), rim_(strokePaint()), outline_(strokePaint()), positions_(152), colours_(76) {
    picture_.antiAlias = true;
    picture_.filterQuality = canvas::FilterQuality::Medium;
    shadow_.color = Color(0xFFFFFFFF);
    rim_.strokeCap = canvas::StrokeCap::Round;
}

void MoonDisc::draw(canvas::Canvas& canvas, QPointF p, double c, double phase) {
    const QImage image =
        EffectPictures::page(QStringLiteral("moon"), 76, PictureImages::ratioOf(canvas) * 2 * c);
    if (image.isNull()) {
        return;
    }
    const double w = image.width();
    canvas.drawImageRect(image, QRectF(2, 2, w - 4, w - 4), QRectF(p.x() - c, p.y() - c, 2 * c, 2 * c),
                         picture_);
    const double s = std::max(0.05 * c, 0.45);
    outline_.strokeWidth = s;
    outline_.color = Color(0x4D5A5034);
    canvas.drawCircle(p, c - s / 2, outline_);

    const double g = (1 - std::cos(phase)) / 2;
    if (g > 0.995) {
        return;
    }
    const double h = std::sin(phase) >= 0 ? 1 : -1;
    static constexpr std::int32_t kShade[4] = {packed(0xCC161B36), packed(0xCC161B36), packed(0x66161B36),
                                               packed(0x00161B36)};
    const double soft = 0.16 * c;
    for (int j = 0; j <= 18; ++j) {
        const double b = j * M_PI / 18 - M_PI / 2;
        const double o = 1.002 * c * std::cos(b);
        const double xt = std::cos(phase) * c * std::cos(b);
        const double y = 1.002 * c * std::sin(b);
        const double xs[4] = {-o, std::clamp(xt - soft, -o, o), std::clamp(xt, -o, o),
                              std::clamp(xt + soft, -o, o)};
        for (int k = 0; k < 4; ++k) {
            const std::size_t v = std::size_t(4 * j + k);
            positions_[2 * v] = float(h * xs[k]);
            positions_[2 * v + 1] = float(y);
            colours_[v] = kShade[k];
        }
    }
    canvas.save();
    canvas.translate(p.x(), p.y());
    canvas.rotate(-0.32);
    canvas.drawVertices(
        canvas::Vertices::raw(canvas::VertexMode::Triangles, positions_, {}, colours_, indices()),
        canvas::BlendMode::Modulate, shadow_);
    const double rs = std::max(0.06 * c, 0.5);
    rim_.strokeWidth = rs;
    rim_.color = Color(0xFFAAC0F0).withOpacity(0.32 * std::sqrt(1 - g));
    const double rr = c - rs / 2;
    canvas.drawArc(QRectF(-rr, -rr, 2 * rr, 2 * rr), h > 0 ? M_PI / 2 + 0.3 : -M_PI / 2 + 0.3, M_PI - 0.6,
                   false, rim_);
    canvas.restore();
}

namespace {

const GlowRamp& moonHalo() {
    static const GlowRamp ramp({0x008A9FDA, 0xFF8A9FDA, 0xFFB4C4EE}, 0.22, 6);
    return ramp;
}

const GlowRamp& moonCore() {
    static const GlowRamp ramp({0x00E8EDFA, 0xFFE8EDFA, 0xFFF6F7FC}, 0.22, 6);
    return ramp;
}

}  // namespace

MoonPhasesEffect::MoonPhasesEffect() : glow_(fillPaint()) {}

double MoonPhasesEffect::phaseAt(double t) {
    double phase = std::fmod(kTau * t / 16 + M_PI, kTau);
    if (phase < 0) {
        phase += kTau;
    }
    return phase;
}

double MoonPhasesEffect::litAt(double t) {
    return (1 - std::cos(phaseAt(t))) / 2;
}

double MoonPhasesEffect::moonRadius(double r) {
    return std::max(0.34 * r, 6.4);
}

QPointF MoonPhasesEffect::centreAt(QPointF centre, double r, double t) {
    const double c = moonRadius(r);
    return polar(centre, 0.04 * std::sin(kTau * t / 8) - 0.62, r + 0.06 * r + 1.2 + c) +
           QPointF(0, 0.03 * r * std::sin(kTau * t / 5.3));
}

void MoonPhasesEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const double c = moonRadius(r);
    const QPointF p = centreAt(centre, r, t);
    const double lit = litAt(t);
    // On a raster canvas the two glows are blended by hand into one image, each cut by the lent clip:
    // two gradient fills under a path clip made for them cost the raster engine many times that.
    QRectF bounds(p.x() - 2.2 * c, p.y() - 2.2 * c, 4.4 * c, 4.4 * c);
    // The halo reaches past the decoration's square, where the image drawn on may end: what lies
    // beyond a clip of whole device pixels is drawn nowhere either way.
    if (const auto* raster = dynamic_cast<const canvas::RasterCanvas*>(&canvas)) {
        const QRectF clip = raster->deviceClipBounds();
        if (clip == QRectF(clip.toRect())) {
            bounds = bounds.intersected(raster->localClipBounds());
        }
    }
    if (clipHolds(canvas, bounds) && glows_.begin(canvas, bounds)) {
        glows_.clipFills(backClip.path, QTransform::fromTranslate(backClip.offset.x(), backClip.offset.y()));
        glows_.glow(moonHalo(), p, 2.2 * c, 0.45, 0.5 + 0.3 * lit, 1, false);
        glows_.glow(moonCore(), p, 1.55 * c, 0.6, 0.25 + 0.45 * lit, 1, false);
        glows_.end(canvas);
        return;
    }
    const bool clipped = clipToBackClip(canvas);
    moonHalo().draw(canvas, glow_, p, 2.2 * c, 0.45, 0.5 + 0.3 * lit);
    moonCore().draw(canvas, glow_, p, 1.55 * c, 0.6, 0.25 + 0.45 * lit);
    if (clipped) {
        canvas.restore();
    }
}

void MoonPhasesEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const double c = moonRadius(r);
    const QPointF p = centreAt(centre, r, t);
    const double from = std::atan2(p.y() - centre.y(), p.x() - centre.x());
    const double away = std::hypot(p.x() - centre.x(), p.y() - centre.y());
    // One mote every 0.6 s, each living 3.6 s; those born before 0 have negative numbers.
    const auto first = std::int64_t(std::ceil((t - 3.6) / 0.6));
    const auto last = std::int64_t(std::floor(t / 0.6));
    for (std::int64_t i = first; i <= last; ++i) {
        const double age = t - 0.6 * double(i);
        if (age < 0 || age > 3.6) {
            continue;
        }
        const double u = age / 3.6;
        const double distance = std::max(away - 0.4 * c + (hash01(i, 82) - 0.5) * 1.2 * c, r + 2);
        const double angle = from + 0.25 + 1.25 * u + (hash01(i, 81) - 0.5) * 0.3;
        const double v = std::min(1.2 * u + 0.1, 1.0);
        double alpha = 0;
        if (v < 1) {
            const double s = std::sin(M_PI * v);
            alpha = s * s;
        }
        const double size = (0.22 + 0.16 * hash01(i, 84)) * c * (1 - 0.5 * u);
        sparkles_.add(polar(centre, angle, distance), hash01(i, 83), size,
                      Color(0xFFE2BE70).withOpacity(alpha), 0.3);
    }
    sparkles_.flush(canvas);
    disc_.draw(canvas, p, c, phaseAt(t));
}

}  // namespace zt::cosmetics
