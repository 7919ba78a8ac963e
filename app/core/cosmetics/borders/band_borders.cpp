/*
 * Draws three animated avatar borders: a gold ring with laurel branches, a turning starry band
 * with a comet, and a pair of humming neon tubes. For each, build sizes the paints and image
 * layers from the ring's metrics, then back and front draw a frame. What stays still, or changes
 * only in strength, is painted once into an image; where an image cannot be laid, the draw returns
 * false and the same vectors go straight to the canvas. Motion depends on t alone, so frames may
 * come in any order. Paints are members recoloured during drawing, so one object must not be drawn
 * by two threads at once.
 */
#include "core/cosmetics/borders/band_borders.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

// The unit shape scaled by (across, along), turned by `angle` and moved to `at`.
QTransform placed(QPointF at, double angle, double across, double along) {
    // A point is scaled first, then turned, then moved: (x, y) goes to at + x·across·(c, s) +
    // y·along·(−s, c). At a quarter turn the shape's (1, 0) lands at at + (0, across).
    const double c = std::cos(angle), s = std::sin(angle);
    return QTransform(across * c, across * s, -along * s, along * c, at.x(), at.y());
}

// A closed polygon through the points in the order given; nothing here limits it to four corners.
Path rhombus(std::initializer_list<QPointF> points) {
    Path p;
    bool first = true;
    for (QPointF q : points) {
        first ? p.moveTo(q) : p.lineTo(q);
        first = false;
    }
    p.close();
    return p;
}

// The 24 stars of the galaxy band: angle at t = 0, place across the band (−0.5..0.5), size in ring
// widths.
struct StarTables {
    std::array<double, 24> angle{};
    std::array<double, 24> across{};
    std::array<double, 24> size{};
};

// Built on the first call and then shared by all galaxy borders. The hash takes fixed inputs, so
// the stars have the same places in every run. Sizes lie between 0.12 and 0.30 ring widths.
const StarTables& starTables() {
    static const StarTables tables = [] {
        StarTables s;
        for (int i = 0; i < 24; ++i) {
            s.angle[size_t(i)] = kTwoPi * hash01(i, 31);
            s.across[size_t(i)] = hash01(i, 32) - 0.5;
            s.size[size_t(i)] = 0.12 + 0.18 * hash01(i, 33);
        }
        return s;
    }();
    return tables;
}

}  // namespace

// ---- Gold ----

GoldBorder::GoldBorder()
    : glowPaint_(strokePaint()),
      ringPaint_(strokePaint()),
      outerRimPaint_(strokePaint()),
      innerRimPaint_(strokePaint()),
      glintPaint_(roundStroke()),
      stemPaint_(roundStroke()),
      sparklePaint_(fillPaint()),
      haloPaint_(fillPaint()),
      leafPaint_(fillPaint()),
      highlightPaint_(fillPaint()),
      gemPaint_(fillPaint()) {
    // These colours do not depend on the radius, so they are set once here; build sets the widths.
    outerRimPaint_.color = 0xB35C430E;
    innerRimPaint_.color = 0x99FFF1B8;
    stemPaint_.color = 0xFF8A6A1F;
    highlightBlit_.color = 0xFFFFFFFFu;
    // The image is laid pixel on pixel, so filtering could only blur it.
    highlightBlit_.filterQuality = canvas::FilterQuality::None;
}

// Where the highlights land on a place's device pixels: for each, the pixels it covers and by how
// much, in the image of its branch.
struct GoldBorder::HighlightPlace {
    // Pixels of zero coverage are not listed, so coverage runs from 1 to 255.
    struct Cover {
        int index;  // into the branch's image
        quint8 coverage;
    };
    struct BranchPixels {
        QPoint origin;  // the image's top-left pixel, relative to the place's base
        QImage image;   // what the last frame laid, clear where no highlight lies
        // One list for each highlight, since each has its own colour in a frame.
        std::array<std::vector<Cover>, 8> covers;
    };
    ringpx::DevicePlace at;
    // No pixel lies under two highlights of one branch and every highlight lies within the image it
    // was rasterised on: laying the coloured coverages as one image is then the canvas's fills.
    bool exact = true;
    std::array<BranchPixels, 2> branches;
};

// Defined here, after HighlightPlace, because destroying the owned places needs the complete type.
GoldBorder::~GoldBorder() = default;

