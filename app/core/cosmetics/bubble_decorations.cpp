/*
 * Computes the outline geometry of a rounded bubble, offers drawing helpers built on it, and turns
 * a cosmetic id into a new painter. BubbleShape caps the corner radius once at construction;
 * Perimeter, the glow rings and both cache keys read that capped value, so they agree on where
 * corners begin. The cache keys compare a shape with the one last stored and tell a painter when
 * to rebuild. An id is looked up in a table of factories built on first use, and whatever the
 * table cannot make is passed on to the picture items.
 */
#include "core/cosmetics/bubble_decorations.h"

#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/holo_foil_bubble.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/rosewater_bubble.h"
#include "core/theme/contrast.h"

namespace zt::cosmetics {

// ---- BubbleShape ----

BubbleShape::BubbleShape(QSizeF size, QColor colour, double radius)
    : size_(size),
      radius_(std::max(0.0, std::min(radius, std::min(size.width(), size.height()) / 2))),
      colour_(std::move(colour)) {
    if (!(radius_ >= 0)) {
        radius_ = 0;  // a NaN radius or size draws sharp corners
    }
}

bool BubbleShape::dark() const {
    return relativeLuminance(colour_) < 0.3;
}

canvas::RRect BubbleShape::rrect() const {
    return canvas::RRect::fromRectAndRadius(rect(), radius_);
}

canvas::RRect BubbleShape::inset(double d) const {
    const double r = std::max(0.0, radius_ - d);
    return canvas::RRect::fromRectAndRadius(rect().adjusted(d, d, -d, -d), r);
}

// How far the outline is set back from the box edge at position v along a side of the given
// length. Within r of either end, d is the distance from the arc's centre line and the setback is
// r − √(r² − d²). With r = 12 and length 304, both v = 2.4 and v = 301.6 give d = 9.6, so 12 −
// √(144 − 92.16) = 4.8.
double BubbleShape::inset(double v, double length) const {
    v = std::clamp(v, 0.0, std::max(0.0, length));
    const double r = radius_;
    double d = 0;
    if (v < r) {
        d = r - v;
    } else if (v > length - r) {
        d = v - (length - r);
    }
    // Covers the straight part, a zero radius and a NaN position alike, since none of them makes d
    // greater than 0.
    if (!(d > 0)) {
        return 0;
    }
    // Rounding in length − r can push d a hair above r, and the square root of a negative number
    // would be NaN.
    d = std::min(d, r);
    return r - std::sqrt(r * r - d * d);
}

double BubbleShape::topAt(double x) const {
    return inset(x, w());
}

double BubbleShape::bottomAt(double x) const {
    return h() - inset(x, w());
}

double BubbleShape::leftAt(double y) const {
    return inset(y, h());
}

double BubbleShape::rightAt(double y) const {
    return w() - inset(y, h());
}

QPointF BubbleShape::cornerMid(bool bottom, bool right) const {
    // The factor is 1 − 1/√2: the arc's centre lies r from both edges and its 45° point is r/√2
    // back toward the corner. For r = 12 that is about 3.51 from each edge.
    const double a = radius_ * 0.2928932188134524;
    return {right ? w() - a : a, bottom ? h() - a : a};
}

double BubbleShape::outside(QPointF p) const {
    const double x = p.x(), y = p.y(), r = radius_;
    const bool cornerX = x < r || x > w() - r;
    const bool cornerY = y < r || y > h() - r;
    if (cornerX && cornerY) {
        // The clamp picks the centre of the nearest corner arc. It needs r ≤ w − r and r ≤ h − r,
        // which the radius cap of half the shorter side provides. With r = 12 the box corner (0,
        // 0) measures from (12, 12), giving 16.97 − 12 = 4.97 outside.
        const QPointF centre(std::clamp(x, r, w() - r), std::clamp(y, r, h() - r));
        return std::hypot(x - centre.x(), y - centre.y()) - r;
    }
    // Away from the corners the nearest edge decides. A point 3 left of the box has x = −3 as the
    // minimum and so returns 3; a point 3 inside returns −3.
    return -std::min({x, w() - x, y, h() - y});
}

// ---- Perimeter ----

Perimeter::Perimeter(const BubbleShape& shape) : w(shape.w()), h(shape.h()), r(shape.radius()) {
    // The start point and direction must match the landmark formulas, which add up edges and
    // quarter arcs from (r, 0). For a 304 × 85 bubble with r = 12 the top is 280, a quarter about
    // 18.85 and a side 61, so the right side begins near 298.85 and the whole walk is about 757.4
    // long.
    canvas::Path path;
    path.moveTo(r, 0);
    path.lineTo(w - r, 0);
    if (r > 0) {
        // Angle −π/2 is the top of the corner circle and a positive sweep runs clockwise, so this
        // arc starts where the top edge ended. The other three follow the same pattern, each a
        // quarter turn further on.
        path.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), -M_PI / 2, M_PI / 2);
    }
    path.lineTo(w, h - r);
    if (r > 0) {
        path.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, M_PI / 2);
    }
    path.lineTo(r, h);
    if (r > 0) {
        path.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), M_PI / 2, M_PI / 2);
    }
    path.lineTo(0, r);
    if (r > 0) {
        path.arcTo(QRectF(0, 0, 2 * r, 2 * r), M_PI, M_PI / 2);
    }
    const canvas::PathMeasure measure(path);
    if (!measure.contours().empty()) {
        metric_ = measure.contours().front();
        length_ = metric_->length();
    }
}

