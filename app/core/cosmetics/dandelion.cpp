/*
 * Paints nine dandelion seeds drifting up and across a card, each a spinning ring of curved
 * filaments with an achene hanging below. For every seed in view, paint works out its place and
 * rotation matrix, then looks up a baked set of stamps by seed, width, pixel ratio and ground.
 * When there is none, it bakes at most one set per call, by handing drawSeed to SeedStamps::make
 * as a callback, and draws the other seeds as vectors. Baked sets sit in one process-wide cache
 * behind a lock, while the filament lists, paths, paints and matrices belong to the scene and are
 * reused from seed to seed, so one scene must not be painted by two threads at once.
 */
#include "core/cosmetics/dandelion.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

constexpr double kPi = std::numbers::pi;
// Depth of each seed, 0.2 far to 1 near; it sets size, filament count, opacity and drift. The
// order must stay ascending, because paint draws by index and the nearer seeds have to cover the
// farther ones.
constexpr double kDepths[DandelionScene::kSeeds] = {0.2, 0.3, 0.38, 0.5, 0.55, 0.62, 0.8, 0.92, 1.0};

// Oldest first; a hit moves to the back. A scene's first paint is made on the bake worker while the
// UI thread may draw other dandelions, so the cache is read and changed under its lock; a set itself
// is not changed once made and may be drawn by several threads at once.
std::vector<std::pair<QString, std::shared_ptr<SeedStamps>>>& stampCache() {
    static std::vector<std::pair<QString, std::shared_ptr<SeedStamps>>> cache;
    return cache;
}

// Not recursive, so nothing that holds it may call find, make or another function that locks it.
QMutex stampLock;
std::atomic<int> setsMade{0};

// Stamps are laid rotated and at fractional positions, so their pixels are filtered rather than
// copied.
const canvas::Paint& stampPaint() {
    static const canvas::Paint paint = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::Medium;
        return p;
    }();
    return paint;
}

}  // namespace

// ---- seed stamps ---------------------------------------------------------------------------------

SeedStamps::SeedStamps(QImage image, std::array<float, 384> cells, std::array<float, 6> achene, double ratio)
    : image_(std::move(image)), cells_(cells), achene_(achene), ratio_(ratio) {}

// Records one tall atlas and turns it into an image: 32 rows of spin angles over half a turn, each
// with the back filaments in column 0 and the front ones in column 1, then one cell for the beak
// and achene. All drawing happens before the lock is taken, so a slow bake does not hold up
// threads that only look for a set.
std::shared_ptr<SeedStamps> SeedStamps::make(const QString& key, const StampBox& box, const Draw& draw,
                                             double ratio) {
    const double r = ratio;
    // Each cell gets one spare pixel on every side, and the anchor moves by the same pixel. With
    // halfWidth 12.3 and ratio 2 the cell is ceil(49.2) + 2 = 52 wide and the anchor sits at 25.6.
    const int wc = int(std::ceil(2 * box.halfWidth * r)) + 2;
    const int hc = int(std::ceil((box.below + box.above) * r)) + 2;
    const double ax = box.halfWidth * r + 1;
    const double ay = box.above * r + 1;
    const int wa = int(std::ceil(2 * box.acheneHalf * r)) + 2;
    const int ha = int(std::ceil((box.acheneBelow + box.acheneAbove) * r)) + 2;
    const double aax = box.acheneHalf * r + 1;
    const double aay = box.acheneAbove * r + 1;
    const int width = std::max(2 * wc, wa);
    const int height = 32 * hc + ha;

    // Six floats per cell: left, top, right, bottom, then the anchor inside the cell. 32 rows × 2
    // columns × 6 = 384.
    std::array<float, 384> cells{};
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, width, height));
    auto cell = [&](double left, double top, double w, double h, double x, double y, double angle,
                    int parts) {
        c.save();
        // The clip goes on before the move and scale, so it is in atlas pixels and keeps a cell's
        // strokes out of its neighbours.
        c.clipRect(QRectF(left, top, w, h));
        c.translate(left + x, top + y);
        c.scale(r);
        draw(c, angle, parts);
        c.restore();
    };
    for (int n = 0; n < 32; ++n) {
        for (int column = 0; column < 2; ++column) {
            const double left = column * wc;
            const double top = n * hc;
            // The parts are drawSeed's bits: 1 for the back filaments, 4 for the front ones, and
            // below 2 for the beak and achene. The centre dot, bit 8, is never baked.
            cell(left, top, wc, hc, ax, ay, n * kPi / 32, column == 0 ? 1 : 4);
            float* entry = &cells[size_t(6 * (2 * n + column))];
            entry[0] = float(left);
            entry[1] = float(top);
            entry[2] = float(left + wc);
            entry[3] = float(top + hc);
            entry[4] = float(ax);
            entry[5] = float(ay);
        }
    }
    cell(0, 32 * hc, wa, ha, aax, aay, 0, 2);
    const std::array<float, 6> achene = {0,          float(32 * hc), float(wa), float(32 * hc + ha),
                                         float(aax), float(aay)};
    QImage image = recorder.endRecording().toImage(width, height);

    auto stamps = std::make_shared<SeedStamps>(std::move(image), cells, achene, ratio);
    const QMutexLocker lock(&stampLock);
    auto& cache = stampCache();
    // Two threads may have made the same set at once: the later one replaces the first.
    std::erase_if(cache, [&](const auto& entry) { return entry.first == key; });
    cache.emplace_back(key, stamps);
    // Drops the least recently used sets. A thread still drawing one keeps it alive through its
    // own shared pointer.
    while (int(cache.size()) > kCapacity) {
        cache.erase(cache.begin());
    }
    ++setsMade;
    return stamps;
}