// Sizes are multiples of the ring width, with floors on the thinnest lines so that they do not
// vanish on small avatars. The leaves are not made here but by buildLaurel, on the next front.
void GoldBorder::build(const RingMetrics& m) {
    const double w = m.width;
    glowPaint_.strokeWidth = 1.8 * w;
    glowPaint_.color = 0x99FFC93C;
    glowSigma_ = 1.2 * w + 1.2;
    ringPaint_.strokeWidth = w;
    // The first and last colours are the same, so the sweep closes without a seam where the circle
    // meets itself.
    ringPaint_.shader = Shader::sweep(
        QPointF(0, 0), {0xFF7A5A12, 0xFFF7E08A, 0xFFB8862B, 0xFFFFF4C7, 0xFFA67C2A, 0xFFF2CF6B, 0xFF7A5A12});
    ringPaint_.color = 0xFFFFFFFF;
    outerRimPaint_.strokeWidth = std::max(0.16 * w, 0.5);
    innerRimPaint_.strokeWidth = std::max(0.14 * w, 0.5);
    glintPaint_.strokeWidth = 0.6 * w;
    glintSoftness_ = 0.4 * w + 0.3;
    haloPaint_.maskFilter = glow(0.7 * w + 0.6);
    stemPaint_.strokeWidth = std::max(0.22 * w, 0.6);
    // Half the gem's height. Its half width is 0.8 of that, and the inner gem at 78 per cent
    // leaves a dark border of the outer one showing.
    const double k = 0.95 * w;
    gemPath_ = rhombus({{0, -k}, {0.8 * k, 0}, {0, k}, {-0.8 * k, 0}});
    gemInner_ = gemPath_.transformed(QTransform::fromScale(0.78, 0.78));
    gemFacet_ = rhombus({{0, -0.85 * k}, {0.45 * k, -0.1 * k}, {0, 0.1 * k}, {-0.45 * k, -0.1 * k}});
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowSigma_));
    for (PixelLayer& still : stills_) {
        // highlightPlace uses this same reach for its square. Change one and the other must
        // follow, or the highlights are rasterised on a different square from the leaves.
        still.reset(m.ring() + 3.5 * w + 1);
    }
    // The kept coverages belong to the leaves of the old radius.
    highlightPlaces_.clear();
}

void GoldBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    // The image is painted round the origin, and the layer puts it at the centre. The fallback
    // paints the same glow at the centre itself.
    if (!glowLayer_.draw(canvas, centre, 1, [this](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, m().ring(), glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, m().ring(), glowSigma_);
    }
}

// Repeats every 2.7 seconds. Values up to 0.02 become exactly 0, which front takes as a sign to
// skip the sparkle.
double GoldBorder::twinkle(double t) {
    const double s = bump(frac(t / 2.7));
    return s > 0.02 ? s : 0;
}

void GoldBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    // Must come first: the branch images and the highlight coverages are both made from the paths
    // it fills.
    buildLaurel();
    // The ring, its rims and the branches' stems and leaves never move; only the highlights run
    // along the leaves. Two images, each laid where its vectors were: the ring with the first
    // branch, its highlights, the second branch, its highlights.
    const std::optional<ringpx::DevicePlace> at = onPixels_ ? ringpx::placeOn(canvas, centre) : std::nullopt;
    // Null when the frame is not on device pixels or its square has an unusable size; the
    // highlights then go through the canvas.
    HighlightPlace* place = at ? highlightPlace(*at, centre) : nullptr;
    for (size_t b = 0; b < stills_.size(); ++b) {
        const auto still = [this, b](canvas::Canvas& c, QPointF at) {
            if (b == 0) {
                ringAndRims(c, at);
            }
            branch(c, at, b);
        };
        if (!stills_[b].draw(canvas, centre, 1, [&still](canvas::Canvas& c) { still(c, QPointF()); })) {
            still(canvas, centre);
        }
        if (!highlightsOnPixels(canvas, place, b, t)) {
            highlights(canvas, centre, b, t);
        }
    }

    glintPaint_.color = 0xE6FFFFFF;
    // The glint starts at the top at t = 0 and laps every 3.6 seconds, so at 0.9 seconds it is at
    // the right. Its arc covers 0.2 radians on each side of beta, and the star rides on the
    // leading end.
    const double beta = kTwoPi * t / 3.6 - M_PI / 2;
    softArc(canvas, centre, glintPaint_, ring, beta - 0.2, 0.4, glintSoftness_);
    const QPointF star = polar(centre, beta + 0.2, ring);
    haloPaint_.color = 0xCCFFE9A0;
    canvas.drawCircle(star, 0.9 * w, haloPaint_);
    sparklePaint_.color = 0xFFFFFFFF;
    // The factor swings between 0.5 and 1, so the star's size goes from 0.55 to 1.1 ring widths
    // while it spins.
    drawUnit(canvas, unitSparkle(), sparklePaint_, star, 1.5 * t, 1.1 * w * (0.75 + 0.25 * std::sin(9 * t)));

    // With y growing downwards this is the bottom of the ring, in the 20 degree space between the
    // starts of the two branches.
    const QPointF gem = polar(centre, M_PI / 2, ring + 0.2 * w);
    canvas.save();
    canvas.translate(gem.x(), gem.y());
    gemPaint_.color = 0xFF8E0E2E;
    canvas.drawPath(gemPath_, gemPaint_);
    gemPaint_.color = 0xFFE0115F;
    canvas.drawPath(gemInner_, gemPaint_);
    gemPaint_.color = 0xB3FFFFFF;
    canvas.drawPath(gemFacet_, gemPaint_);
    canvas.restore();

    // The strength sets both the opacity and the size, so the sparkle grows out of nothing and
    // shrinks back into it.
    if (const double s = twinkle(t); s > 0) {
        sparklePaint_.color = Color(0xFFFFFFFF).withOpacity(s);
        drawUnit(canvas, unitSparkle(), sparklePaint_, gem + QPointF(0.55 * w, -0.55 * w), 0, 0.9 * w * s);
    }
}

namespace {

// The sign gives the direction in which the branch runs round the ring, and the angles are in
// radians.
struct Branch {
    double sign;
    double start;
    double end;
};

constexpr double kDeg = M_PI / 180;
// The branches mirror each other about the vertical: 180 − 100 = 80 and 180 − 222 = −42. Both
// climb from the bottom and leave 96 degrees open at the top.
constexpr std::array<Branch, 2> kBranches = {{{1, 100 * kDeg, 222 * kDeg}, {-1, 80 * kDeg, -42 * kDeg}}};

// Highlight j of a branch at t: pale gold brightening to near white as its pulse runs up the branch
// (opaque).
Color highlightColour(int j, double t) {
    // Each highlight trails the one before it. The last, j = 7, is 0.6 of the 2.6 second cycle
    // behind the first, which is 1.56 seconds.
    return Color::lerp(0xFFF2D27A, 0xFFFFFBE6, bump(frac(t / 2.6 - 0.6 * j / 7)));
}

}  // namespace

void GoldBorder::buildLaurel() {
    // front calls this for each frame, but the paths depend on the radius alone and are rebuilt
    // only when it changes.
    if (laurelRadius_ == m().radius) {
        return;
    }
    laurelRadius_ = m().radius;
    ++laurelBuilds_;
    const double w = m().width;
    const double stem = m().ring() + 0.15 * w;
    for (size_t b = 0; b < kBranches.size(); ++b) {
        const Branch& br = kBranches[b];
        leaves_[b] = Path();
        for (int j = 0; j < 8; ++j) {
            // Eight steps from start to end, about 17.4 degrees apart. The leaves shrink on the
            // way from 2.2 to 1.3 ring widths.
            const double gamma = br.start + (br.end - br.start) * j / 7;
            const double size = (2.2 - 0.9 * j / 7) * w;
            Path& highlight = highlights_[b * 8 + size_t(j)];
            // addPath appends, so the path of the previous radius has to go first.
            highlight = Path();
            struct Leaf {
                double scale, distance, turn;
            };
            // Each step carries a pair: a full-size leaf outside the stem, turned outwards, and
            // one of 0.8 size inside it, turned inwards. One highlight path holds the shine of
            // both.
            for (const Leaf& leaf : {Leaf{1, stem + 0.35 * w, -0.8}, Leaf{0.8, stem - 0.2 * w, 0.7}}) {
                const QPointF at(leaf.distance * std::cos(gamma), leaf.distance * std::sin(gamma));
                // The ring's tangent in the branch's direction, tilted by the leaf's turn. The
                // last quarter turn brings the unit shape's −y axis onto that direction.
                const double angle = gamma + br.sign * M_PI / 2 + br.sign * leaf.turn + M_PI / 2;
                const double l = size * leaf.scale;
                leaves_[b].addPath(unitLeaf(), placed(at, angle, 0.8 * l, 1.2 * l));
                // The same anchor and angle as the leaf but 45 per cent of its width and 79 per
                // cent of its length, so a rim of the leaf stays visible round it.
                highlight.addPath(unitLeaf(), placed(at, angle, 0.36 * l, 0.95 * l));
            }
        }
    }
}

