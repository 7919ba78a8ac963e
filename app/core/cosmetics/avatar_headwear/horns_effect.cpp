/*
 * Draws a pair of horns behind the head and lets a strip of sheen climb them at intervals. A rig,
 * cached by radius for each thread, carves both tubes, cuts their outlines and paths and records
 * the shaded horns as one picture. paintBack() draws that picture through its image cache, then
 * adds the moving sheen clipped to the same paths, and headRoom() hands out the same outlines. Rig
 * geometry is about the head's centre, so painting translates to it first.
 */
#include "core/cosmetics/avatar_headwear/horns_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using headwear::Tube;

namespace {

headwear::RigCache<HornsEffect::Rig>& cache() {
    // Per thread: rigs hold paths, and a path is drawn by one thread at a time (see canvas::Path).
    thread_local headwear::RigCache<HornsEffect::Rig> rigs;
    return rigs;
}

// How strongly a ring shows: 1 up to 0.15 of the length, 0.775 at 0.425, and 0.55 from 0.7 on.
double ringFade(double h) {
    return 1 - 0.45 * std::clamp((h - 0.15) / 0.55, 0.0, 1.0);
}

const std::vector<double>& ringsOf(bool small) {
    static const std::vector<double> few = {0.24, 0.39, 0.55};
    static const std::vector<double> many = {0.15, 0.205, 0.265, 0.33, 0.405, 0.485, 0.57, 0.66};
    return small ? few : many;
}

Tube horn(double r, bool small, double sigma) {
    // Sigma is -1 for the left horn and 1 for the right. The slightly different numbers for each
    // side keep the pair from being exact mirror images.
    const bool right = sigma > 0;
    const double rootAngle = -M_PI / 2 + sigma * (right ? 0.46 : 0.44);
    const QPointF root = polar(QPointF(), rootAngle, (small ? 0.88 : 0.86) * r);
    const double L = r * (right ? 0.52 : 0.5) * (small ? 1.28 : 1);
    const double tau = (right ? 0.4 : 0.36) * sigma;
    // u leads along the horn, up and leaning outward, and v is at right angles to it and points
    // away from the head on either side. The control points go out along v and come back at the
    // tip, which gives the curve.
    const QPointF u(std::sin(tau), -std::cos(tau));
    const QPointF v = QPointF(std::cos(tau), std::sin(tau)) * sigma;
    const QPointF p1 = root + v * (0.2 * L) + u * (0.35 * L);
    const QPointF p2 = root + v * ((right ? 0.4 : 0.38) * L) + u * (0.8 * L);
    const QPointF p3 = root + v * ((right ? 0.04 : 0.07) * L) + u * L;
    // The grooves are only about 0.011 of the length wide, so the spine needs samples this close
    // (1/120 is 0.0083) for none to fall between two points.
    Tube tube(root, p1, p2, p3, 0.25 * L, 0.018 * L, 0.85, 120);
    // Grooves at the rings, each with a slight swell just above it, fading toward the tip.
    const double kappa = small ? 0.07 : 0.05;
    auto& widths = tube.widthsToCarve();
    for (size_t i = 0; i < widths.size(); ++i) {
        // The divisor must equal the sample count given to the tube, or the grooves would drift
        // away from the rings painted at the same fractions.
        const double q = double(i) / 120;
        double factor = 1;
        for (double h : ringsOf(small)) {
            const double w = ringFade(h);
            const double a = (q - h) / 0.011, b = (q - h - 0.022) / 0.014;
            // At the ring 0.15 of a large horn the groove leaves about 0.953 of the width; the
            // swell peaks 0.022 further on.
            factor *= 1 - kappa * w * std::exp(-a * a) + 0.035 * w * std::exp(-b * b);
        }
        widths[i] *= factor;
    }
    return tube;
}

// The 9-point ring round the horn at spine index i, its middle sagging toward the root.
Path ringPath(const Tube& tube, int i, double a, double b) {
    const QPointF p = tube.points()[size_t(i)], n = tube.normals()[size_t(i)], t = tube.tangents()[size_t(i)];
    const double w = tube.widths()[size_t(i)];
    Path path;
    for (int k = 0; k <= 8; ++k) {
        const double g = a + k * (b - a) / 8;
        // The sag is 0.42 of the half-width in the middle and zero at the edges. Beyond them, at
        // 1.15, it changes sign and the line bends toward the tip.
        const QPointF q = p + n * (w * g) - t * (0.42 * w * (1 - g * g));
        if (k == 0) {
            path.moveTo(q);
        } else {
            path.lineTo(q);
        }
    }
    return path;
}

// The straight distance from root to tip, not the length along the curve.
double length(const Tube& tube) {
    const QPointF d = tube.points().back() - tube.points().front();
    return std::hypot(d.x(), d.y());
}

void paintHorn(canvas::Canvas& canvas, const Tube& tube, const Path& path, bool small) {
    const double len = length(tube);
    // Multiplying the band positions by lit or dark puts highlights and shadows on the proper
    // edge, whichever way the normals point.
    const double lit = tube.litSide(), dark = -lit;
    const double beta = std::max(0.35, 0.03 * len);
    Paint fill = fillPaint();
    fill.shader =
        canvas::Shader::linear(tube.points().front(), tube.points().back(),
                               {0xFF140306, 0xFF370810, 0xFF5E111C, 0xFF7E1726, 0xFF9A2A2C, 0xFF8E2629},
                               {0, 0.2, 0.42, 0.64, 0.87, 1});
    canvas.drawPath(path, fill);
    fill.shader.reset();
    canvas.save();
    // The bands reach past the edge and are blurred, so without this clip the shading would spill
    // outside the horn.
    canvas.clipPath(path);
    fill.color = 0xC00C0205;
    fill.maskFilter = glow(1.2 * beta);
    canvas.drawPath(tube.band(0.12 * dark, 1.4 * dark), fill);
    fill.color = 0x2EE08880;
    fill.maskFilter = glow(1.4 * beta);
    canvas.drawPath(tube.band(0.15 * lit, 0.85 * lit, 0.06, 0.95), fill);
    fill.color = 0xFF000000;
    fill.shader = canvas::Shader::linear(tube.points()[size_t(tube.index(0.08))],
                                         tube.points()[size_t(tube.index(0.93))],
                                         {0x00E0909A, 0xBFE0909A, 0xD9F4B8B0, 0x40F4B8B0}, {0, 0.4, 0.75, 1});
    fill.maskFilter = glow(0.55 * beta);
    canvas.drawPath(tube.band(0.38 * lit, 0.6 * lit, 0.08, 0.93), fill);
    fill.shader.reset();
    fill.color = small ? 0xA6C24C54 : 0x8CC24C54;
    fill.maskFilter = glow(0.5 * beta);
    canvas.drawPath(tube.band(0.8 * dark, 1.02 * dark, 0.12, 0.95), fill);

    Paint line = strokePaint();
    line.strokeCap = canvas::StrokeCap::Round;
    const int last = tube.count() - 1;
    for (double h : ringsOf(small)) {
        const double w = ringFade(h);
        // The lower limits keep the lines visible on short horns: at radius 30 the right one is
        // about 15.6 long, and 0.034 of that is 0.53, so 0.6 is used.
        line.strokeWidth = std::max(small ? 0.8 : 0.6, 0.034 * len);
        line.color = Color::fromRGBO(16, 2, 6, 0.55 * w);
        canvas.drawPath(ringPath(tube, int(std::lround(std::clamp(h, 0.0, 1.0) * last)), 1.15, -1.15), line);
        line.strokeWidth = std::max(small ? 0.6 : 0.45, 0.022 * len);
        line.color = Color::fromRGBO(196, 86, 88, 0.38 * w);
        // The highlight sits just above its groove and runs only from the lit edge to the middle.
        canvas.drawPath(
            ringPath(tube, int(std::lround(std::clamp(h + 0.026, 0.0, 1.0) * last)), 1.1 * lit, 0), line);
    }
    canvas.restore();

    // Drawn after the clip is lifted, as the outer half of the stroke lies outside the path.
    Paint outline = strokePaint(std::max(0.5, 0.024 * len));
    outline.strokeJoin = canvas::StrokeJoin::Round;
    outline.color = 0xB3160307;
    canvas.drawPath(path, outline);
}

}  // namespace

