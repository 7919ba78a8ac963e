// The quest-log card frame ("card.questlog").

#include "core/cosmetics/quest_log_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

using frames_c::inClear;

// Outline colour: it also serves as the outermost and innermost band, edges the gems and the
// arrow, and recolours cells bordering a clear zone.
constexpr canvas::Color kInk = 0xFF0B1638u;
constexpr canvas::Color kWhite = 0xFFF7F9FFu;

// The seven band colours, outermost first: the lit sides (top, left) and the shaded ones.
constexpr std::array<canvas::Color, 7> kLit = {0xFF0B1638u, 0xFFF7F9FFu, 0xFF9FB4FFu, 0xFF24357Eu,
                                               0xFF1B2A6Bu, 0xFF101C4Eu, 0xFF0B1638u};
// Read with the same index as kLit, whose size drives the copying loop, so both tables must keep
// the same length.
constexpr std::array<canvas::Color, 7> kShaded = {0xFF0B1638u, 0xFFC9D4FFu, 0xFF7189E6u, 0xFF1B2A6Bu,
                                                  0xFF1B2A6Bu, 0xFF9FB4FFu, 0xFF0B1638u};

// The gem sprite: '.' empty, 3 white, 0..2 the corner's light, middle and dark colour.
constexpr std::array<const char*, 5> kGem = {"..1..", ".310.", "01112", ".112.", "..2.."};

// One row per corner in kCorners order: red top left, blue top right, green bottom left, amber
// bottom right. The sprite's digits 0 to 2 index the columns.
constexpr std::array<std::array<canvas::Color, 3>, 4> kGemColours = {{
    {0xFFFF8FA3u, 0xFFE0294Au, 0xFF7A0C22u},
    {0xFF9FD0FFu, 0xFF2F6FE0u, 0xFF12307Au},
    {0xFF9FF0C0u, 0xFF1FAE63u, 0xFF0B5A31u},
    {0xFFFFE08Au, 0xFFE8A11Cu, 0xFF7A4E06u},
}};

// (qx, qy) of each corner: from which edges its cells are counted.
constexpr std::array<std::pair<int, int>, 4> kCorners = {{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};

// Cells outside the 5 by 5 sprite read as empty, which lets the outline search in gem() probe as
// far as index -2 or 6.
char gemCell(int row, int column) {
    if (row < 0 || row > 4 || column < 0 || column > 4) {
        return '.';
    }
    return kGem[size_t(row)][column];
}

}  // namespace

QuestLogFrame::QuestLogFrame() {
    // Cells are meant to meet edge to edge as hard pixels; smoothing would blur their borders.
    cell_.antiAlias = false;
}

// Cell size in canvas units, rounded down to whole device pixels and at least one. Scale 1 at
// ratio 1.5 gives floor(3.01) = 3 pixels, so 2 units. The 0.01 keeps a product like 2.9999 from
// losing a pixel.
double QuestLogFrame::unitFor(double scale, double ratio) {
    return std::max(1.0, std::floor(2 * scale * ratio + 0.01)) / ratio;
}

void QuestLogFrame::fill(canvas::Canvas& canvas, QPointF from, QPointF to, canvas::Color colour) {
    cell_.color = colour;
    canvas.drawRect(QRectF(from, to), cell_);
}