void GoldBorder::ringAndRims(canvas::Canvas& canvas, QPointF centre) {
    const double w = m().width;
    const double ring = m().ring();
    spunRing(canvas, centre, ringPaint_, ring, 0);
    canvas.drawCircle(centre, ring + w / 2, outerRimPaint_);
    // The band's inner edge is at 0.5 widths. At 0.42, with a stroke of 0.14, this line covers
    // 0.35 to 0.49 and so lies on the gold.
    canvas.drawCircle(centre, ring - 0.42 * w, innerRimPaint_);
}

void GoldBorder::branch(canvas::Canvas& canvas, QPointF centre, size_t b) {
    const double stem = m().ring() + 0.15 * m().width;
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    const Branch& br = kBranches[b];
    // The second branch has a negative sweep, −122 degrees, and so runs the other way round. The
    // leaves follow, to cover the stem.
    canvas.drawArc(QRectF(-stem, -stem, 2 * stem, 2 * stem), br.start, br.end - br.start, false, stemPaint_);
    leafPaint_.color = 0xFFC9962E;
    canvas.drawPath(leaves_[b], leafPaint_);
    canvas.restore();
}

// The plain way to draw them, used when highlightsOnPixels returns false. Both take their colours
// from highlightColour, so a border does not change its look when it switches.
void GoldBorder::highlights(canvas::Canvas& canvas, QPointF centre, size_t b, double t) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    for (int j = 0; j < 8; ++j) {
        highlightPaint_.color = highlightColour(j, t);
        canvas.drawPath(highlights_[b * 8 + size_t(j)], highlightPaint_);
    }
    canvas.restore();
}