HornsEffect::Rig::Rig(double r) : radius(r), small(r < 30) {
    tubes.push_back(horn(r, small, -1));
    tubes.push_back(horn(r, small, 1));
    for (const Tube& tube : tubes) {
        // The outlines are cut from widths that are already carved, so the grooves show in the
        // silhouette and in the head room as well.
        outlines.push_back(tube.outlinePoints());
        paths.push_back(headwear::polygon(outlines.back()));
    }
    sheenSigma = std::max(0.5, 0.05 * length(tubes.front()));
    picture = frames_b::record([&](canvas::Canvas& c) {
        for (size_t i = 0; i < tubes.size(); ++i) {
            paintHorn(c, tubes[i], paths[i], small);
        }
    });
}

PictureImages& HornsEffect::Rig::image() const {
    // Made on the first draw, so a rig used only for its outlines never holds an image. At radius
    // 40 the half extent is 76.
    if (!image_) {
        image_ = std::make_unique<PictureImages>(picture, 1.75 * radius + 6);
    }
    return *image_;
}

HornsEffect::HornsEffect(canvas::Paint sheenPaint) : sheenPaint_(std::move(sheenPaint)) {}

std::shared_ptr<const HornsEffect::Rig> HornsEffect::hornsFor(double radius) {
    return cache().of(radius, [&] { return std::make_shared<const Rig>(radius); });
}

