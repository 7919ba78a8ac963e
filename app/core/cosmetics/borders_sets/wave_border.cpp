/*
 * Paints an animated ring of sea: two ripples run round the band, and along one arc the edge
 * follows a height profile sampled per frame, with a pre-rendered picture over it. build derives
 * the sea radius, stroke widths and gradient that the painters read, so it has to come before
 * front. front looks up the loop, clip and picture for the time, lays the sea through seaBand,
 * then adds the swell light or the picture the frame calls for. calm ties the parts together: it
 * mutes ripples, foam and lights on the arc, so the profile alone shapes the edge there.
 */
#include "core/cosmetics/borders_sets/wave_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

// A four-pointed star of unit radius with its long points up, right, down and left.
const Path& star() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path path = [] {
        Path p;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4 - M_PI / 2;
            const double d = i % 2 == 0 ? 1 : 0.22;
            const QPointF q(d * std::cos(a), d * std::sin(a));
            i == 0 ? p.moveTo(q) : p.lineTo(q);
        }
        p.close();
        return p;
    }();
    return path;
}

// One travelling ripple: amplitude is a share of the band's width, and steepness says how far
// points are pulled sideways towards a crest. crests must be whole for the outline to close after
// a turn, and cycles whole for the pattern to return after a period.
struct Ripple {
    double crests, amplitude, steepness, cycles, phase;
};
constexpr Ripple kRipples[] = {{12, 0.11, 0.8, 2, 0}, {19, 0.06, 0.7, 3, 1.7}};

void arcOn(canvas::Canvas& canvas, QPointF centre, double radius, double start, double sweep,
           const Paint& paint) {
    canvas.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep,
                   false, paint);
}

}  // namespace

WaveBorder::WaveBorder()
    : foamPaint_(strokePaint()),
      seaPaint_(fillPaint()),
      crestPaint_(roundStroke()),
      fleckPaint_(roundStroke()),
      glintPaint_(fillPaint()),
      swellPaint_(fillPaint()),
      framePaint_(fillPaint()) {
    foamPaint_.strokeJoin = canvas::StrokeJoin::Round;
    glintPaint_.color = 0xFFFFFFFF;
    framePaint_.filterQuality = canvas::FilterQuality::Medium;
    WaveFrames::load();
}

double WaveBorder::stillTime() const {
    const WaveLoop* loop = WaveFrames::loop();
    // Half a frame past the start keeps the time clear of the neighbouring frame. It is reckoned
    // from fps, not from the period: still 2 at 10 frames a second gives 0.25.
    return loop ? (loop->still + 0.5) / loop->fps : 0;
}

double WaveBorder::smooth(double x) {
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

WaveBorder::Arc WaveBorder::arcOf(const WaveLoop* loop) {
    return loop ? Arc{loop->a0, loop->a1 - loop->a0} : Arc{};
}

double WaveBorder::along(const Arc& arc, double theta) {
    // fmod keeps the sign of its input, so a negative remainder is moved up by a full turn. Past
    // the middle of the gap outside the arc, the angle counts as before the start: with a0 = -pi
    // and a span of pi, pi/2 gives 1.5 but 3pi/4 gives -0.25. span must not be 0.
    double d = std::fmod(theta - arc.a0, kTwoPi);
    if (d < 0) {
        d += kTwoPi;
    }
    if (d > arc.span + (kTwoPi - arc.span) / 2) {
        d -= kTwoPi;
    }
    return d / arc.span;
}

double WaveBorder::calm(const Arc& arc, double theta) {
    const double u = along(arc, theta);
    // Turned back into radians, so the ramp is equally long at both ends whatever the span. An
    // angle 0.175 past an end gives smooth(0.5) = 0.5.
    const double off = u < 0 ? arc.span * -u : u > 1 ? arc.span * (u - 1) : 0;
    return smooth(off / 0.35);
}

void WaveBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, ring = m.ring();
    small_ = r < 30;
    s_ = ring + 0.45 * w;
    const double e = s_ + 0.3 * w;
    const double d = e + 0.221 * s_;
    const Color from = 0xFF1C8AA0, to = 0xFF26A0B2;
    // The stops are radii divided by the outermost one, d. Between e and d the mixes 0.15625, 0.5
    // and 0.84375 are smooth() at the quarter points, so the blend has soft ends. The max keeps a
    // radius below 1 from giving a negative stop.
    seaPaint_.shader =
        Shader::radial(QPointF(0, 0), d,
                       {0xFF0B3A57, 0xFF0B3A57, 0xFF125F7E, from, Color::lerp(from, to, 0.15625),
                        Color::lerp(from, to, 0.5), Color::lerp(from, to, 0.84375), to},
                       {0, std::max(0.0, (r - 1) / d), ring / d, e / d, (e + 0.25 * 0.221 * s_) / d,
                        (e + 0.5 * 0.221 * s_) / d, (e + 0.75 * 0.221 * s_) / d, 1});
    crestPaint_.strokeWidth = std::max((small_ ? 0.2 : 0.15) * w, 0.6);
    foamPaint_.strokeWidth = std::max((small_ ? 0.2 : 0.16) * w, 0.5);
    foamPaint_.color = 0x4D5FD3D6;
    fleckPaint_.color = 0xE6F4FBFC;
}

void WaveBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const WaveLoop* loop = WaveFrames::loop();
    const WaveClip* clip = m().radius >= 30 ? WaveFrames::card() : WaveFrames::chat();
    const double period = loop ? loop->period : 9.5;
    const Arc arc = arcOf(loop);
    const int frame = loop ? loop->frameAt(t) : -1;
    const WaveFrame* record = nullptr;
    // The chat clip may be absent though the loop is loaded; such a small border keeps the moving
    // profile but gets neither picture nor swell light.
    if (frame >= 0 && clip) {
        if (auto it = clip->frames.find(frame); it != clip->frames.end()) {
            record = &it->second;
        }
    }
    std::optional<std::pair<double, double>> open;
    if (record) {
        open = record->open;
    }
    seaBand(canvas, centre, arc, loop, frame, t, period, open);
    if (loop && clip && frame < clip->first()) {
        swellLight(canvas, centre, *loop, arc, frame, clip->first());
    }
    if (record) {
        drawFrame(canvas, centre, *clip, *record);
    }
}

void WaveBorder::seaBand(canvas::Canvas& canvas, QPointF centre, const Arc& arc, const WaveLoop* loop,
                         int frame, double t, double period, std::optional<std::pair<double, double>> open) {
    const double r = m().radius, w = m().width, s = s_;
    const double phase = kTwoPi * t / period;
    seaPath_.reset();
    foamPath_.reset();
    bool foaming = false;
    // 241 points 1.5 degrees apart. The last repeats the first, which the open foam line needs to
    // come full circle.
    for (int i = 0; i <= 240; ++i) {
        const double theta = kTwoPi * i / 240;
        const double a = theta * s;
        double radial = 0, pulled = a;
        for (const Ripple& k : kRipples) {
            const double phi = k.crests * theta - k.cycles * phase + k.phase;
            radial += k.amplitude * w * std::cos(phi);
            // Points on both sides of a crest are drawn towards it, which narrows the crests and
            // widens the troughs. The pull is a length along the ring, hence the division by s
            // before it serves as an angle.
            pulled -= k.steepness * k.amplitude * w * std::sin(phi);
        }
        // On the arc q is 0, which removes both the lift and the pull, so rho starts there as
        // exactly s.
        const double q = calm(arc, pulled / s);
        const double angle = (a + (pulled - a) * q) / s;
        double rho = s + radial * q;
        if (loop && q < 1) {
            const double u = along(arc, angle);
            if (u >= 0 && u <= 1) {
                const bool inCurl = open && u >= open->first && u <= open->second;
                double height = loop->at(frame, inCurl, u);
                if (inCurl) {
                    // The open curl may dip the sea but not raise it: a height of 0.2 there counts
                    // as 0.
                    height = std::min(height, 0.0);
                }
                rho += height * s;
            }
        }
        const QPointF p = polar(QPointF(), angle, rho);
        i == 0 ? seaPath_.moveTo(p) : seaPath_.lineTo(p);
        // Foam needs half the ripple, that is about 0.175 rad beyond an end of the arc. Dropping
        // the flag breaks the line there, so the next stretch begins with its own moveTo and no
        // chord crosses the arc.
        if (q >= 0.5) {
            const QPointF f = polar(QPointF(), angle, s - 0.42 * w + 0.6 * (rho - s));
            foaming ? foamPath_.lineTo(f) : foamPath_.moveTo(f);
            foaming = true;
        } else {
            foaming = false;
        }
    }
    seaPath_.close();
    const double hole = r - 0.6;
    const QRectF oval(-hole, -hole, 2 * hole, 2 * hole);
    seaPath_.moveTo(hole, 0);
    // The outline above runs with growing angles and this circle against them, so it cuts a hole
    // under either fill rule.
    seaPath_.arcTo(oval, 0, -M_PI);
    seaPath_.arcTo(oval, -M_PI, -M_PI);
    seaPath_.close();

    // Called before the translate because seaOnPixels adds the centre itself.
    const bool laid = seaOnPixels(canvas, centre);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    if (!laid) {
        canvas.drawPath(seaPath_, seaPaint_);
    }
    canvas.drawPath(foamPath_, foamPaint_);
    canvas.restore();

    crestLights(canvas, centre, arc, phase);
    glints(canvas, centre, arc, t, period);
    flecks(canvas, centre, arc, t, period);
}