// Finds or makes the coverages for a place. Each highlight is filled alone in opaque white on a
// scratch image, so a pixel's alpha is its coverage, and later frames need only multiply it by a
// colour.
GoldBorder::HighlightPlace* GoldBorder::highlightPlace(const ringpx::DevicePlace& at, QPointF centre) {
    if (HighlightPlace* kept = ringpx::keptPlace(highlightPlaces_, at, centre, PixelLayer::kPlaces)) {
        return kept;
    }
    // The stills' square and transform: the highlights' coverages are those of the same fills on
    // the canvas, moved by whole device pixels.
    const QRect rect = at.square(m().ring() + 3.5 * m().width + 1);
    if (!(rect.width() >= 1 && rect.width() <= PixelLayer::kMaxSide)) {
        return nullptr;
    }
    auto place = std::make_unique<HighlightPlace>();
    place->at = at;
    QImage scratch(rect.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(0);
    // Marks the pixels already taken by a highlight of the current branch. It is cleared between
    // branches, whose images are laid separately and may overlap.
    std::vector<quint8> under(size_t(rect.width()) * size_t(rect.height()));
    canvas::Paint white = fillPaint();
    white.color = 0xFFFFFFFFu;
    const QRect inside(QPoint(0, 0), rect.size());
    for (size_t b = 0; b < place->branches.size(); ++b) {
        HighlightPlace::BranchPixels& branch = place->branches[b];
        std::fill(under.begin(), under.end(), quint8(0));
        std::array<std::vector<QPoint>, 8> pixels;
        std::array<std::vector<quint8>, 8> coverages;
        QRect used;
        for (size_t j = 0; j < 8; ++j) {
            const Path& path = highlights_[b * 8 + j];
            // Only the pixels round the highlight are read, and cleared again for the next one.
            const QRectF bounds = path.bounds();
            const QPointF from = at.device(centre + bounds.topLeft()) - QPointF(rect.topLeft());
            const QPointF to = at.device(centre + bounds.bottomRight()) - QPointF(rect.topLeft());
            // Both corners are inclusive, and the margin leaves room for the soft edge. Bounds
            // from 10.3 to 14.2 give columns 8 to 16.
            const QRect box(QPoint(int(std::floor(from.x())) - 2, int(std::floor(from.y())) - 2),
                            QPoint(int(std::ceil(to.x())) + 1, int(std::ceil(to.y())) + 1));
            if (!inside.contains(box)) {
                // One highlight outside the square rules out the pixel path for the whole place.
                place->exact = false;
                continue;
            }
            scratch.setDevicePixelRatio(at.ratio);
            {
                canvas::RasterCanvas c(scratch);
                // The offset is known in device pixels, while the canvas multiplies its units by
                // the image's ratio, hence the division. At ratio 2, a fraction of 0.5 and a left
                // edge of −40 make 40.5 pixels, or 20.25 units.
                c.translate((at.fraction.x() - rect.left()) / at.ratio,
                            (at.fraction.y() - rect.top()) / at.ratio);
                c.scale(at.logical, at.logical);
                c.drawPath(path, white);
                // Painting has to be finished before the rows are read and cleared below.
                c.end();
            }
            scratch.setDevicePixelRatio(1.0);
            for (int y = box.top(); y <= box.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(scratch.scanLine(y));
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (const int coverage = qAlpha(row[x]); coverage > 0) {
                        pixels[j].push_back(QPoint(x, y));
                        coverages[j].push_back(quint8(coverage));
                        quint8& count = under[size_t(y) * size_t(rect.width()) + size_t(x)];
                        // Tested before the mark is set, so a second highlight on the same pixel
                        // makes the place inexact. One stored colour could not stand for two
                        // blended fills.
                        place->exact = place->exact && count == 0;
                        count = 1;
                        used |= QRect(x, y, 1, 1);
                        row[x] = 0;
                    }
                }
            }
        }
        // Leaves the image null, which highlightsOnPixels reads as nothing to draw.
        if (used.isEmpty()) {
            continue;
        }
        branch.origin = rect.topLeft() + used.topLeft();
        branch.image = QImage(used.size(), QImage::Format_ARGB32_Premultiplied);
        branch.image.fill(0);
        // Counted in pixels. A row may be padded, so the index must use this and not the image's
        // width.
        const int stride = int(branch.image.bytesPerLine() / int(sizeof(QRgb)));
        for (size_t j = 0; j < 8; ++j) {
            branch.covers[j].reserve(pixels[j].size());
            for (size_t i = 0; i < pixels[j].size(); ++i) {
                const QPoint p = pixels[j][i] - used.topLeft();
                branch.covers[j].push_back({p.y() * stride + p.x(), coverages[j][i]});
            }
        }
    }
    // Kept even when inexact, so that the following frames at this place do not rasterise it all
    // again just to reach the same answer.
    highlightPlaces_.push_back(std::move(place));
    return highlightPlaces_.back().get();
}

// True means the branch is done, even if it had nothing to show; false asks the caller to fill the
// paths instead.
bool GoldBorder::highlightsOnPixels(canvas::Canvas& canvas, HighlightPlace* place, size_t b, double t) {
    if (place == nullptr || !place->exact) {
        return false;
    }
    HighlightPlace::BranchPixels& branch = place->branches[b];
    if (branch.image.isNull()) {
        return true;
    }
    // The image is reused from frame to frame without clearing. Each listed pixel is overwritten
    // here and the others have been clear since the place was made.
    auto* pixels = reinterpret_cast<QRgb*>(branch.image.bits());
    for (size_t j = 0; j < 8; ++j) {
        // An opaque colour filled at coverage c lays colour × c over the destination times 255 − c:
        // the source-over of the premultiplied pixel colour × c.
        const QRgb colour = highlightColour(int(j), t).premultiplied();
        for (const HighlightPlace::Cover& cover : branch.covers[j]) {
            pixels[cover.index] = cover.coverage == 255 ? colour : canvas::byteMul(colour, cover.coverage);
        }
    }
    ringpx::drawOnPixels(canvas, place->at, branch.image, branch.origin, branch.image.rect(), highlightBlit_);
    ++highlightsLaid_;
    return true;
}

// ---- Galaxy ----