// Returns null when the key is not cached. A hit moves to the back, so sets in steady use outlive
// idle ones.
std::shared_ptr<SeedStamps> SeedStamps::find(const QString& key) {
    const QMutexLocker lock(&stampLock);
    auto& cache = stampCache();
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == cache.end()) {
        return nullptr;
    }
    auto entry = std::move(*it);
    cache.erase(it);
    cache.push_back(std::move(entry));
    return cache.back().second;
}

// Unlike find, this leaves the order of use as it was.
bool SeedStamps::contains(const QString& key) {
    const QMutexLocker lock(&stampLock);
    const auto& cache = stampCache();
    return std::any_of(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == key; });
}

int SeedStamps::cached() {
    const QMutexLocker lock(&stampLock);
    return int(stampCache().size());
}

int SeedStamps::made() {
    return setsMade.load();
}

void SeedStamps::forgetAll() {
    const QMutexLocker lock(&stampLock);
    stampCache().clear();
}

// Lays the set with its anchors on the centre, turned by the seed's roll, blending the two baked
// spin angles nearest to the matrix. Only roll and spin are read from the matrix: the lean towards
// the viewer is left out, which shows little because turnAt keeps it small.
void SeedStamps::draw(canvas::Canvas& canvas, QPointF centre, const std::array<double, 9>& m) {
    // The middle column is where the seed's own axis points, and spin does not change it, so this
    // is the lean in the picture plane alone.
    const double roll = std::atan2(-m[1], m[4]);
    // The spin in baked steps of π/32. For a matrix from spunOnly(angle) this gives back 32 ·
    // angle / π, so cell n matches sigma n.
    const double sigma = 32 * std::atan2(-m[6], m[8]) / kPi;
    const double stepAt = std::floor(sigma);
    const auto n = std::int64_t(stepAt);
    // The cross-fade fills only the middle half of a step. Sigma 5.4 gives beta 0.3, so step 5
    // shows at 0.7 and step 6 at 0.3; at 5.2 beta is 0 and step 6 is skipped.
    const double beta = std::clamp((sigma - stepAt - 0.25) / 0.5, 0.0, 1.0);

    struct Sprite {
        const float* entry;
        bool mirrored;
        double alpha;
    };
    // At most five: two back steps, the achene, two front steps.
    std::array<Sprite, 5> sprites{};
    int count = 0;
    // The atlas entries of one run, on the stack: a set may be drawn on several threads at once.
    std::array<float, 20> transforms{};
    std::array<float, 20> rects{};
    std::array<qint32, 5> colours{};
    auto step = [&](std::int64_t k, bool front, double alpha) {
        if (alpha <= 0) {
            return;
        }
        // The second half turn is not baked: adding π negates both x and depth, which is the same
        // picture mirrored with front and back exchanged. Step −3 becomes 61, so it uses row 29
        // mirrored and takes its front half from column 0. The double modulo keeps negative steps
        // in 0 to 63.
        const int mod = int(((k % 64) + 64) % 64);
        const bool mirrored = mod >= 32;
        const int column = (front != mirrored) ? 1 : 0;
        sprites[size_t(count++)] = {&cells_[size_t(6 * (2 * (mod % 32) + column))], mirrored, alpha};
    };
    // This order is the painting order, back filaments, achene, front filaments, and the runs
    // below must keep it.
    step(n, false, 1 - beta);
    step(n + 1, false, beta);
    sprites[size_t(count++)] = {achene_.data(), false, 1};
    step(n, true, 1 - beta);
    step(n + 1, true, beta);

    // An atlas transform can turn, scale and move but not mirror, so neighbouring sprites that
    // share a mirror state go out in one call and mirrored runs flip the canvas. Step 31 blending
    // into 32 puts one sprite on each side of that divide.
    for (int start = 0; start < count;) {
        const bool mirrored = sprites[size_t(start)].mirrored;
        int end = start;
        while (end < count && sprites[size_t(end)].mirrored == mirrored) {
            ++end;
        }
        // The flip reverses the sense of rotation, so a mirrored run turns the other way to end at
        // the same lean.
        const double h = mirrored ? roll : -roll;
        // Dividing by the ratio brings atlas pixels back to canvas units.
        const double c = std::cos(h) / ratio_;
        const double s = std::sin(h) / ratio_;
        for (int j = 0; j < end - start; ++j) {
            const Sprite& sprite = sprites[size_t(start + j)];
            const double ax = sprite.entry[4];
            const double ay = sprite.entry[5];
            float* transform = &transforms[size_t(4 * j)];
            transform[0] = float(c);
            transform[1] = float(s);
            // Solves for the offset that puts the turned and scaled anchor exactly on the centre.
            transform[2] = float(centre.x() - c * ax + s * ay);
            transform[3] = float(centre.y() - s * ax - c * ay);
            std::copy(sprite.entry, sprite.entry + 4, &rects[size_t(4 * j)]);
            const int alpha = std::clamp(int(std::lround(255 * sprite.alpha)), 0, 255);
            // White under Modulate leaves the stamp's colours alone and scales only its opacity.
            colours[size_t(j)] = packed(Color(0xFFFFFF).withAlpha(alpha));
        }
        const auto run = size_t(end - start);
        if (mirrored) {
            canvas.save();
            canvas.translate(centre.x(), centre.y());
            canvas.scale(-1, 1);
            canvas.translate(-centre.x(), -centre.y());
        }
        canvas.drawRawAtlas(image_, std::span<const float>(transforms.data(), 4 * run),
                            std::span<const float>(rects.data(), 4 * run),
                            std::span<const qint32>(colours.data(), run), canvas::BlendMode::Modulate,
                            std::nullopt, stampPaint());
        if (mirrored) {
            canvas.restore();
        }
        start = end;
    }
}