// Recomputes everything that depends on the card's shape: cell size, band lists, cells grouped by
// colour, gem positions, then the baked image. gem(), arrowCorner() and paintFront() read the
// fields set here, so this has to run before them.
void QuestLogFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    const double ratioInUse = ratio.value_or(frames_b::bakeRatio());
    const double u = unitFor(s, ratioInUse);
    u_ = u;
    w_ = w;
    h_ = h;
    // The lists in use come from the constant seven every time: a six-band border drops row 4.
    const bool seven = 7 * u <= 16 * s - 1;
    lit_.clear();
    shaded_.clear();
    for (size_t i = 0; i < kLit.size(); ++i) {
        if (seven || i != 4) {
            lit_.push_back(kLit[i]);
            shaded_.push_back(kShaded[i]);
        }
    }
    const int bands = int(lit_.size());
    const double thickness = bands * u;
    // Corner squares reach past both the arc and the band thickness, so the straight runs start
    // where depth is a plain edge distance. With r = 20, u = 2 and seven bands: 17 + 1 = 18 cells,
    // 36 units.
    const int count = int(std::ceil((r + thickness) / u)) + 1;
    const double length = count * u;
    const double m = 1.5 * s;

    cells_.clear();
    cellCount_ = 0;
    // Picks a cell's colour by its centre: none inside a clear zone widened by m, ink where it
    // falls inside only once the margin grows by one cell, otherwise the band's lit or shaded
    // colour.
    auto colourAt = [&](int band, bool lit, QPointF centre) -> std::optional<canvas::Color> {
        if (band < 0 || band >= bands || inClear(shape, centre, m)) {
            return std::nullopt;
        }
        if (inClear(shape, centre, m + u)) {
            return kInk;
        }
        return lit ? lit_[size_t(band)] : shaded_[size_t(band)];
    };
    auto cell = [&](const QRectF& rect, std::optional<canvas::Color> colour) {
        if (!colour) {
            return;
        }
        // One path per colour lets the bake paint many cells with a single call. A linear search
        // is enough for so few colours.
        auto it =
            std::find_if(cells_.begin(), cells_.end(), [&](const auto& e) { return e.first == *colour; });
        if (it == cells_.end()) {
            cells_.emplace_back(*colour, canvas::Path());
            it = cells_.end() - 1;
        }
        it->second.addRect(rect);
        ++cellCount_;
    };

    for (int corner = 0; corner < 4; ++corner) {
        const auto [qx, qy] = kCorners[size_t(corner)];
        for (int j = 0; j < count; ++j) {
            for (int k = 0; k < count; ++k) {
                // cx and cy are distances of the cell's centre from the corner's own two edges, so
                // the same arithmetic serves the four corners.
                const double cx = (j + 0.5) * u, cy = (k + 0.5) * u;
                const double depth = cx < r && cy < r ? r - std::hypot(cx - r, cy - r) : std::min(cx, cy);
                // A centre up to half a cell outside the arc still counts as band 0, which keeps
                // the stepped rim closed. With r = 20 and u = 2, centre (3, 9) has depth -0.25 and
                // is kept; (5, 5) has depth -1.21 and is dropped.
                const int band = depth >= 0 ? int(std::floor(depth / u)) : (depth >= -0.5 * u ? 0 : -1);
                if (band < 0 || band >= bands) {
                    continue;
                }
                // The top-right and bottom-left corners split along their diagonal, the cells
                // nearer the top or left edge being lit; cells exactly on the diagonal are shaded.
                const bool lit = corner == 0 ? true : corner == 3 ? false : corner == 2 ? cx < cy : cx > cy;
                const double left = qx == 1 ? j * u : w - (j + 1) * u;
                const double top = qy == 1 ? k * u : h - (k + 1) * u;
                const QRectF rect(left, top, u, u);
                cell(rect, colourAt(band, lit, rect.center()));
            }
        }
    }

    // Fills one straight side between two corner squares, stepping along it and stacking the bands
    // across. If the corners already meet, from >= to and nothing is added.
    auto run = [&](double from, double to, auto rectAt, bool lit) {
        for (int step = 0;; ++step) {
            const double p = from + step * u;
            if (!(p < to - 0.01)) {
                break;
            }
            // The last step is cut to what remains: from 36 to 63 with u = 2 it is 1 unit long.
            // Remainders of 0.01 or less were dropped above.
            const double along = std::min(u, to - p);
            for (int i = 0; i < bands; ++i) {
                const QRectF rect = rectAt(p, along, i);
                cell(rect, colourAt(i, lit, rect.center()));
            }
        }
    };
    run(
        length, w - length,
        [&](double p, double l, int i) { return QRectF(QPointF(p, i * u), QSizeF(l, u)); }, true);
    run(
        length, w - length,
        [&](double p, double l, int i) { return QRectF(QPointF(p, h - (i + 1) * u), QSizeF(l, u)); }, false);
    run(
        length, h - length,
        [&](double p, double l, int i) { return QRectF(QPointF(i * u, p), QSizeF(u, l)); }, true);
    run(
        length, h - length,
        [&](double p, double l, int i) { return QRectF(QPointF(w - (i + 1) * u, p), QSizeF(u, l)); }, false);

    gems_.clear();
    const double c = std::max(r - 3.5 * u, 0.0);
    // Centres the sprite on the corner's diagonal at a depth of 3.5 cells, snapped to the grid.
    // With r = 20 and u = 2, c = 13 and (20 - 9.19) / 2 - 2.5 = 2.9, so e = 3.
    const double e = std::round((r - c / std::numbers::sqrt2) / u - 2.5);
    for (int i = 0; i < 4; ++i) {
        const auto [qx, qy] = kCorners[size_t(i)];
        const double x = qx == 1 ? e * u : w - (e + 5) * u;
        const double y = qy == 1 ? e * u : h - (e + 5) * u;
        // The sprite plus its one-cell ink outline. A gem touching a clear zone is left out, so
        // gems_ may hold fewer than four; the stored index keeps each one's corner colours.
        const QRectF box(x - u, y - u, 7 * u, 7 * u);
        if (inClear(shape, box.topLeft(), m) || inClear(shape, box.topRight(), m) ||
            inClear(shape, box.bottomLeft(), m) || inClear(shape, box.bottomRight(), m) ||
            inClear(shape, box.center(), 3 * u + m)) {
            continue;
        }
        gems_.push_back({QPointF(x, y), i});
    }

    bake_.bake(
        shape,
        [&](canvas::Canvas& canvas) {
            for (const auto& [colour, path] : cells_) {
                cell_.color = colour;
                canvas.drawPath(path, cell_);
            }
            for (const Gem& g : gems_) {
                gem(canvas, g.corner, g.index);
            }
        },
        std::max(length, 64 * s) + 2, thickness + 2, ratioInUse);
}