bool WaveBorder::seaOnPixels(canvas::Canvas& canvas, QPointF centre) {
    const std::optional<QTransform> device = handLaidDevice(canvas, {.upright = true});
    if (!device) {
        return false;
    }
    const auto& raster = static_cast<const canvas::RasterCanvas&>(canvas);
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * *device;
    flat_.clear();
    starts_.clear();
    flattenAsFilled(seaPath_, place, false, flat_, starts_);
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (QPointF& p : flat_) {
        p = place.map(p);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            return false;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (!(left <= right)) {
        return true;
    }
    // Both corners belong to a QRect built from points: 10.2 to 20.7 gives columns 10 to 21, 12 in
    // all.
    const QRect box = QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
                            QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    // A clip cutting into the sea (a path's, or a rectangle's at a fraction of a pixel) would cut its
    // part-covered pixels otherwise than the engine cuts a fill's: drawn through the canvas then.
    constexpr double kSlack = 1e-6;
    const QRectF clip = raster.deviceClipBounds();
    if (!clip.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(QRectF(box))) {
        // True when the clip hides the whole sea, as nothing is left to draw; false hands a partly
        // cut sea to the canvas.
        return clip.isEmpty() || !clip.intersects(QRectF(box));
    }
    if (place != shadePlace_ || shade_.isNull() || !shadeRect_.contains(box)) {
        // The gradient over the sea's reach and a margin for the swells to come (grown when one
        // reaches past it).
        const QRect want = place == shadePlace_ && !shade_.isNull() ? shadeRect_.united(box) : box;
        const int margin = int(std::ceil(0.25 * s_ * device->m11())) + 2;
        shadePlace_ = place;
        shadeRect_ = want.adjusted(-margin, -margin, margin, margin);
        shade_ = QImage(shadeRect_.size(), QImage::Format_ARGB32_Premultiplied);
        shade_.fill(0);
        {
            canvas::RasterCanvas bake(shade_);
            bake.transform(place * QTransform::fromTranslate(-shadeRect_.left(), -shadeRect_.top()));
            bake.drawPaint(seaPaint_);
            bake.end();
        }
        sea_ = QImage(shadeRect_.size(), QImage::Format_ARGB32_Premultiplied);
        sea_.fill(0);
    }
    coverage_.reset(box.size());
    for (size_t c = 0; c < starts_.size(); ++c) {
        const size_t from = starts_[c];
        const size_t to = c + 1 < starts_.size() ? starts_[c + 1] : flat_.size();
        for (size_t i = from; i < to; ++i) {
            // On the 64ths of a pixel the engine's rasteriser holds an outline's points in.
            const QPointF q = flat_[i] - QPointF(box.topLeft());
            // The points are now relative to box, like the rows read from coverage_ below. A
            // coordinate of 10.2 becomes 653 / 64 = 10.203125.
            flat_[i] = QPointF(std::round(q.x() * 64) / 64, std::round(q.y() * 64) / 64);
        }
        coverage_.add(std::span<const QPointF>(flat_.data() + from, to - from));
    }
    row_.resize(size_t(box.width()));
    const bool evenOdd = seaPath_.fillType() == canvas::FillType::EvenOdd;
    const int dx = box.left() - shadeRect_.left();
    for (int y = 0; y < box.height(); ++y) {
        const auto [first, end] = coverage_.reach(y);
        coverage_.takeRow(y, row_.data(), evenOdd);
        const int line = box.top() + y - shadeRect_.top();
        const auto* from = reinterpret_cast<const quint32*>(shade_.constScanLine(line)) + dx;
        auto* to = reinterpret_cast<quint32*>(sea_.scanLine(line)) + dx;
        for (int x = first; x < end; ++x) {
            // The engine's fill of a span: the gradient's pixel times the span's coverage.
            const quint32 c = row_[size_t(x)];
            // Pixels without coverage are not written, so this relies on sea_ holding nothing of
            // the frame before.
            if (c != 0) {
                to[x] = c == 255 ? from[x] : canvas::byteMul(from[x], c);
            }
        }
    }
    layDevicePixels(canvas, sea_, shadeRect_.topLeft(), box.translated(-shadeRect_.topLeft()));
    return true;
}

void WaveBorder::crestLights(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double phase) {
    const double w = m().width;
    for (int i = 0; i < 12; ++i) {
        // Solves the first ripple's 12 * b - 2 * phase = 2 * pi * i, so each light rides on one of
        // its 12 crests. A change to that ripple's numbers has to be made here too.
        const double b = (kTwoPi * i + 2 * phase) / 12;
        const double c = std::max(std::cos(b + 2.3), 0.0) * calm(arc, b);
        if (c < 0.08) {
            continue;
        }
        crestPaint_.color = Color(0xFFBEF6F2).withOpacity(0.85 * c);
        const double half = 0.11 * (0.6 + 0.4 * c);
        arcOn(canvas, centre, s_ + 0.01 * w, b - half, 2 * half, crestPaint_);
    }
}

void WaveBorder::glints(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double t, double period) {
    const double w = m().width;
    const int n = small_ ? 3 : 7;
    for (int i = 0; i < n; ++i) {
        // Each glint has 2, 3 or 4 lives a period, whole numbers so that the loop has no seam. It
        // shows in the first 28 percent of a life: a fraction of 0.14 gives life 0.5 and the
        // sine's peak, and from 0.28 on the sine is about 0 and the glint is skipped.
        const double cycle = t / period * ((i % 3) + 2) + hash01(i, 731);
        const double life = std::clamp((cycle - std::floor(cycle)) / 0.28, 0.0, 1.0);
        const double angle = hash01(i, 732) * 2.5 - 0.95;
        const double a = std::sin(M_PI * smooth(life)) * calm(arc, angle);
        if (a < 0.02) {
            continue;
        }
        glintPaint_.color = Color(0xFFFFFFFF).withOpacity(0.95 * a);
        drawUnit(canvas, star(), glintPaint_, polar(centre, angle, s_ + 0.05 * w), 0.3,
                 (small_ ? 0.42 : 0.36) * w * (0.4 + 0.6 * a));
    }
}

void WaveBorder::flecks(canvas::Canvas& canvas, QPointF centre, const Arc& arc, double t, double period) {
    const double w = m().width;
    fleckPaint_.strokeWidth = std::max((small_ ? 0.13 : 0.09) * w, 0.5);
    const int n = small_ ? 3 : 8;
    for (int i = 0; i < n; ++i) {
        const double p = frac(hash01(i, 741) + t / period);
        // The opacity is 0 at both ends of p, which hides the jump back when the angle's drift of
        // 0.45 rad starts over.
        const double a = std::sin(M_PI * p);
        const double angle = hash01(i, 742) * kTwoPi + 0.45 * p;
        const double o = calm(arc, angle);
        if (o < 0.02) {
            continue;
        }
        fleckPaint_.color = Color(0xFFF4FBFC).withOpacity(0.42 * a * o);
        const double radius = s_ - (hash01(i, 743) * 0.65 + 0.25) * w;
        arcOn(canvas, centre, radius, angle, (hash01(i, 744) * 0.8 + 0.8) * w / radius, fleckPaint_);
    }
}

void WaveBorder::swellLight(canvas::Canvas& canvas, QPointF centre, const WaveLoop& loop, const Arc& arc,
                            int frame, int first) {
    const double w = m().width, s = s_;
    const int n = loop.samples;
    // Full strength up to six frames before the first picture, then fading: one frame before it,
    // smooth(1/6) leaves about 0.07.
    const double fade = smooth((first - frame) / 6.0);
    if (fade <= 0) {
        return;
    }
    auto h = [&](int j) { return loop.at(frame, false, double(j) / (n - 1)); };
    // Starting from 0 matters: a profile with no height above it gives grow 0 and returns before
    // the division by peak below.
    double peak = 0;
    for (int j = 0; j < n; ++j) {
        peak = std::max(peak, h(j));
    }
    const double grow = smooth((peak - 0.02) / 0.1);
    if (fade * grow <= 0.01) {
        return;
    }
    if (swellPositions_.size() != size_t(4 * n)) {
        swellPositions_.assign(size_t(4 * n), 0);
        swellColours_.assign(size_t(2 * n), 0);
    }
    for (int j = 0; j < n; ++j) {
        // The minus sign lights the side where the height falls along the arc; a rising side
        // clamps to 0.
        const double slope = std::clamp(
            -(h(std::min(j + 1, n - 1)) - h(std::max(j - 1, 0))) / (arc.span * 2 / (n - 1)) * 1.6, 0.0, 1.0);
        const double v = std::clamp(h(j) / peak, 0.0, 1.0);
        const double k1 = std::clamp((v - 0.35) / 0.65, 0.0, 1.0);
        const double k2 = std::clamp((v - 0.2) / 0.6, 0.0, 1.0);
        const double angle = arc.a0 + double(j) / (n - 1) * arc.span;
        const double rho = s + h(j) * s - 0.3;
        const QPointF outer = polar(QPointF(), angle, rho);
        const QPointF inner = polar(QPointF(), angle, rho - 0.7 * w);
        swellPositions_[size_t(4 * j)] = float(outer.x());
        swellPositions_[size_t(4 * j + 1)] = float(outer.y());
        swellPositions_[size_t(4 * j + 2)] = float(inner.x());
        swellPositions_[size_t(4 * j + 3)] = float(inner.y());
        const double alpha =
            std::clamp(fade * grow * (0.55 * smooth(k1) + 0.6 * slope * smooth(k2)), 0.0, 1.0);
        // Unsigned arithmetic, since an alpha of 128 or more shifted by 24 would not fit a signed
        // 32-bit value. Alpha 0.5 rounds to 128 and gives 0x8086E9E2. The inner point has alpha 0,
        // so the light fades out over 0.7 of the band's width.
        swellColours_[size_t(2 * j)] =
            std::int32_t((std::uint32_t(std::lround(alpha * 255)) << 24) | 0x86E9E2u);
        swellColours_[size_t(2 * j + 1)] = std::int32_t(0x004FD6CFu);
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawVertices(
        canvas::Vertices::raw(canvas::VertexMode::TriangleStrip, swellPositions_, {}, swellColours_),
        canvas::BlendMode::Dst, swellPaint_);
    canvas.restore();
}

void WaveBorder::drawFrame(canvas::Canvas& canvas, QPointF centre, const WaveClip& clip,
                           const WaveFrame& record) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    // Makes the clip's sea radius land on s_; the target rectangle below is then in clip pixels,
    // measured from the clip's centre.
    canvas.scale(s_ / clip.sea);
    canvas.drawImageRect(
        clip.pages[size_t(record.page)], record.src,
        QRectF(record.at.x() - clip.cx, record.at.y() - clip.cy, record.src.width(), record.src.height()),
        framePaint_);
    canvas.restore();
}

}  // namespace zt::cosmetics