// ---- the scene -----------------------------------------------------------------------------------

DandelionScene::DandelionScene()
    : shade_(strokePaint()), hair_(strokePaint()), tip_(strokePaint()), fill_(fillPaint()) {
    for (canvas::Paint* p : {&shade_, &hair_}) {
        p->strokeCap = canvas::StrokeCap::Round;
        p->strokeJoin = canvas::StrokeJoin::Round;
    }
    tip_.strokeCap = canvas::StrokeCap::Round;
}

double DandelionScene::depthOf(int i) {
    return kDepths[i];
}

// A whole ratio is written with ".0", so seed 3 at width 14.5 and ratio 2 on dark gives
// "dandelion|3|14.50|2.0|d". Widths that agree to two decimals share a set. Anything else that
// changes the look of a stamp must join the key, or old pixels would be reused.
QString DandelionScene::stampKey(int i, double w, double ratio, bool dark) {
    QString r = QString::number(ratio, 'g', QLocale::FloatingPointShortest);
    if (!r.contains(QLatin1Char('.')) && !r.contains(QLatin1Char('e'))) {
        r += QStringLiteral(".0");
    }
    return QStringLiteral("dandelion|%1|%2|%3|%4")
        .arg(i)
        .arg(w, 0, 'f', 2)
        .arg(r, dark ? QStringLiteral("d") : QStringLiteral("l"));
}