double Perimeter::wrap(double s) const {
    if (!(length_ > 0)) {
        return 0;
    }
    // Using floor rather than a truncating remainder brings negative positions round from the end:
    // −10 on a length of 757.4 becomes 747.4.
    const double wrapped = s - std::floor(s / length_) * length_;
    // Rounding can land exactly on the length for a tiny negative s.
    return wrapped >= length_ ? 0 : wrapped;
}

std::optional<canvas::Tangent> Perimeter::tangentAt(double s) const {
    if (!metric_) {
        return std::nullopt;
    }
    return metric_->tangentForOffset(wrap(s));
}

QPointF Perimeter::at(double s) const {
    const auto t = tangentAt(s);
    return t ? t->position : QPointF(0, 0);
}

QPointF Perimeter::tangent(double s) const {
    const auto t = tangentAt(s);
    return t ? t->vector : QPointF(1, 0);
}

QPointF Perimeter::normal(double s) const {
    const QPointF t = tangent(s);
    // With y pointing down, travel to the right along the top edge, (1, 0), gives (0, −1), which
    // is up and out of the bubble. The clockwise walk keeps this outward on the other sides too.
    return {t.y(), -t.x()};
}

QPointF Perimeter::off(double s, double d) const {
    // One lookup serves both the position and the normal, where calling at and normal would
    // measure the path twice. Without a path the result is (0, −d).
    const auto t = tangentAt(s);
    const QPointF p = t ? t->position : QPointF(0, 0);
    const QPointF v = t ? t->vector : QPointF(1, 0);
    return p + QPointF(v.y(), -v.x()) * d;
}

double Perimeter::top() const {
    const double v = w - 2 * r;
    // std::max(0.0, NaN) would return 0, so NaN is handed through explicitly; the maximum itself
    // only removes a negative rounding remainder.
    return std::isnan(v) ? v : std::max(0.0, v);
}

double Perimeter::side() const {
    const double v = h - 2 * r;
    return std::isnan(v) ? v : std::max(0.0, v);
}

double Perimeter::quarter() const {
    return r * M_PI / 2;
}

// ---- Helpers ----

canvas::Path ribbon(std::span<const QPointF> points, const std::function<double(double)>& widthAt) {
    canvas::Path path;
    const size_t n = points.size();
    if (n < 2) {
        return path;
    }
    std::vector<QPointF> inner(n), outer(n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // band at bends; the two end points use their single neighbour.
        const QPointF d = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const double len = std::hypot(d.x(), d.y());
        // Coinciding neighbours have no direction, so a fixed one stands in and avoids a division
        // by almost zero.
        const QPointF t = len >= 0.000001 ? d / len : QPointF(1, 0);
        const double hw = widthAt(double(i) / double(n - 1));
        inner[i] = points[i] + QPointF(-t.y(), t.x()) * hw;
        outer[i] = points[i] + QPointF(t.y(), -t.x()) * hw;
    }
    path.moveTo(inner[0]);
    for (size_t i = 1; i < n; ++i) {
        path.lineTo(inner[i]);
    }
    // The second side is walked backwards so that the band closes without crossing itself. The
    // index is unsigned, so the test comes before the decrement and index 0 is still visited.
    for (size_t i = n; i-- > 0;) {
        path.lineTo(outer[i]);
    }
    path.close();
    return path;
}

