// The stained-glass bubble ("bubble.stainedglass").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// The colour index in build is worked out with a literal 4 in several places, so the number of
// colours here and those literals must change together.
constexpr std::array<canvas::Color, 4> kPanes = {0xFFC8102Eu, 0xFF1D4FD6u, 0xFF0B7A45u, 0xFF7B2CC6u};
constexpr canvas::Color kAmber = 0xFFE09A12u;
constexpr canvas::Color kRuby = 0xFFB80F2Au;
constexpr canvas::Color kCream = 0xFFFFF4DBu;
constexpr canvas::Color kLead = 0xFF2A2730u;
// Distance along the perimeter within which a pane lights up as the sweep passes. The light falls
// off as a square: at 9 units, half the reach, a pane gets a quarter of the full strength.
constexpr double kSweepReach = 18;

}  // namespace

StainedGlassBubble::StainedGlassBubble() : fill_(fillPaint()), stroke_(strokePaint(1)) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

// The shorter side sets the thickness until the cap takes over: a side of 22 gives 4, and from
// 29.7 upwards the result stays at 5.4.
double StainedGlassBubble::depth(QSizeF size) {
    return std::min(std::min(size.width(), size.height()) / 5.5, 5.4);
}

// Lists where the pieces of a straight run begin. Only starts are stored; a piece ends where the
// next breakpoint lies, so positions must rise and leave no gaps of their own.
std::vector<StainedGlassBubble::Breakpoint> StainedGlassBubble::straight(double start, double length,
                                                                         double square) {
    std::vector<Breakpoint> points;
    // Written as a negated comparison so that a NaN length is turned away too. With no breakpoint
    // here, a piece laid just before runs on to the next breakpoint.
    if (!(length >= 3)) {
        return points;
    }
    if (length < 14) {
        points.push_back({start, Kind::Pane});
        return points;
    }
    // Solves n panes and n - 1 squares for a pane near 12.5 long. A length of 100 with squares of
    // 4.8 gives 104.8 / 17.3, rounded to 6.
    const int n = std::max(1, int(std::lround((length + square) / (12.5 + square))));
    // Stretches the panes to use up the run exactly: (100 - 5 * 4.8) / 6 is about 12.67.
    const double pane = (length - (n - 1) * square) / n;
    for (int k = 0; k < n; ++k) {
        const double at = start + k * (pane + square);
        points.push_back({at, Kind::Pane});
        if (k < n - 1) {
            points.push_back({at + pane, Kind::Square});
        }
    }
    return points;
}

// A long arc gets a square between two rubies, a middling one two rubies that meet at its centre,
// a short one a single ruby. With start 100, quarter 20 and square 4.8 the pieces begin at 100,
// 107.6 and 112.4.
std::vector<StainedGlassBubble::Breakpoint> StainedGlassBubble::corner(double start, double quarter,
                                                                       double square) {
    std::vector<Breakpoint> points;
    if (!(quarter >= 0.5)) {
        return points;
    }
    points.push_back({start, Kind::Ruby});
    const double c = start + quarter / 2;
    if (quarter > 16) {
        points.push_back({c - square / 2, Kind::Square});
        points.push_back({c + square / 2, Kind::Ruby});
    } else if (quarter > 9) {
        points.push_back({c, Kind::Ruby});
    }
    return points;
}

// One lap of the perimeter takes 7.5 units of t, so t = 3 lies at 0.4 of the length.
double StainedGlassBubble::sweepAt(double t, double length) {
    return frac(t / 7.5) * length;
}