// Builds a seed's filaments on first use, six numbers each: the control point and then the tip, in
// units of the seed's width with y up. They depend only on the index, so every scene gets the same
// seeds. The outer vector is sized once, which keeps returned references valid.
const std::vector<double>& DandelionScene::filaments(int i) {
    if (filaments_.empty()) {
        filaments_.resize(kSeeds);
    }
    std::vector<double>& list = filaments_[size_t(i)];
    if (list.empty()) {
        const double z = kDepths[i];
        // The count must stay at or below 64, because the hash index 64 · i + k would otherwise
        // run into the next seed's numbers.
        const int n = z > 0.7 ? 40 : z > 0.45 ? 28 : 18;
        list.reserve(size_t(6 * n));
        for (int k = 0; k < n; ++k) {
            const int j = 64 * i + k;
            const double r = std::pow(hash01(j, 1803), 0.9);
            const double psi = 2 * kPi * (k + 0.6 * hash01(j, 1801) - 0.3) / n;
            const double o = 0.5 * (0.85 + 0.2 * hash01(j, 1802));
            const double theta = 0.7 * r + 0.04;
            const double cx = o * std::cos(psi) * std::cos(theta);
            const double cy = o * std::sin(theta);
            const double cz = o * std::sin(psi) * std::cos(theta);
            // The second leg rises 0.25 radians more steeply than the first, which curves the
            // filament upwards.
            list.insert(list.end(),
                        {cx, cy, cz, cx + o * std::cos(psi) * std::cos(theta + 0.25),
                         cy + o * std::sin(theta + 0.25), cz + o * std::sin(psi) * std::cos(theta + 0.25)});
        }
    }
    return list;
}

// Spread is measured from the seed's axis, not along x, so one box fits all 32 spin angles.
// Control points count as well as tips, since a quadratic curve stays inside the triangle of its
// points.
StampBox DandelionScene::stampBox(int i, double w) {
    const std::vector<double>& list = filaments(i);
    double spread = 0;
    double up = 0;
    for (size_t n = 0; n < list.size(); n += 3) {
        spread = std::max(spread, std::hypot(list[n], list[n + 2]));
        up = std::max(up, list[n + 1]);
    }
    // These floors repeat those in drawSeed and achene and must change with them, or strokes get
    // clipped. The margin g covers half the widest tip stroke, 1.5 a + 0.47.
    const double a = std::max(0.042 * w, 0.5);
    const double h = std::max(0.13 * w, 1.1);
    const double g = 1.5 * a + 3.5;
    return {spread * w + g, up * w + g, g, std::max(2.2 * a, 0.5 * h) + 2.5, 2.2 * a + 2.5, 1.78 * w + 2.5};
}

// Device pixels per canvas unit, from the length of the transformed x axis. Rounding to hundredths
// keeps tiny differences in the transform from asking for a new set: scale 1.3333 at pixel ratio
// 1.5 gives 2. A zero or NaN scale counts as 1.
double DandelionScene::ratioOf(const canvas::Canvas& canvas) const {
    const QTransform m = canvas.getTransform();
    double e = std::hypot(m.m11(), m.m12());
    if (!(e > 0)) {
        e = 1;
    }
    return std::round(100 * pixelRatio * e) / 100;
}

DandelionScene::Matrix DandelionScene::spunOnly(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}

// Spins the seed about its own axis, then tilts it about an axis in the x–z plane that stays close
// to z, so the tilt is seen mostly as roll. Odd seeds spin the other way. The result lives in
// turn_ and is overwritten by the next call.
const DandelionScene::Matrix& DandelionScene::turnAt(int i, double t, double gust) {
    const double sign = i % 2 == 1 ? -1 : 1;
    const double phi = (0.35 + 0.35 * hash01(i, 1815)) * t * sign + i;
    const double alpha = 0.32 * std::sin((0.42 + 0.2 * hash01(i, 1816)) * t + 1.9 * i) + 0.5 * gust;
    const double beta = 0.35 * std::sin(0.31 * t + 2.7 * i);
    double ux = 0.3 * std::sin(beta);
    double uz = std::cos(beta);
    const double l = std::hypot(ux, uz);
    ux /= l;
    uz /= l;
    const double c = std::cos(alpha);
    const double n = std::sin(alpha);
    // The rotation matrix about the unit axis (ux, 0, uz); the division by l above is what makes
    // it a pure rotation.
    const double r[9] = {c + (1 - c) * ux * ux, -n * uz, (1 - c) * ux * uz,    n * uz, c, -n * ux,
                         (1 - c) * ux * uz,     n * ux,  c + (1 - c) * uz * uz};
    const Matrix y = spunOnly(phi);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += r[3 * row + k] * y[size_t(3 * k + col)];
            }
            turn_[size_t(3 * row + col)] = sum;
        }
    }
    return turn_;
}