canvas::Path flattenedPath(const canvas::Path& path, double tolerance) {
    // Qt flattens within half a unit of the mapped points, so mapping them up by k flattens the
    // curves within 0.5 / k of the originals.
    const double k = 0.5 / std::max(tolerance, 1e-6);
    // A tolerance of 0.05 gives k = 10: half a unit at ten times the size is 0.05 once scaled
    // back. The lower limit on the tolerance keeps k finite for zero or negative values.
    const QTransform down = QTransform::fromScale(1 / k, 1 / k);
    QPainterPath flat;
    // A new QPainterPath fills odd-even, which would punch holes where a winding path overlaps
    // itself, as stroke outlines often do.
    flat.setFillRule(path.qpath().fillRule());
    for (const QPolygonF& polygon : path.qpath().toSubpathPolygons(QTransform::fromScale(k, k))) {
        flat.addPolygon(down.map(polygon));
        flat.closeSubpath();
    }
    return canvas::Path(flat);
}

canvas::Path flatStrokeOutline(const canvas::Path& path, const canvas::Paint& stroke, double tolerance) {
    return flattenedPath(strokeOutlineOf(path, stroke), tolerance);
}

bool strokesAsHairline(double deviceWidth) {
    // The small margin lets a width meant to be exactly one pixel still count as a hairline after
    // scaling has rounded it slightly up.
    return deviceWidth <= 1.0 + 1e-6;
}

void innerGlow(canvas::Canvas& canvas, const BubbleShape& shape, canvas::Paint& paint, canvas::Color colour,
               double strength) {
    paint.style = canvas::PaintStyle::Stroke;
    // The paint may arrive with settings from earlier drawing, and a leftover shader would replace
    // the ring colours set below.
    paint.shader.reset();
    paint.blendMode = canvas::BlendMode::SrcOver;
    paint.strokeWidth = 1.5;
    // Each pair is an inset and a share of the strength. The insets lie 1.3 to 1.4 apart and the
    // stroke is 1.5 wide, so neighbouring rings overlap slightly and the glow fades inward without
    // gaps.
    static constexpr std::array<std::pair<double, double>, 4> kRings = {
        {{0.8, 1.0}, {2.1, 0.55}, {3.4, 0.28}, {4.8, 0.12}}};
    for (const auto& [insetBy, k] : kRings) {
        paint.color = bubble::alpha(colour, strength * k);
        canvas.drawRRect(shape.inset(insetBy), paint);
    }
}

namespace bubble {

canvas::Color alpha(canvas::Color colour, double k) {
    const double a = colour.opacity() * k;
    // std::clamp passes NaN through, so it is turned into full transparency first.
    return colour.withOpacity(std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 1.0));
}

double smoothstep(double x) {
    const double v = std::isnan(x) ? x : std::clamp(x, 0.0, 1.0);
    return v * v * (3 - 2 * v);
}

std::array<std::shared_ptr<const canvas::Shader>, 4> shades(const std::array<canvas::Color, 3>& colours) {
    static constexpr std::array<double, 4> kAmounts = {0, 0.14, 0.28, 0.42};
    std::array<std::shared_ptr<const canvas::Shader>, 4> result;
    for (size_t k = 0; k < kAmounts.size(); ++k) {
        std::vector<canvas::Color> shaded;
        for (canvas::Color c : colours) {
            shaded.push_back(canvas::Color::lerp(c, 0xFFB0506Fu, kAmounts[k]));
        }
        // The gradient runs toward negative y because y points down, which puts the petal's tip
        // above its base at the origin.
        result[k] = canvas::Shader::linear(QPointF(0, 0), QPointF(0, -1), std::move(shaded), {0, 0.45, 1});
    }
    return result;
}

canvas::Color colourOf(const QColor& colour) {
    return canvas::Color(quint32(colour.rgba()));
}

}  // namespace bubble

// ---- Caches ----

bool SizedCache::stale(const BubbleShape& shape) {
    // Width and height are compared one by one because QSizeF's own equality is approximate and
    // could miss a tiny resize. A NaN size equals nothing, so it is stale on every call.
    if (builtSize_ && builtSize_->width() == shape.w() && builtSize_->height() == shape.h() &&
        builtRadius_ == shape.radius()) {
        return false;
    }
    // The new key is stored before anything has been rebuilt, so the caller must rebuild at once:
    // asking again with the same shape answers false.
    builtSize_ = shape.size();
    builtRadius_ = shape.radius();
    return true;
}