void QuestLogFrame::gem(canvas::Canvas& canvas, QPointF corner, int index) {
    const double u = u_;
    auto at = [&](int row, int column) { return QPointF(corner.x() + column * u, corner.y() + row * u); };
    // The outline goes on empty cells sharing a side with a filled one, hence the ring from -1 to
    // 5; diagonal contact alone adds no ink.
    for (int i = -1; i <= 5; ++i) {
        for (int j = -1; j <= 5; ++j) {
            if (gemCell(i, j) != '.') {
                continue;
            }
            if (gemCell(i, j + 1) != '.' || gemCell(i, j - 1) != '.' || gemCell(i + 1, j) != '.' ||
                gemCell(i - 1, j) != '.') {
                fill(canvas, at(i, j), at(i + 1, j + 1), kInk);
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const char digit = gemCell(i, j);
            if (digit == '.') {
                continue;
            }
            const canvas::Color colour =
                digit == '3' ? kWhite : kGemColours[size_t(index)][size_t(digit - '0')];
            fill(canvas, at(i, j), at(i + 1, j + 1), colour);
        }
    }
}

// The arrow's top-left corner, bob not counted: w − (B + 9)·u, h − (B + 6)·u, moved whole cells up
// and left along the diagonal while its outline, bobbed down, would reach into a rounded corner's
// band (a small card with a large radius), so the arrow stays inside the frame.
QPointF QuestLogFrame::arrowCorner(double radius, int bands) const {
    const double u = u_;
    const double inner = radius - bands * u;
    const QPointF centre(w_ - radius, h_ - radius);
    const auto fits = [&](double x0, double y0) {
        for (int i = 0; i < 4; ++i) {
            const QPointF end(x0 + (8 - i) * u, y0 + (i + 1) * u + u);  // a row's outer end, bobbed
            if (end.x() > centre.x() && end.y() > centre.y() &&
                std::hypot(end.x() - centre.x(), end.y() - centre.y()) > inner) {
                return false;
            }
        }
        return true;
    };
    double x0 = w_ - (bands + 9) * u;
    double y0 = h_ - (bands + 6) * u;
    // When the bands fill the whole radius, inner is not positive and no position could pass, so
    // the arrow stays put; the step limit bounds the search.
    for (int step = 0; step < 64 && inner > 0 && !fits(x0, y0); ++step) {
        x0 -= u;
        y0 -= u;
    }
    return {x0, y0};
}

// Draws the baked frame, then the parts that change with t on top: a glint on one gem and the
// blinking arrow.
void QuestLogFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    if (built_.stale(shape)) {
        build(shape);
    }
    bake_.draw(canvas);
    const double u = u_;
    // Casting a NaN or infinite value to an integer is undefined, so such a time gets no glint; an
    // empty list would also make the modulo divide by zero.
    if (!gems_.empty() && std::isfinite(t)) {
        const double a = std::floor(t / 2.4);
        const double b = t - 2.4 * a;
        if (b < 0.5) {
            const auto n = std::int64_t(gems_.size());
            // The second modulo keeps negative times in range: a = -1 with four gems gives 3. Gems
            // take turns, one per 2.4 of t.
            const std::int64_t index = ((std::int64_t(a) % n) + n) % n;
            const QPointF p = gems_[size_t(index)].corner + QPointF(1.5 * u, 1.5 * u);
            // The glint grows from a single cell to a plus and shrinks back within the first 0.5
            // of its turn.
            if (b >= 0.12 && b < 0.36) {
                fill(canvas, QPointF(p.x() - u, p.y()), QPointF(p.x() + 2 * u, p.y() + u), kWhite);
                fill(canvas, QPointF(p.x(), p.y() - u), QPointF(p.x() + u, p.y() + 2 * u), kWhite);
            } else {
                fill(canvas, p, QPointF(p.x() + u, p.y() + u), kWhite);
            }
        }
    }
    // Hides the arrow for the last 30% of its blink cycle. This leaves the method, so anything
    // drawn after it would blink too.
    if (frac(1.1 * t) >= 0.7) {
        return;
    }
    const int bands = int(lit_.size());
    const double bob = frac(1.4 * t) >= 0.5 ? u : 0;
    const QPointF at = arrowCorner(shape.radius(), bands);
    const double x0 = at.x();
    const double y0 = at.y() + bob;
    if (inClear(shape, QPointF(x0 + 3.5 * u, y0), 2)) {
        return;
    }
    // The ink rows are two cells high and overlap the row above, so they must be finished before
    // the white rows, 7, 5, 3 and 1 cells wide, go on top.
    for (int i = 0; i < 4; ++i) {
        fill(canvas, QPointF(x0 + (i - 1) * u, y0 + (i - 1) * u), QPointF(x0 + (8 - i) * u, y0 + (i + 1) * u),
             kInk);
    }
    for (int i = 0; i < 4; ++i) {
        fill(canvas, QPointF(x0 + i * u, y0 + i * u), QPointF(x0 + (7 - i) * u, y0 + (i + 1) * u), kWhite);
    }
}

}  // namespace zt::cosmetics