// Position depends only on the size and t, so equal times give equal places. The first check also
// turns away NaN sizes.
void DandelionScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const bool dark = onDark();
    const double ratio = ratioOf(canvas);
    const double gust = noise1(1810, 0.13 * t);
    int budget = 1;
    for (int i = 0; i < kSeeds; ++i) {
        const double z = kDepths[i];
        // Multiplying by 4 modulo 9 visits every ninth once, 0, 4, 8, 3 and so on, so neighbouring
        // depths start far apart. One crossing lasts 17 units of t, and floor keeps p in range for
        // negative t too.
        const double flight = ((4 * i) % 9) / 9.0 + t / 17 + 0.04 * hash01(i, 1811);
        const double cycle = std::floor(flight);
        const double p = flight - cycle;
        // The lane changes with each crossing, at the moment p falls back to 0, when the seed is
        // beyond the card's edge and the jump is not seen.
        const double lane = frac(hash01(i, 1812) + 0.618 * cycle);
        const double w = (11 * z + 7) * s;
        const double x = card.left() - 3.2 * w + (0.9 * lane - 0.25) * card.width() +
                         ((0.35 * z + 0.35) * card.width() + 40 * s) * p +
                         26 * s * (noise1(1813, 3.7 * i + 0.21 * t) - 0.5) + 40 * s * z * p * (gust - 0.5);
        // The path runs from 3.2 w under the card to at least 3.2 w over it, give or take the
        // small sway; a seed's longest reach is 1.78 w.
        const double y = card.bottom() + 3.2 * w -
                         p * (6.4 * w + card.height() + 0.15 * card.height() * lane) +
                         6 * s * std::sin((0.5 + 0.3 * hash01(i, 1814)) * t + i);
        const Matrix& turn = turnAt(i, t, gust - 0.5);
        // The 2 w margin exceeds that reach, so a skipped seed has nothing to show. Written as a
        // negated test, it also skips NaN positions.
        if (!(x >= -2 * w && x < size.width() + 2 * w && y >= -2 * w && y < size.height() + 2 * w)) {
            continue;
        }
        const QString key = stampKey(i, w, ratio, dark);
        std::shared_ptr<SeedStamps> stamps = SeedStamps::find(key);
        // One bake per call spreads the cost over several frames; seeds still waiting are drawn
        // whole as vectors below.
        if (!stamps && budget == 1) {
            stamps = SeedStamps::make(
                key, stampBox(i, w),
                [this, i, dark, w, z](canvas::Canvas& c, double angle, int parts) {
                    // Uses spin_ and not turn_, because turn still refers to turn_ and is drawn
                    // with once make returns.
                    spin_ = spunOnly(angle);
                    drawSeed(c, i, QPointF(0, 0), spin_, dark, w, z, parts);
                },
                ratio);
            budget = 0;
        }
        if (stamps) {
            stamps->draw(canvas, {x, y}, turn);
            // The centre dot goes on live, above the front filaments.
            drawSeed(canvas, i, {x, y}, turn, dark, w, z, 8);
        } else {
            drawSeed(canvas, i, {x, y}, turn, dark, w, z, 15);
        }
    }
}