bool Sized::stale(const BubbleShape& shape) {
    // The colour takes part here, so a recoloured bubble of unchanged size is stale as well.
    if (builtSize_ && builtSize_->width() == shape.w() && builtSize_->height() == shape.h() &&
        builtRadius_ == shape.radius() && builtColour_ && *builtColour_ == shape.colour()) {
        return false;
    }
    builtSize_ = shape.size();
    builtRadius_ = shape.radius();
    builtColour_ = shape.colour();
    return true;
}

// ---- BubbleArt and the registry ----

BubbleArt::~BubbleArt() = default;

void BubbleArt::paintBack(canvas::Canvas&, const BubbleShape&, double) {
    // An override that does not call this version leaves the flag false. One that did call it
    // would be reported as an empty pass even if it also drew something.
    emptyBack_ = true;
}
void BubbleArt::paintBackStill(canvas::Canvas&, const BubbleShape&) {}
void BubbleArt::paintFrontStill(canvas::Canvas&, const BubbleShape&) {}
void BubbleArt::paintFront(canvas::Canvas&, const BubbleShape&, double) {
    emptyFront_ = true;
}

void BubbleArt::paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels) {
    (void)pixels;
    // The image can be ignored here because the canvas already draws into it.
    paintFront(canvas, shape, t);
}

namespace {

// A painter joins by naming its factory on its line.
template <typename T>
[[maybe_unused]] std::shared_ptr<BubbleArt> made() {
    return std::make_shared<T>();
}

// The table holds factories rather than painters, since a painter caches the geometry of one
// bubble and cannot be shared between bubbles of different shapes.
std::vector<BubbleEntry> makeEntries() {
    auto entry = [](const char* id, BubbleEntry::Make make) {
        return BubbleEntry{QString::fromLatin1(id), std::move(make)};
    };
    return {
        entry("bubble.vines", made<VinesBubble>),
        entry("bubble.aqua", made<AquaBubble>),
        entry("bubble.lace", made<LaceBubble>),
        entry("bubble.frost", made<FrostBubble>),
        entry("bubble.gilded", made<GildedBubble>),
        entry("bubble.neon", made<NeonBubble>),
        entry("bubble.sakura", made<SakuraBubble>),
        entry("bubble.starlit", made<StarlitBubble>),
        entry("bubble.ember", made<EmberBubble>),
        entry("bubble.runes", made<RunesBubble>),
        entry("bubble.pixel", made<PixelBubble>),
        entry("bubble.circuit", made<CircuitBubble>),
        entry("bubble.letter", made<LoveLetterBubble>),
        entry("bubble.stainedglass", made<StainedGlassBubble>),
        entry("bubble.spiderweb", made<SpiderwebBubble>),
        entry("bubble.whiskers", made<WhiskersBubble>),
        entry("bubble.silverlining", made<SilverLiningBubble>),
        entry("bubble.snowcap", made<SnowcapBubble>),
        entry("bubble.rivets", made<RivetsBubble>),
        entry("bubble.comic", made<ComicBubble>),
        entry("bubble.slime", made<SlimeBubble>),
        entry("bubble.rosewater", made<RosewaterBubble>),
        entry("bubble.holofoil", made<HoloFoilBubble>),
        entry("bubble.moonfiligree", made<MoonFiligreeBubble>),
    };
}

}  // namespace

const std::vector<BubbleEntry>& bubbleEntries() {
    // Built on the first call, with the initialisation guarded by the language against several
    // threads arriving together; later calls return the same vector.
    static const std::vector<BubbleEntry> entries = makeEntries();
    return entries;
}

std::shared_ptr<BubbleArt> bubbleArtFor(const std::optional<QString>& id) {
    if (id) {
        for (const BubbleEntry& entry : bubbleEntries()) {
            if (entry.id == *id) {
                // An entry without a factory ends the search and falls through to the picture
                // items, just as an unknown id does, instead of calling an empty std::function,
                // which would throw.
                if (entry.make) {
                    return entry.make();
                }
                break;
            }
        }
    }
    return ArtItems::bubble(id);
}

}  // namespace zt::cosmetics
