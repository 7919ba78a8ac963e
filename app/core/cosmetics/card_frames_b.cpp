/*
 * Paints one pass of a card frame and turns still drawings into pixels that later frames can lay
 * down cheaply. The painter keeps a card shape per size and hands it to the art, which may keep
 * its drawing in one of the stores here: border strips, one whole image, or tiles matched to the
 * exact device pixels. The strips and the whole image are made from a recorded picture and can be
 * drawn under other transforms; the placed tiles are tied to one scale and subpixel position and
 * refuse other canvases. The remaining helpers tell a frame when its layout is out of date, walk
 * the card's outline by arc length and test points against the keep-clear ovals.
 */
#include "core/cosmetics/card_frames_b.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

// ---- CardFramePainter ----

void CardFramePainter::paint(canvas::Canvas& canvas, QSizeF size) {
    // The clock is read only while animating and when there is one; otherwise the art's still time
    // is used. The 0 for missing art is never drawn, as paintAt returns first.
    paintAt(canvas, size, animating && clock != nullptr ? clock->value() : (art ? art->stillTime() : 0));
}

void CardFramePainter::paintAt(canvas::Canvas& canvas, QSizeF size, double t) {
    // A pass of 360 × 500 holds a card of 340 × 480. Written as !(x > 0), the test below turns
    // away NaN sizes as well as zero and negative ones.
    const QSizeF inner(size.width() - 20, size.height() - 20);
    if (!art || !(inner.width() > 0) || !(inner.height() > 0)) {
        return;
    }
    // Only the size is compared. Radius, surface and keepClear are read when the shape is made, so
    // they must be set before the first paint at a size.
    if (!shape_ || shape_->w() != inner.width() || shape_->h() != inner.height()) {
        shape_.emplace(inner, radius, surface, keepClear);
    }
    canvas.save();
    canvas.translate(10, 10);
    const bool layer = art->usesLayerOn(*shape_);
    if (layer) {
        // In card coordinates the pass runs from -10 to the card's size plus 10, so the layer
        // takes in ornaments that reach over the edge. It is closed before the outer restore,
        // keeping the saves nested.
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
    // Stands in for a null keep-clear pointer, so a painter with no list and one with an empty
    // list count as equal.
    static const std::vector<QRectF> none;
    return old.art != art || old.front != front || old.animating != animating || old.surface != surface ||
           old.radius != radius ||
           !sameRects(old.keepClear ? *old.keepClear : none, keepClear ? *keepClear : none) ||
           old.clock != clock;
}

// ---- BandBaker ----

namespace {

// The tiles of the pixels `image` covers: blocks of rows, each cut into runs of covered columns that
// lie closer than a gap worth a separate draw, each trimmed to the rows it covers.
void tilesOf(const QImage& image, std::vector<QRect>& out) {
    // With columns 0 to 9 and 40 to 49 covered, the 30 clear columns between are under kGap and
    // one run 0 to 49 results. If the second group starts at 60, the scan gives up after 48 clear
    // columns and closes the run at 9.
    constexpr int kRows = 32;
    constexpr int kGap = 48;
    const int w = image.width(), h = image.height();
    std::vector<char> used(static_cast<size_t>(w));
    for (int top = 0; top < h; top += kRows) {
        const int rows = std::min(kRows, h - top);
        std::fill(used.begin(), used.end(), 0);
        for (int y = top; y < top + rows; ++y) {
            // Rows are read as 32-bit pixels, so the image must be in such a format. A pixel
            // counts as clear only when its whole value is 0.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                used[size_t(x)] |= char(line[x] != 0);
            }
        }
        int x = 0;
        while (x < w) {
            while (x < w && !used[size_t(x)]) {
                ++x;
            }
            if (x >= w) {
                break;
            }
            const int left = x;
            int right = x;
            int gap = 0;
            for (; x < w && gap < kGap; ++x) {
                if (used[size_t(x)]) {
                    right = x;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            // Both start past the opposite end of the block. The run holds at least one covered
            // pixel, so the loop below always sets them.
            int first = top + rows, last = top - 1;
            for (int y = top; y < top + rows; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                if (std::any_of(line + left, line + right + 1, [](QRgb p) { return p != 0; })) {
                    first = std::min(first, y);
                    last = y;
                }
            }
            out.push_back(QRect(QPoint(left, first), QPoint(right, last)));
            // The scan has moved on through the clear columns of the gap; it resumes just after
            // the run, and the skip loop passes over them.
            x = right + 1;
        }
    }
}

// The tile of `strip` (card coordinates) of the drawing `whole` at `ratio`; none for a strip under a
// device pixel or an image that could not be made.
std::optional<BandBaker::Tile> stripTile(const canvas::Picture& whole, const QRectF& strip, double ratio) {
    const int pw = int(std::round(strip.width() * ratio)), ph = int(std::round(strip.height() * ratio));
    if (pw < 1 || ph < 1) {
        return std::nullopt;
    }
    // The shift acts on card points before the scale, so the strip's top-left corner lands on
    // pixel (0, 0), and the image size cuts away all that lies outside the strip.
    const canvas::Picture piece = frames_b::record([&](canvas::Canvas& c) {
        c.scale(ratio, ratio);
        c.translate(-strip.left(), -strip.top());
        c.drawPicture(whole);
    });
    QImage image = piece.toImage(pw, ph);
    if (image.isNull()) {
        return std::nullopt;
    }
    std::vector<QRect> covered;
    tilesOf(image, covered);
    // A strip mostly covered is drawn whole: its runs' draws would cost more than they skip.
    qint64 area = 0;
    for (const QRect& run : covered) {
        area += qint64(run.width()) * run.height();
    }
    // Runs are kept when they cover less than a quarter of the strip: in 100000 pixels, 20000
    // covered qualify and 25000 do not. A fully clear strip qualifies too, with no runs, and then
    // costs no draw when laid one to one.
    const bool byRuns = 4 * area < qint64(image.width()) * image.height();
    if (!byRuns) {
        covered.clear();
    }
    return BandBaker::Tile{strip, std::move(image), std::move(covered), byRuns};
}

}  // namespace

BandBaker::BandBaker(Whole whole) : whole_(whole) {
    paint_.antiAlias = false;
    paint_.filterQuality = canvas::FilterQuality::Medium;
}

// Records the drawing once, cuts the card into strips and rasterises each from that recording. The
// old tiles go first, so the baker never holds a mix of two bakes.
void BandBaker::bake(const CardShape& shape, const CardDraw& draw, double bandTop, double bandSide,
                     std::optional<double> ratio) {
    dispose();
    const double r = ratio.value_or(frames_b::bakeRatio());
    const double w = shape.w(), h = shape.h();
    const canvas::Picture whole = frames_b::record(draw);
    // Moves an edge to the nearest device pixel line: at ratio 2, 33.3 becomes 67 / 2 = 33.5.
    // Neighbouring strips pass the same value for a shared edge, so they meet without a gap or an
    // overlap.
    auto snap = [r](double v) { return std::round(v * r) / r; };
    auto rect = [&](double l, double t, double rr, double b) {
        return QRectF(QPointF(snap(l), snap(t)), QPointF(snap(rr), snap(b)));
    };
    std::vector<QRectF> rects;
    // The bands count as meeting when at most 2 px would be left between them: on a card 480 high,
    // from a bandTop of 239.
    const bool topsMeet = 2 * bandTop >= h - 2;
    if (whole_ == Whole::topAndBottomMeet && topsMeet) {
        rects.push_back(QRectF(QPointF(-10, -10), QPointF(w + 10, h + 10)));
    } else if (whole_ == Whole::anyBandsMeet && (topsMeet || 2 * bandSide >= w - 2)) {
        rects.push_back(rect(-10, -10, w + 10, h + 10));
    } else {
        rects = {rect(-10, -10, w + 10, bandTop), rect(-10, h - bandTop, w + 10, h + 10),
                 rect(-10, bandTop, bandSide, h - bandTop), rect(w - bandSide, bandTop, w + 10, h - bandTop)};
    }
    // Every strip replays the whole drawing. They are rasterised at once on the application's pool,
    // this thread taking its share; each but the first from a copy of the recording with paths of its
    // own, as drawing a path fills in what it keeps for that. A drawing with text (whose glyph
    // outlines a copy still shares) is rasterised here, strip by strip.
    std::vector<canvas::Picture> pictures(rects.size(), whole);
    const bool apart = rects.size() > 1 && !whole.drawsText();
    for (size_t i = 1; apart && i < rects.size(); ++i) {
        pictures[i] = whole.withOwnPaths();
    }
    std::vector<std::optional<Tile>> baked(rects.size());
    std::vector<size_t> strips(rects.size());
    std::iota(strips.begin(), strips.end(), size_t(0));
    // Each call writes only its own slot of `baked`, so the threads need no lock and the strips
    // keep their order. The blocking map returns after the last one, which keeps the captured
    // locals alive long enough.
    const auto bakeStrip = [&](size_t i) { baked[i] = stripTile(pictures[i], rects[i], r); };
    if (apart) {
        QtConcurrent::blockingMap(strips, bakeStrip);
    } else {
        std::for_each(strips.begin(), strips.end(), bakeStrip);
    }
    // Strips that gave no tile are skipped, so an index into tiles_ does not tell which side of
    // the card a tile belongs to.
    for (std::optional<Tile>& tile : baked) {
        if (tile) {
            tiles_.push_back(std::move(*tile));
        }
    }
}

void BandBaker::draw(canvas::Canvas& canvas) const {
    const double ds = canvas.deviceScale();
    // Takes card points through the canvas's transform and then its device scale. `plain` leaves
    // out turned, skewed and mirrored canvases, where a strip cannot lie one to one on the pixels.
    const QTransform device = canvas.getTransform() * QTransform::fromScale(ds, ds);
    const bool plain = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    for (const Tile& tile : tiles_) {
        const QSizeF pixels(tile.image.size());
        const QRectF onDevice = device.mapRect(tile.rect);
        // Laid one to one on whole device pixels, the clear pixels of a strip change nothing: only the
        // runs it covers are drawn. Anywhere else each pixel is filtered from its neighbours, and the
        // strip is drawn whole.
        if (tile.byRuns && plain && whole(onDevice.left()) && whole(onDevice.top()) &&
            std::abs(onDevice.width() - pixels.width()) < 1e-6 &&
            std::abs(onDevice.height() - pixels.height()) < 1e-6) {
            // Card units per image pixel: a strip 360 wide with 720 pixels gives 0.5, so a run
            // from pixel 100 and 40 wide is drawn 50 units from the strip's left edge and 20 wide.
            const double kx = tile.rect.width() / pixels.width(), ky = tile.rect.height() / pixels.height();
            for (const QRect& run : tile.covered) {
                canvas.drawImageRect(
                    tile.image, QRectF(run),
                    QRectF(tile.rect.left() + run.left() * kx, tile.rect.top() + run.top() * ky,
                           run.width() * kx, run.height() * ky),
                    paint_);
            }
            continue;
        }
        canvas.drawImageRect(tile.image, QRectF(QPointF(0, 0), pixels), tile.rect, paint_);
    }
}

void BandBaker::dispose() {
    tiles_.clear();
}

// ---- PlacedStill ----

void PlacedStill::reset() {
    places_.clear();
}

qsizetype PlacedStill::bytes() const {
    qsizetype total = 0;
    for (const Place& place : places_) {
        for (const Tile& tile : place.tiles) {
            total += tile.image.sizeInBytes();
        }
    }
    return total;
}

std::optional<CardPlace> CardPlace::on(canvas::Canvas& canvas, const CardShape& shape) {
    if (!handLaidDevice(canvas, {.evenScale = true, .withinReach = false})) {
        return std::nullopt;
    }
    const QTransform m = canvas.getTransform();
    const double device = canvas.deviceScale();
    const double s = m.m11() * device;
    const QPointF at = m.map(QPointF(0, 0)) * device;
    // Keeps the conversions to int below within range. NaN fails the comparison too and gives no
    // place.
    if (!(std::abs(at.x()) < 1e7 && std::abs(at.y()) < 1e7)) {
        return std::nullopt;
    }
    const double margin = 12 * s;
    CardPlace place;
    place.scale = s;
    place.device = device;
    place.logicalX = m.m11();
    place.logicalY = m.m22();
    place.card = shape.size();
    // With s = 2 the margin is 24, so a card corner at x = 100.5 gives a corner of floor(76.5) =
    // 76 and a phase of 24.5. For a card 340 wide the area is ceil(24.5 + 680 + 24) = 729 pixels.
    place.corner = QPoint(int(std::floor(at.x() - margin)), int(std::floor(at.y() - margin)));
    place.phase = at - QPointF(place.corner);
    const double w = std::ceil(place.phase.x() + shape.w() * s + margin);
    const double h = std::ceil(place.phase.y() + shape.h() * s + margin);
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) {
        return std::nullopt;
    }
    place.size = QSize(int(w), int(h));
    return place;
}

// The corner is left out on purpose: a card moved by whole pixels keeps its phase, and so its
// tiles. From x = 100.5 to 101.5 the place is the same; at 100.75 the phase is 0.25 off, far over
// 1/512, and the drawing is painted anew.
bool CardPlace::sameAs(const CardPlace& other) const {
    return scale == other.scale && device == other.device && logicalX == other.logicalX &&
           logicalY == other.logicalY && card == other.card &&
           std::abs(phase.x() - other.phase.x()) < 1.0 / 512 &&
           std::abs(phase.y() - other.phase.y()) < 1.0 / 512;
}

QRect CardPlace::pixelsOf(const QRectF& bounds) const {
    const QPointF a = toDevice(bounds.topLeft()), b = toDevice(bounds.bottomRight());
    // QRect takes its last pixel as inclusive, hence the -1: a right edge at 30.2 ends on pixel
    // 30, and one at exactly 30 ends on pixel 29. Bounds wholly outside the area give an empty
    // rect.
    return QRect(QPoint(int(std::floor(a.x())), int(std::floor(a.y()))),
                 QPoint(int(std::ceil(b.x())) - 1, int(std::ceil(b.y())) - 1))
        .intersected(QRect(QPoint(0, 0), size));
}

QImage CardPlace::paint(const CardDraw& draw, std::optional<QRect> pixels) const {
    const QRect area = pixels.value_or(QRect(QPoint(0, 0), size));
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    if (image.isNull()) {
        return image;
    }
    // Set before the canvas is made, so that the canvas takes on the destination's device scale.
    // The shift is therefore divided by `device`, while the scale is the logical one.
    image.setDevicePixelRatio(device);
    {
        canvas::RasterCanvas c(image);
        c.translate((phase.x() - area.left()) / device, (phase.y() - area.top()) / device);
        c.scale(logicalX, logicalY);
        draw(c);
        c.end();
    }
    // Done once the canvas is gone. The tiles copied from this image are then measured in plain
    // pixels, as the one-to-one draw expects.
    image.setDevicePixelRatio(1.0);
    return image;
}

// Leaves a save open on the canvas, which the caller must restore, as onPixels does. With a device
// scale of 2 and a corner at x = 76, the unit x = 3 becomes logical 39.5 and so device pixel 79.
void CardPlace::toPixels(canvas::Canvas& canvas) const {
    // The canvas's transform undone, its device scale too, then moved to the area's corner.
    canvas.save();
    canvas.transform(canvas::toMatrix4(canvas.getTransform().inverted()));
    canvas.scale(1 / device, 1 / device);
    canvas.translate(corner.x(), corner.y());
}

// True means the drawing has been dealt with, even when nothing showed; false means nothing was
// drawn and the caller has to paint it another way. The tiles are made before the opacity is
// looked at, so a call at opacity 0 already prepares the place.
bool PlacedStill::drawWith(canvas::Canvas& canvas, const CardShape& shape, double opacity,
                           canvas::BlendMode mode, const CardDraw& paint, std::optional<QRectF> bounds) {
    const std::optional<CardPlace> at = CardPlace::on(canvas, shape);
    if (!at) {
        return false;
    }
    auto it = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.at.sameAs(*at); });
    if (it == places_.end()) {
        // The least recently used place is at the front, so that is the one to go.
        if (int(places_.size()) >= kPlaces) {
            places_.erase(places_.begin());
        }
        Place place{*at, {}};
        const QRect pixels = bounds ? at->pixelsOf(*bounds) : QRect(QPoint(0, 0), at->size);
        if (!pixels.isEmpty()) {
            const QImage whole = at->paint(paint, pixels);
            std::vector<QRect> rects;
            tilesOf(whole, rects);
            for (const QRect& r : rects) {
                // Tile positions count from the area's corner, so the offset of the painted part
                // is added back. Each copy owns its pixels, which lets the large image be freed.
                place.tiles.push_back({r.topLeft() + pixels.topLeft(), whole.copy(r)});
            }
        }
        // A place without tiles is stored as well, so a drawing that covers nothing is not painted
        // again on every frame.
        places_.push_back(std::move(place));
        it = places_.end() - 1;
    } else if (it + 1 != places_.end()) {
        // Moves the place just used to the end without reordering the others: a hit on A in [A, B]
        // leaves [B, A].
        std::rotate(it, it + 1, places_.end());
        it = places_.end() - 1;
    }
    blit_.filterQuality = canvas::FilterQuality::None;
    blit_.color = canvas::Color(0xFFFFFFFFu).withOpacity(opacity);
    blit_.blendMode = mode;
    if (blit_.color.alpha() == 0 || it->tiles.empty()) {
        return true;
    }
    // Within the same place the corner moves with the canvas by whole pixels.
    at->onPixels(canvas, [&](canvas::Canvas& c) {
        for (const Tile& tile : it->tiles) {
            c.drawImage(tile.image, QPointF(tile.at), blit_);
        }
    });
    return true;
}