// Draws the chosen parts of one seed, from back to front; 15 means all of them. The same code
// fills the stamps and draws the vectors, so a change here alters both.
void DandelionScene::drawSeed(canvas::Canvas& canvas, int i, QPointF centre, const Matrix& m, bool dark,
                              double w, double z, int parts) {
    const double a = std::max(0.042 * w, 0.5);
    const double k = 0.55 + 0.45 * z;
    // Model y points up and canvas y down, hence the minus.
    auto project = [&](double x, double y, double zz) {
        return QPointF(centre.x() + (m[0] * x + m[1] * y + m[2] * zz) * w,
                       centre.y() - (m[3] * x + m[4] * y + m[5] * zz) * w);
    };
    if (parts & 5) {
        for (canvas::Path* path : {&backLines_, &frontLines_, &backTips_, &frontTips_}) {
            path->reset();
        }
        const std::vector<double>& list = filaments(i);
        for (size_t n = 0; n < list.size(); n += 6) {
            const QPointF control = project(list[n], list[n + 1], list[n + 2]);
            const QPointF tip = project(list[n + 3], list[n + 4], list[n + 5]);
            // The depth of the tip alone decides the side, so a filament is never split between
            // the halves.
            const double depth = m[6] * list[n + 3] + m[7] * list[n + 4] + m[8] * list[n + 5];
            canvas::Path& lines = depth < 0 ? backLines_ : frontLines_;
            canvas::Path& tips = depth < 0 ? backTips_ : frontTips_;
            lines.moveTo(centre);
            lines.quadraticBezierTo(control.x(), control.y(), tip.x(), tip.y());
            tips.moveTo(0.8 * control + 0.2 * tip);
            tips.lineTo(tip);
        }
    }
    if (parts & 1) {
        strokes(canvas, backLines_, &backTips_, dark, a, 0.6 * k);
    }
    if (parts & 2) {
        const QPointF top = project(0, -1.3, 0);
        const QPointF bottom = project(0, -1.78, 0);
        beak_.reset();
        beak_.moveTo(centre);
        beak_.lineTo(top);
        strokes(canvas, beak_, nullptr, dark, 1.25 * a, k);
        achene(canvas, top, bottom, w, k);
    }
    if (parts & 4) {
        strokes(canvas, frontLines_, &frontTips_, dark, a, k);
    }
    if (parts & 8) {
        fill_.color = Color(0xFFFFFA).withOpacity(0.9 * k);
        canvas.drawCircle(centre, 1.1 * a, fill_);
    }
}

void DandelionScene::strokes(canvas::Canvas& canvas, const canvas::Path& lines, const canvas::Path* tips,
                             bool dark, double a, double alpha) {
    shade_.strokeWidth = 2.6 * a;
    shade_.color =
        dark ? Color(0x7896C8).withOpacity(0.07 * alpha) : Color(0x42587E).withOpacity(0.26 * alpha);
    canvas.drawPath(lines, shade_);
    hair_.strokeWidth = a;
    hair_.color = Color(0xFBFBF5).withOpacity(0.85 * alpha);
    canvas.drawPath(lines, hair_);
    if (tips) {
        // Two strokes of unequal width soften the edge: both cover the core and only the wider one
        // covers the rim. Gamma is chosen so that two layers add up to x: for x = 0.2 it is about
        // 0.106, and 1 − 0.894² gives 0.2 again.
        const double x = (dark ? 0.22 : 0.2) * alpha;
        const double gamma = 1 - std::sqrt(1 - x);
        tip_.color = (dark ? Color(0xFFFFFA) : Color(0x788CAC)).withOpacity(gamma);
        // Stays positive because a is at least 0.5, which leaves 0.56 here.
        tip_.strokeWidth = 3 * a - 0.94;
        canvas.drawPath(*tips, tip_);
        tip_.strokeWidth = 3 * a + 0.94;
        canvas.drawPath(*tips, tip_);
    }
}

void DandelionScene::achene(canvas::Canvas& canvas, QPointF top, QPointF bottom, double w, double alpha) {
    const QPointF v = bottom - top;
    const double l = std::hypot(v.x(), v.y());
    // Seen nearly end on or very small, the body has no usable direction or length.
    if (l < 0.5) {
        return;
    }
    canvas.save();
    canvas.translate(top.x(), top.y());
    // The body is built along +y, so a quarter turn is taken off: an achene hanging straight down
    // is not rotated at all.
    canvas.rotate(std::atan2(v.y(), v.x()) - kPi / 2);
    const double h = std::max(0.13 * w, 1.1);
    canvas::Path body;
    body.moveTo(0, 0);
    // The curve bulges to half its control offset, 0.45 h, and so stays within the gradient's ± h
    // / 2.
    body.quadraticBezierTo(0.9 * h, 0.45 * l, 0, l);
    body.quadraticBezierTo(-0.9 * h, 0.45 * l, 0, 0);
    body.close();
    fill_.color = 0xFFFFFFFF;
    fill_.shader =
        canvas::Shader::linear({-h / 2, 0}, {h / 2, 0},
                               {Color(0xA89266).withOpacity(alpha), Color(0x78623E).withOpacity(alpha),
                                Color(0x544228).withOpacity(alpha)},
                               {0, 0.45, 1});
    canvas.drawPath(body, fill_);
    // fill_ also paints the centre dot, which would otherwise take on this gradient.
    fill_.shader = nullptr;
    canvas.restore();
}

}  // namespace zt::cosmetics