// Each paint method calls this before it reads the lists, which hold the geometry of the last
// shape built.
void StainedGlassBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// Panes, colours, kinds, shaders, middles and strips are parallel lists with one entry for each
// piece laid, so a piece must be added to all of them or to none. Joints get two entries a piece.
void StainedGlassBubble::build(const BubbleShape& shape) {
    panes_.clear();
    colours_.clear();
    kinds_.clear();
    shaders_.clear();
    mids_.clear();
    joints_.clear();
    strips_.clear();
    breakpoints_.clear();
    outline_ = canvas::Path();
    leads_ = canvas::Path();
    // The meshes are made on demand from the strips, so they must go when the strips do, or the
    // old shape's glow would stay.
    spill_ = {};

    const Perimeter p(shape);
    length_ = p.length();
    const double top = p.top(), side = p.side(), q = p.quarter(), r = shape.radius();
    const double d = depth(shape.size());
    // Width of the glass between the two rails. Passed on as the length of a square, it makes that
    // piece as long as it is deep: 4.8 at the full depth of 5.4.
    const double g = d - 0.6;

    band_ = canvas::Path();
    // The even-odd rule leaves the inner rectangle open, which turns the two outlines into a ring
    // when filled.
    band_.setFillType(canvas::FillType::EvenOdd);
    band_.addRRect(shape.inset(0.6));
    band_.addRRect(shape.inset(d));
    rails_ = canvas::Path();
    rails_.addRRect(shape.inset(0.6));
    rails_.addRRect(shape.inset(d));

    auto add = [this](const std::vector<Breakpoint>& more) {
        breakpoints_.insert(breakpoints_.end(), more.begin(), more.end());
    };
    // The runs are added in rising perimeter order, as each piece takes its end from the following
    // breakpoint and the last one from the full length.
    add(straight(0, top, g));
    add(corner(top, q, g));
    add(straight(top + q, side, g));
    add(corner(p.bottomRight(), q, g));
    add(straight(p.bottomRight() + q, top, g));
    add(corner(p.bottomLeft(), q, g));
    add(straight(p.bottomLeft() + q, side, g));
    add(corner(p.topLeft(), q, g));

    // Normals draw together inside a corner, with r - d left between the inner rail and the arc's
    // centre. Nine tenths of that stops short of the centre: r = 8 and d = 5.4 give 2.34.
    const double cornerSpill = std::clamp((r - d) * 0.9, 0.5, 4.5);
    const std::array<double, 3> cornerStarts = {top, p.bottomRight(), p.bottomLeft()};
    auto spillDepth = [&](double s) {
        const double u = p.wrap(s);
        for (double start : cornerStarts) {
            if (u >= start && u < start + q) {
                return cornerSpill;
            }
        }
        // The fourth corner reaches to the end of the perimeter, so its start alone is enough to
        // test.
        return u >= p.topLeft() ? cornerSpill : 4.5;
    };

    int laid = 0;
    int previous = -1;
    for (size_t i = 0; i < breakpoints_.size(); ++i) {
        const double s0 = breakpoints_[i].at;
        const double s1 = i + 1 < breakpoints_.size() ? breakpoints_[i + 1].at : length_;
        if (!(s1 - s0 >= 0.3)) {
            continue;
        }
        std::vector<double> samples;
        for (int k = 0;; ++k) {
            const double u = s0 + 1.2 * k;
            if (!(u < s1)) {
                break;
            }
            samples.push_back(u);
        }
        // The exact end is added after the steps of 1.2, so a piece from 0 to 3 is sampled at 0,
        // 1.2, 2.4 and 3. There are at least two samples, which the front() calls below need.
        samples.push_back(s1);
        std::vector<QPointF> outer, inner, ends;
        for (double u : samples) {
            const QPointF at = p.at(u), n = p.normal(u);
            outer.push_back(at - 0.6 * n);
            inner.push_back(at - d * n);
            ends.push_back(at - (d + spillDepth(u)) * n);
        }
        canvas::Path pane;
        pane.moveTo(outer.front());
        for (size_t k = 1; k < outer.size(); ++k) {
            pane.lineTo(outer[k]);
        }
        // The inner edge is walked backwards to close the outline without crossing it. The test
        // comes before the decrement takes effect, so the unsigned index stops at 0.
        for (size_t k = inner.size(); k-- > 0;) {
            pane.lineTo(inner[k]);
        }
        pane.close();
        outline_.addPath(pane);
        mids_.push_back((s0 + s1) / 2);

        const Kind kind = breakpoints_[i].kind;
        canvas::Color base = kAmber;
        if (kind == Kind::Ruby) {
            base = kRuby;
        } else if (kind == Kind::Pane) {
            int j = int(std::floor(4 * hash01(laid, 92))) % 4;
            // A repeat moves on by 1 or 2, which modulo 4 is never the same colour again. For an
            // odd count and j = 3 it becomes 1. Squares and rubies don't touch the count or the
            // previous colour.
            if (j == previous) {
                j = (j + (laid % 2) + 1) % 4;
            }
            previous = j;
            ++laid;
            base = kPanes[size_t(j)];
        }
        const auto index = std::int64_t(i);
        const canvas::Color colour = canvas::Color::lerp(base, kCream, 0.18 * hash01(index, 93));
        colours_.push_back(colour);
        kinds_.push_back(kind);

        const double a = 2 * M_PI * hash01(index, 94);
        const QRectF box = pane.bounds().adjusted(-0.5, -0.5, 0.5, 0.5);
        const QPointF c = box.center();
        // The gradient runs through the box's centre at a hashed angle, so neighbouring pieces
        // catch the light from different sides.
        const QPointF reach(std::cos(a) * box.width() / 2, std::sin(a) * box.height() / 2);
        shaders_.push_back(canvas::Shader::linear(c - reach, c + reach,
                                                  {canvas::Color::lerp(colour, kCream, 0.5), colour,
                                                   canvas::Color::lerp(colour, 0xFF000000u, 0.36)},
                                                  {0, 0.35 + 0.25 * hash01(index, 95), 1}));
        // The path is given away here, so its outline and bounds have to be taken before.
        panes_.push_back(std::move(pane));

        strips_.push_back({inner, ends, colour});
        // Only the starting edge is drawn, as the piece's far edge is the next one's start.
        leads_.moveTo(outer.front());
        leads_.lineTo(inner.front());
        joints_.push_back(outer.front());
        joints_.push_back(inner.front());
    }
}