// Order counts: the same rects listed differently are not equal. Edges are compared exactly, where
// QRectF's own == allows a tolerance, so even a tiny move is noticed.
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
    // NaN is caught first because clamp would pass it through. A ratio of 4 becomes 3, and 0.5
    // becomes 1.
    return std::isnan(ratio) ? 2.0 : std::clamp(ratio, 1.0, 3.0);
}

double bakeRatio() {
    return bakeRatio(PictureImages::windowRatio());
}

// Calls `draw` before returning, so it may capture the caller's locals by reference.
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
    // Worked out from the rounded-up pixel size rather than the card's, so the image is not
    // stretched. A card 340.3 wide at ratio 2 needs 728.6 pixels and gets 729, and dst ends at
    // 364.5 - 12 = 352.5.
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
    // The test also updates the key: after a true answer, the same shape answers false. A caller
    // must therefore rebuild its layout whenever it gets true, as it won't be told twice.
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
    // An outline without contours leaves the length at 0 and no metric; the methods below then
    // return zeros, a default tangent or an empty path.
    if (!measure.contours().empty()) {
        metric_ = measure.contours().front();
        length = metric_->length();
    }
}

double Rim::wrap(double d) const {
    if (!(length > 0)) {
        return 0;
    }
    // Works for negative distances too: on a length of 100, -5 gives floor(-0.05) = -1 and so 95.
    // A tiny negative value can round up to the length itself, which the next line turns into 0.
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
    // Turns the direction a quarter turn towards the card: along the top edge (1, 0) becomes (0,
    // 1), which points down into it.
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
        // Squared distances give the same order without a root. The strict comparison keeps the
        // earliest of equally near samples.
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
    // On a length of 1000, 950 to 1050 gives c = 950 and e = 1050. The piece 950 to 1000 is taken
    // first, and 0 to 50 is then appended to it without starting a new contour.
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

// Uses the same padded ovals as inClear, so a clip made with one pad agrees with point tests made
// with that pad. Without keep-clear rects the plain rectangle is returned, which spares the path
// operation.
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