GalaxyBorder::GalaxyBorder()
    : nebulaPaint_(fillPaint()),
      bandPaint_(strokePaint()),
      edgePaint_(strokePaint()),
      starPaint_(fillPaint()),
      cometPaint_(roundStroke()),
      headPaint_(fillPaint()),
      haloPaint_(fillPaint()) {
    edgePaint_.color = 0x59D9C8FF;
}

void GalaxyBorder::build(const RingMetrics& m) {
    const double w = m.width;
    bandWidth_ = 1.45 * w;
    // This puts the band's inner edge exactly at the radius plus the gap, whatever the band's
    // width.
    bandR_ = m.radius + m.gap + bandWidth_ / 2;
    nebulaPaint_.maskFilter = glow(1.8 * w + 2);
    bandPaint_.strokeWidth = bandWidth_;
    // The sweep begins and ends on one colour, so no seam shows as the band turns.
    bandPaint_.shader =
        Shader::sweep(QPointF(0, 0), {0xFF170A33, 0xFF4B1F7A, 0xFFC03CD8, 0xFF2B1B6B, 0xFF2E6BFF, 0xFF1FD1F9,
                                      0xFF1A0E40, 0xFF7B2FBF, 0xFF170A33});
    bandPaint_.color = 0xFFFFFFFF;
    band_.reset(bandPaint_, bandR_);
    edgePaint_.strokeWidth = std::max(0.1 * w, 0.5);
    edges_.reset(bandR_ + bandWidth_ / 2 + edgePaint_.strokeWidth + 1);
    for (PixelLayer& nebula : nebulae_) {
        // Room for the cloud's radius, three times its blur and a small margin. At a ring width of
        // 4 that is 8.4 + 27.6 + 2 = 38 units.
        nebula.reset(2.1 * w + 3 * (1.8 * w + 2) + 2);
    }
    haloPaint_.maskFilter = glow(0.7 * w + 0.8);
}

void GalaxyBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    static constexpr std::array<std::uint32_t, 3> kColours = {0x80C03CD8, 0x732E6BFF, 0x6630E0FF};
    const double radius = 2.1 * m().width;
    for (int i = 0; i < 3; ++i) {
        nebulaPaint_.color = kColours[size_t(i)];
        // The clouds stand a third of a turn apart and go round together every 22 seconds.
        const QPointF at = polar(centre, kTwoPi * i / 3 + kTwoPi * t / 22, bandR_);
        // A cloud this soft changes by a 255th or so when moved by a quarter of a device pixel: each is
        // laid from one image per quarter of a pixel it lands in, made once.
        const std::optional<ringpx::DevicePlace> place = ringpx::placeOn(canvas, at);
        // The place is tested before it is used, since it is empty on a canvas without device
        // pixels. Each cloud needs its own layer because its colour is painted into the image.
        if (!onPixels_ || !place ||
            !nebulae_[size_t(i)].draw(canvas, place->snapped(2), 1, [&](canvas::Canvas& c) {
                c.drawCircle(QPointF(0, 0), radius, nebulaPaint_);
            })) {
            canvas.drawCircle(at, radius, nebulaPaint_);
        }
    }
}

void GalaxyBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    // One turn in 12 seconds, shared by the band and the stars so that the stars stay fixed to the
    // nebula.
    const double turn = kTwoPi * t / 12;
    if (!onPixels_ || !band_.draw(canvas, centre, turn)) {
        spunRing(canvas, centre, bandPaint_, bandR_, turn);
    }
    // The band's edges over the turning nebula never move: one image of both.
    const auto edges = [this](canvas::Canvas& c, QPointF at) {
        c.drawCircle(at, bandR_ + bandWidth_ / 2, edgePaint_);
        c.drawCircle(at, bandR_ - bandWidth_ / 2, edgePaint_);
    };
    if (!edges_.draw(canvas, centre, 1, [&edges](canvas::Canvas& c) { edges(c, QPointF()); })) {
        edges(canvas, centre);
    }

    const StarTables& stars = starTables();
    for (int i = 0; i < 24; ++i) {
        // Brightness moves between 0.3 and 1 every 1.7 seconds, each star from its own starting
        // point, so they do not blink together.
        const double h = 0.3 + 0.7 * bump(frac(hash01(i, 34) + t / 1.7));
        // The spread is at most 0.35 band widths to either side, which keeps the star centres away
        // from the edges at 0.5.
        const QPointF p =
            polar(centre, stars.angle[size_t(i)] + turn, bandR_ + 0.7 * bandWidth_ * stars.across[size_t(i)]);
        starPaint_.color = Color(0xFFFFFFFF).withOpacity(h);
        // Stars 0, 8 and 16 are four-sided in neither size nor colour but differ in shape: they
        // use the sparkle, and the rest are dots of 0.72 to 1 times their table size.
        if (i % 8 == 0) {
            drawUnit(canvas, unitSparkle(), starPaint_, p, 0, 0.55 * w * h);
        } else {
            canvas.drawCircle(p, stars.size[size_t(i)] * w * (0.6 + 0.4 * h), starPaint_);
        }
    }

    const double beta = kTwoPi * t / 3.4 - M_PI / 2;
    const QRectF oval(centre.x() - bandR_, centre.y() - bandR_, 2 * bandR_, 2 * bandR_);
    // The tail is ten arcs, each starting 0.085 radians further back and 0.09 long, so neighbours
    // overlap by 0.005 and leave no gap. The last starts 0.85 radians behind the head, at a tenth
    // of the first one's width and opacity.
    for (int k = 0; k < 10; ++k) {
        const double fade = 1 - k / 10.0;
        cometPaint_.strokeWidth = 0.42 * w * fade;
        cometPaint_.color = Color(0xFFD2F0FF).withOpacity(0.55 * fade);
        canvas.drawArc(oval, beta - 0.085 * (k + 1), 0.09, false, cometPaint_);
    }
    const QPointF head = polar(centre, beta, bandR_);
    haloPaint_.color = 0xCC9FE8FF;
    canvas.drawCircle(head, 0.75 * w, haloPaint_);
    headPaint_.color = 0xFFFFFFFF;
    canvas.drawCircle(head, 0.32 * w, headPaint_);
}

// ---- Neon ----

namespace {

// All opaque: the images are painted at full strength and the hum's opacity is applied when they
// are laid.
constexpr Color kOuterGlow = 0xFFFF2BD6;
constexpr Color kInnerGlow = 0xFF21F3FF;
constexpr Color kOuterCore = 0xFFFFEBFC;
constexpr Color kInnerCore = 0xFFE6FFFF;

}  // namespace

NeonBorder::NeonBorder()
    : outerGlowPaint_(strokePaint()),
      innerGlowPaint_(strokePaint()),
      tubePaint_(strokePaint()),
      corePaint_(strokePaint()),
      runnerPaint_(roundStroke()) {}

// A hum between 0.44 and 1 at 0.55 cycles a second. From 3.55 to 3.95 seconds of each 4.7 second
// cycle, time is cut into steps of 1/26 second, and a step whose hash is at most 0.45 drops to
// 0.22. The hash depends on the step alone, so a given t flickers the same way each time.
double NeonBorder::lit(double t, double phase) {
    const double base = 0.72 + 0.28 * std::sin(kTwoPi * 0.55 * t + phase);
    const double inCycle = t - 4.7 * std::floor(t / 4.7);
    if (inCycle > 3.55 && inCycle < 3.95 && hash01(std::int64_t(std::floor(26 * t)), 3) <= 0.45) {
        return 0.22;
    }
    return base;
}

void NeonBorder::build(const RingMetrics& m) {
    const double w = m.width;
    // The two tubes lie 0.74 ring widths apart, on either side of the ring's middle.
    outerR_ = m.ring() + 0.34 * w;
    innerR_ = m.ring() - 0.4 * w;
    outerGlowPaint_.strokeWidth = 2.1 * w;
    outerSigma_ = 1.4 * w + 1.5;
    innerGlowPaint_.strokeWidth = 1.7 * w;
    innerSigma_ = 1.1 * w + 1.2;
    runnerPaint_.strokeWidth = 0.55 * w;
    runnerSoftness_ = 0.3 * w + 0.4;
    outerGlow_.reset(SoftRing::reachOf(outerR_, outerGlowPaint_.strokeWidth, outerSigma_));
    innerGlow_.reset(SoftRing::reachOf(innerR_, innerGlowPaint_.strokeWidth, innerSigma_));
    outerCore_.reset(outerR_ + std::max(0.2 * w, 0.5) + 1);
    innerCore_.reset(innerR_ + std::max(0.2 * w, 0.5) + 1);
}

void NeonBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double a = lit(t, 0);
    // Half a cycle of phase sets the two hums apart, and the 0.8 second shift moves the inner
    // tube's flicker window to 2.75 to 3.15 seconds, before the outer one's.
    const double b = lit(t + 0.8, M_PI);
    // Each glow only hums: one image of it at full strength, laid at the hum's alpha.
    const Color outer = kOuterGlow.withOpacity(0.85 * a);
    // The strength is read back from the colour, so the image and the fallback work from the same
    // opacity.
    if (!outerGlow_.draw(canvas, centre, outer.opacity(), [this](canvas::Canvas& c) {
            outerGlowPaint_.color = kOuterGlow;
            SoftRing::glowOf(c, QPointF(), outerGlowPaint_, outerR_, outerSigma_);
        })) {
        outerGlowPaint_.color = outer;
        SoftRing::glowOf(canvas, centre, outerGlowPaint_, outerR_, outerSigma_);
    }
    const Color inner = kInnerGlow.withOpacity(0.75 * b);
    if (!innerGlow_.draw(canvas, centre, inner.opacity(), [this](canvas::Canvas& c) {
            innerGlowPaint_.color = kInnerGlow;
            SoftRing::glowOf(c, QPointF(), innerGlowPaint_, innerR_, innerSigma_);
        })) {
        innerGlowPaint_.color = inner;
        SoftRing::glowOf(canvas, centre, innerGlowPaint_, innerR_, innerSigma_);
    }
}

void NeonBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    // The same arguments as in back, so each tube and its glow brighten and flicker together.
    const double l1 = lit(t, 0);
    const double l2 = lit(t + 0.8, M_PI);
    // One paint serves both tubes, so its width and colour are set again before each circle.
    tubePaint_.strokeWidth = 0.64 * w;
    tubePaint_.color = Color::lerp(0xFF6B1060, 0xFFFF2BD6, l1);
    canvas.drawCircle(centre, outerR_, tubePaint_);
    tubePaint_.strokeWidth = 0.52 * w;
    tubePaint_.color = Color::lerp(0xFF0C5560, 0xFF21F3FF, l2);
    canvas.drawCircle(centre, innerR_, tubePaint_);

    // Set before the layers are drawn, because the painting functions below change only the
    // colour.
    corePaint_.strokeWidth = std::max(0.2 * w, 0.5);
    // A core of a device pixel or less is a hairline, which Qt lays segment by segment, blending
    // twice where they meet: the pixels of its colour at one alpha are not those of another at a
    // lower one, so only wider cores come from an image.
    const bool wide = corePaint_.strokeWidth * canvas.getTransform().m11() * canvas.deviceScale() > 1.01;
    const Color outer = kOuterCore.withOpacity(0.85 * l1);
    if (!wide || !outerCore_.draw(canvas, centre, outer.opacity(), [this](canvas::Canvas& c) {
            corePaint_.color = kOuterCore;
            c.drawCircle(QPointF(), outerR_, corePaint_);
        })) {
        corePaint_.color = outer;
        canvas.drawCircle(centre, outerR_, corePaint_);
    }
    const Color inner = kInnerCore.withOpacity(0.8 * l2);
    if (!wide || !innerCore_.draw(canvas, centre, inner.opacity(), [this](canvas::Canvas& c) {
            corePaint_.color = kInnerCore;
            c.drawCircle(QPointF(), innerR_, corePaint_);
        })) {
        corePaint_.color = inner;
        canvas.drawCircle(centre, innerR_, corePaint_);
    }

    // A lap takes 2.2 seconds. The long white runner and the short pink one start half a turn
    // apart, and both follow the outer tube's strength because they run on it.
    const double gamma = kTwoPi * t / 2.2;
    runnerPaint_.color = Color(0xFFFFFFFF).withOpacity(0.9 * l1);
    softArc(canvas, centre, runnerPaint_, outerR_, gamma, 0.55, runnerSoftness_);
    runnerPaint_.color = Color(0xFFFFB4F5).withOpacity(0.55 * l1);
    softArc(canvas, centre, runnerPaint_, outerR_, gamma + M_PI, 0.3, runnerSoftness_);
}

}  // namespace zt::cosmetics