int HornsEffect::cachedRigs() {
    return cache().size();
}

std::shared_ptr<HeadRoom> HornsEffect::headRoom(double radius) {
    return headwear::roomFor(
        QStringLiteral("horns"), [&] { return hornsFor(radius)->outlines; }, radius);
}

std::optional<double> HornsEffect::sheenAt(double t) {
    double m = std::fmod(t, 7.5);
    if (m < 0) {
        m += 7.5;
    }
    const double u = m / 1.4;
    // Written as a negation so that NaN also gives no sheen.
    if (!(u < 1)) {
        return std::nullopt;
    }
    return u;
}

std::pair<double, double> HornsEffect::sheenWindow(double s) {
    return {std::max(0.0, 0.8 * s + 0.03), std::min(1.0, 0.8 * s + 0.21)};
}

void HornsEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    // Holding the pointer keeps the rig alive to the end of the call, even if the cache is
    // cleared.
    const auto rig = hornsFor(radius);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    rig->image().draw(canvas);
    const std::optional<double> s = sheenAt(t);
    // The squared sine starts and ends at zero, so the sheen fades in and out; a quarter of the
    // way through it is 0.5 and the alpha 0.16.
    const double alpha = s && *s > 0 ? std::pow(std::sin(M_PI * *s), 2) : 0;
    if (s && !rig->small && alpha > 0) {
        const auto [from, to] = sheenWindow(*s);
        sheenPaint_.maskFilter = glow(rig->sheenSigma);
        sheenPaint_.color = Color::fromRGBO(255, 205, 200, 0.32 * alpha);
        for (size_t i = 0; i < rig->tubes.size(); ++i) {
            const double lit = rig->tubes[i].litSide();
            // Each horn needs its own save and restore: clips intersect, so the first horn's clip
            // would otherwise hide the second one's sheen.
            canvas.save();
            canvas.clipPath(rig->paths[i]);
            canvas.drawPath(rig->tubes[i].band(0.3 * lit, 0.72 * lit, from, to), sheenPaint_);
            canvas.restore();
        }
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