canvas::Vertices StainedGlassBubble::spillMesh(double strength) const {
    std::vector<float> positions;
    std::vector<qint32> colours;
    auto vertex = [&](QPointF p, canvas::Color c) {
        positions.push_back(float(p.x()));
        positions.push_back(float(p.y()));
        colours.push_back(packed(c));
    };
    for (const Strip& strip : strips_) {
        const size_t n = strip.inner.size();
        const double span = double(std::max<size_t>(n, 2) - 1);
        // Strength along the inner edge follows half a sine wave: 0.35 of the full value at both
        // ends of a strip and all of it in the middle. The far edge is transparent, so the glow
        // fades inwards.
        auto level = [&](size_t j) {
            return bubble::alpha(strip.colour, (0.35 + 0.65 * std::sin(M_PI * double(j) / span)) * strength);
        };
        const canvas::Color none = bubble::alpha(strip.colour, 0);
        // Each step between samples becomes two triangles, written out as six vertices because the
        // mesh has no index list.
        for (size_t j = 0; j + 1 < n; ++j) {
            vertex(strip.inner[j], level(j));
            vertex(strip.inner[j + 1], level(j + 1));
            vertex(strip.ends[j + 1], none);
            vertex(strip.inner[j], level(j));
            vertex(strip.ends[j + 1], none);
            vertex(strip.ends[j], none);
        }
    }
    return canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours);
}

void StainedGlassBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    // One mesh for dark and one for light, each made when first painted; the dark one is nearly
    // twice as strong.
    auto& mesh = spill_[dark ? 1 : 0];
    if (!mesh) {
        mesh = spillMesh(dark ? 0.19 : 0.1);
    }
    fill_.shader.reset();
    fill_.color = 0xFFFFFFFFu;
    canvas.drawVertices(*mesh, canvas::BlendMode::Dst, fill_);

    fill_.color = kCream;
    canvas.drawPath(band_, fill_);
    for (size_t i = 0; i < panes_.size(); ++i) {
        fill_.shader = shaders_[i];
        // Slightly translucent, so a little of the cream ring beneath warms the glass.
        fill_.color = 0xF2FFFFFFu;
        canvas.drawPath(panes_[i], fill_);
    }
    fill_.shader.reset();
    fill_.color = 0xFFFFFFFFu;

    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = 1.5;
    stroke_.color = bubble::alpha(kLead, 0.28);
    canvas.drawPath(outline_, stroke_);
}

void StainedGlassBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = 1.2;
    stroke_.color = kLead;
    canvas.drawPath(rails_, stroke_);
    canvas.drawPath(leads_, stroke_);
    stroke_.strokeWidth = 0.38;
    stroke_.color = 0x99B8B3C8u;
    canvas.save();
    // The same lines again, thin, pale and shifted up and to the left, give the lead a lit edge.
    canvas.translate(-0.2, -0.25);
    canvas.drawPath(rails_, stroke_);
    canvas.drawPath(leads_, stroke_);
    canvas.restore();

    fill_.shader.reset();
    fill_.color = kLead;
    for (const QPointF& p : joints_) {
        canvas.drawCircle(p, 0.85, fill_);
    }
    fill_.color = 0xB3C9C4D6u;
    // A second pass, so that no dark dot covers the highlight of a close neighbour.
    for (const QPointF& p : joints_) {
        canvas.drawCircle(p + QPointF(-0.25, -0.3), 0.32, fill_);
    }
}

void StainedGlassBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const double length = length_;
    const double sweep = sweepAt(t, length);
    fill_.shader.reset();
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = 1.2;
    for (size_t i = 0; i < panes_.size(); ++i) {
        double b = std::abs(mids_[i] - sweep);
        // Takes the shorter way round the closed perimeter. With length 300, the sweep at 295 and
        // a middle at 5, the distance is 10 and not 290, so the light crosses the start without a
        // jump.
        b = std::min(b, length - b);
        if (!(b < kSweepReach)) {
            continue;
        }
        const double c = (1 - b / kSweepReach) * (1 - b / kSweepReach);
        fill_.color =
            canvas::Color::lerp(colours_[i], 0xFFFFFFFFu, 0.4).withOpacity(std::clamp(0.75 * c, 0.0, 1.0));
        canvas.drawPath(panes_[i], fill_);
        stroke_.color = bubble::alpha(kLead, c);
        canvas.drawPath(panes_[i], stroke_);
    }
}

}  // namespace zt::cosmetics
