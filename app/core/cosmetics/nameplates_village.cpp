/*
 * Computes a village layout from the plate's size and paints it in two passes. Both passes first
 * go through build(), which fills the house and pine lists from fixed hashes, so equal sizes give
 * equal villages. The still pass works back to front: sky, hills, steeple, houses, pines, snow
 * bank, then the fade towards the left. The moving pass reads the same windows and smoke origins
 * and adds light, puffs and flakes computed from t alone, with no state carried from frame to
 * frame.
 */
#include "core/cosmetics/nameplates_village.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

// min(u, 0.8 h): the village's size unit.
double villageUnit(const PlateShape& shape) {
    return std::min(shape.unit(), 0.8 * shape.height());
}

// Ridge height at x: at least 0.04 h above the horizon, raised further by noise. Dividing x by the
// unit stretches the hills with the plate. The far pines are planted by this same function, so
// ridge and trees stay together.
double hill(const PlateShape& shape, double x) {
    const double h = shape.height();
    return WinterVillagePlate::horizon(shape) - h * (0.04 + 0.1 * fbm(909, x / (2.6 * shape.unit()), 3));
}

Paint across(const QRectF& r, Color a, Color b) {
    return gradientPaint(
        linear(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()), {a, b}));
}

// The gradient spans exactly r, so callers pass the bounds of the path they fill; stops pair one
// to one with colours.
Paint downOver(const QRectF& r, std::vector<Color> colours, std::vector<double> stops) {
    return gradientPaint(linear(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                                std::move(colours), std::move(stops)));
}

}  // namespace

WinterVillagePlate::WinterVillagePlate()
    : TablePlate("nameplate.village"),
      windowPaint_(lightPaint()),
      smokeRamp_({0xFFD2DAEAu, 0xFFB4BFD8u, 0xFF98A3C2u}, 0.4, 16),
      snowRamp_({0xFFFFFFFFu, 0xFFE4ECFFu}, 0.45, 2) {}

double WinterVillagePlate::horizon(const PlateShape& shape) {
    return 0.66 * shape.height();
}

void WinterVillagePlate::build(const PlateShape& shape) {
    // The size is the whole cache key: shapes that differ in other members share a layout. The
    // optional is empty until the first call, so that call lays out whatever the size.
    if (size_ && *size_ == shape.size) {
        return;
    }
    size_ = shape.size;
    ++layouts_;
    const double w = shape.width();
    const double h = shape.height();
    const double a = villageUnit(shape);
    // From here x is a moving right edge: the next house starts there and grows leftward.
    double x = w - buttonsRoom(shape, 46);
    // Left limit for starting a house: half a unit into the art, or eight units from the right
    // edge, whichever lies further right. The test is on the house's right edge, so the last one
    // may reach past it.
    const double L = std::max(artFrom(shape) + 0.5 * a, w - 8 * a);
    std::vector<House> houses;
    std::vector<Pine> pines;
    for (int i = 0; x > L; ++i) {
        // Depth grows with the distance from the right edge and stops at 1 after 6.5 units. With a
        // = 40 and a gap of 130 px, m = 130 / 260 = 0.5, so k = 0.8 and the house is drawn at 80 %
        // size.
        const double m = std::clamp((w - x) / (6.5 * a), 0.0, 1.0);
        const double k = 1 - 0.4 * m;
        House house;
        // Each trait has its own first hash argument, so gable, timber, width and the rest vary
        // independently. Changing one of these numbers or the index offset reshuffles that trait
        // across the village.
        house.gable = hash01(900, i + 3) > 0.5;
        house.timbered = hash01(906, i) > 0.5;
        const double W = (house.gable ? 0.9 : 1.25) * a * (0.85 + 0.3 * hash01(901, i)) * k;
        // Half the width before and half after the house is stored takes x from the right wall to
        // the centre and on to the left wall.
        x -= W / 2;
        house.x = x;
        house.width = W;
        // Distant houses stand higher on the plate: the foot goes from about 0.92 h at depth 0 to
        // 0.75 h at depth 1, less a small jitter.
        house.ground = (0.92 - 0.17 * m - 0.03 * hash01(905, i)) * h;
        house.wall = (0.2 + 0.1 * hash01(902, i)) * h * k;
        // A gable's roof is also bound to its width, so a narrow house doesn't get a needle: a
        // rise of 0.62 W over half the width is a slope of 1.24 at most.
        house.roof = house.gable ? std::min(0.62 * W, 0.34 * h * k) : (0.22 + 0.05 * hash01(903, i)) * h * k;
        house.depth = m;
        house.index = i;
        // Has to come after the measures, index and gable flag are set, since windows and chimney
        // are derived from them.
        layOut(shape, house);
        houses.push_back(std::move(house));
        x -= W / 2;
        // A pine takes an extra 0.22 units of the row, so the next house moves left to make room.
        // Its base lies slightly below the neighbouring house's foot.
        if (hash01(907, i) > 0.45) {
            pines.push_back({QPointF(x - 0.12 * a * k, houses.back().ground + 0.02 * h),
                             (0.36 + 0.16 * hash01(908, i)) * h * k, i});
            x -= 0.22 * a * k;
        }
        x -= (0.08 + 0.12 * hash01(904, i)) * a * k;
    }
    // Houses were made nearest first; reversed, a plain loop paints far ones before the near ones
    // that may overlap them. The pines keep their creation order.
    std::reverse(houses.begin(), houses.end());
    houses_ = std::move(houses);
    pines_ = std::move(pines);
}

// Places everything relative to the eaves line ye. Windows are appended, so the house must arrive
// with an empty list.
void WinterVillagePlate::layOut(const PlateShape& shape, House& house) {
    const double W = house.width;
    const double ye = house.ground - house.wall;
    const double top = ye + 0.21 * house.wall;
    const double bottom = ye + 0.63 * house.wall;
    // A window by the buttons is dropped rather than moved. The list then closes up, so the index
    // given to flicker() is the position among the kept windows, not a fixed place on the wall.
    const auto add = [&](double cx, double width, double y0, double y1) {
        const QRectF r(QPointF(cx - width / 2, y0), QPointF(cx + width / 2, y1));
        if (!nearButtons(shape, r)) {
            house.windows.push_back(r);
        }
    };
    if (house.gable) {
        add(house.x, 0.26 * W, top, bottom);
        // The small attic window sits wholly above the eaves, its lower edge 0.22 of the roof
        // height over them. paintStill() relies on this to tell it from the wall windows.
        const double cy = ye - 0.32 * house.roof;
        add(house.x, 0.14 * W, cy - 0.1 * house.roof, cy + 0.1 * house.roof);
    } else {
        add(house.x - 0.24 * W, 0.18 * W, top, bottom);
        add(house.x + 0.24 * W, 0.18 * W, top, bottom);
    }
    // Chimney and smoke origin are set together or not at all. With the apex at y = 20 and a roof
    // 10 high, a gable's chimney spans 20.2 to 28, beside the slope, while a long-side one spans
    // 15.2 to 20.2, standing on the ridge. Smoke leaves 0.6 above the top.
    if (hash01(913, house.index) > 0.2) {
        const double xc = house.gable ? house.x + 0.28 * W : house.x - 0.26 * W;
        const double A = house.apex();
        const double R = house.roof;
        const double ct = house.gable ? A + 0.02 * R : A - 0.48 * R;
        const double cb = house.gable ? A + 0.8 * R : A + 0.02 * R;
        house.chimney = QRectF(QPointF(xc - 0.06 * W, ct), QPointF(xc + 0.06 * W, cb));
        house.smoke = QPointF(xc, ct - 0.06 * R);
    }
}

// The halo goes down first so that the pane, bars and frame stay crisp over it. Depth D halves the
// halo at most and turns the pane's colours duller.
void WinterVillagePlate::window(canvas::Canvas& canvas, const QRectF& r, double q, double D) {
    softGlow(canvas, r.center(), Color(0xFFFFB24Du).withOpacity(0.3 * (1 - 0.5 * D)), 1.5 * r.width());
    canvas.drawRect(r, gradientPaint(radial(r.center(),
                                            {Color::lerp(0xFFFFE6ACu, 0xFFE9B060u, D),
                                             Color::lerp(0xFFFFB24Du, 0xFFB07A44u, D)},
                                            0.7 * std::max(r.width(), r.height()))));
    // The lower bounds on the stroke widths keep bars and frame visible on small or distant
    // houses, where q would thin them to almost nothing.
    const Paint bar = Paint::stroke(std::max(0.6 * q, 0.45), 0xFF2A1B16u);
    canvas.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()), bar);
    canvas.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()), bar);
    canvas.drawRect(r, Paint::stroke(std::max(0.75 * q, 0.5), 0xFF2A1B16u));
}

void WinterVillagePlate::chimney(canvas::Canvas& canvas, const House& house,
                                 const std::function<Color(Color)>& fade) {
    if (!house.chimney) {
        return;
    }
    const QRectF c = *house.chimney;
    const double cw = c.width();
    const double R = house.roof;
    canvas.drawRect(c, across(c, fade(0xFF7A4434u), fade(0xFF3E201Au)));
    // The snow cap overhangs the shaft by 18 % of its width on both sides and straddles its top
    // edge, hiding the flat end.
    canvas.drawRRect(
        canvas::RRect::fromRectAndRadius(QRectF(QPointF(c.left() - 0.18 * cw, c.top() - 0.07 * R),
                                                QPointF(c.right() + 0.18 * cw, c.top() + 0.05 * R)),
                                         0.35 * cw),
        paintOf(fade(0xFFE8EEF8u)));
}

void WinterVillagePlate::steeple(canvas::Canvas& canvas, const PlateShape& shape) {
    const double h = shape.height();
    const double s = shape.scale();
    const double a = villageUnit(shape);
    // Normally 3.3 units in from the right; on short plates the second term keeps the steeple
    // right of artTo, the end of the fade range.
    const double xs = std::max(shape.width() - 3.3 * a, artTo(shape) + 0.3 * a);
    const double t = 0.17 * a;
    const auto hazed = [](Color c) { return Color::lerp(c, kHaze, 0.5); };
    const QRectF tower(QPointF(xs - t / 2, 0.34 * h), QPointF(xs + t / 2, 0.84 * h));
    canvas.drawRect(tower, across(tower, hazed(0xFF5A5470u), hazed(0xFF3A3450u)));
    const double bw = 0.38 * t;
    // The lit opening is the one part drawn without haze, so it stands out from the dulled tower.
    // Its arch is a half circle as wide as the opening, set on straight sides.
    const QRectF belfry(xs - bw / 2, 0.42 * h - 0.035 * h, bw, 0.07 * h);
    Path arch;
    arch.moveTo(belfry.left(), belfry.bottom());
    arch.arcTo(QRectF(belfry.left(), belfry.top(), bw, bw), kPi, kPi);
    arch.lineTo(belfry.right(), belfry.bottom());
    arch.close();
    canvas.drawPath(arch, paintOf(0xFFE9A85Au));
    Path spire;
    // The spire's base dips half a pixel into the tower so no seam of sky shows between them; the
    // snow ledge drawn later lies across this joint.
    const QPointF spireL(xs - 0.62 * t, 0.34 * h + 0.5);
    const QPointF top(xs, 0.08 * h);
    const QPointF points[] = {spireL, top, QPointF(xs + 0.62 * t, 0.34 * h + 0.5)};
    spire.addPolygon(points, true);
    canvas.drawPath(spire, paintOf(hazed(0xFF241D30u)));
    Path snow;
    // Shares the spire's left edge and tip but ends at -0.38 t, leaving snow on a thin left strip
    // only.
    const QPointF snowPoints[] = {spireL, top, QPointF(xs - 0.38 * t, 0.34 * h + 0.5)};
    snow.addPolygon(snowPoints, true);
    canvas.drawPath(snow, paintOf(hazed(0xFFDDE5F2u)));
    canvas.drawRRect(
        canvas::RRect::fromRectAndRadius(
            QRectF(QPointF(xs - 0.66 * t, 0.328 * h), QPointF(xs + 0.66 * t, 0.352 * h)), 0.012 * h),
        paintOf(hazed(0xFFE8EEF8u)));
    canvas.drawLine(top, QPointF(xs, 0.04 * h), Paint::stroke(0.6 * s, hazed(0xFF241D30u)));
}

// Paints one house from back to front. The roof branch fills shared lists: snow and icicle anchors
// for both kinds, the eave band for the long side alone. The shared end of the method then draws
// them.
void WinterVillagePlate::house(canvas::Canvas& canvas, const PlateShape& shape, const House& house) const {
    const double h = shape.height();
    const double X = house.x;
    const double W = house.width;
    const double G = house.ground;
    const double V = house.wall;
    const double R = house.roof;
    const double A = house.apex();
    const double E = house.eave();
    const double D = house.depth;
    const int i = house.index;
    // Haze reaches 70 % at the greatest depth, so the farthest houses still differ a little from
    // the air around them. chimney() gets the same function and matches the walls.
    const auto fade = [D](Color c) { return Color::lerp(c, kHaze, 0.7 * D); };
    const double q = shape.scale() * (1 - 0.35 * D);
    const double B = X - W / 2 - E;
    const double C = X + W / 2 + E;

    // Behind the wall and roof, which then cover the lower part of the shaft. The long-side
    // chimney stands on the ridge and is drawn after the snow instead.
    if (house.gable) {
        chimney(canvas, house, fade);
    }
    Path wall;
    // The wall continues 0.06 h below the foot, so where the snow bank rises against a near house
    // no gap opens under it.
    wall.addRect(QRectF(QPointF(X - W / 2, G - V), QPointF(X + W / 2, G + 0.06 * h)));
    if (house.gable) {
        // The triangle overlaps the wall by half a pixel to avoid a seam, and its peak stays 0.08
        // R under the apex, where the roof band covers it.
        const QPointF gable[] = {QPointF(X - W / 2, G - V + 0.5), QPointF(X, A + 0.08 * R),
                                 QPointF(X + W / 2, G - V + 0.5)};
        wall.addPolygon(gable, true);
    }
    const QRectF wb = wall.bounds();
    canvas.drawPath(wall, house.timbered ? across(wb, fade(0xFF5E5872u), fade(0xFF433E58u))
                                         : across(wb, fade(0xFF4A3842u), fade(0xFF2E2230u)));
    // Posts and logs are drawn up to the apex and across the full width; the clip cuts them to the
    // wall's outline, gable included.
    canvas.save();
    canvas.clipPath(wall);
    if (house.timbered) {
        const double lw = std::max(0.045 * W, 0.7);
        const Paint timber = Paint::stroke(lw, fade(0xFF2A2030u));
        for (const double px : {X - 0.47 * W, X, X + 0.47 * W}) {
            // No middle post on a gable, whose windows sit on the centre line. The comparison is
            // exact because the list holds X itself.
            if (house.gable && px == X) {
                continue;
            }
            canvas.drawLine(QPointF(px, A), QPointF(px, G + 0.06 * h), timber);
        }
        canvas.drawLine(QPointF(X - W / 2, G - V + lw / 2), QPointF(X + W / 2, G - V + lw / 2), timber);
        if (house.gable) {
            canvas.drawLine(QPointF(X - 0.25 * W, G - V), QPointF(X - 0.06 * W, G - V - 0.5 * R), timber);
            canvas.drawLine(QPointF(X + 0.25 * W, G - V), QPointF(X + 0.06 * W, G - V - 0.5 * R), timber);
        }
    } else {
        const Paint log = Paint::stroke(0.4 * q, Color::lerp(0x40000000u, kHaze, 0.7 * D));
        // Log joints rise from the foot in steps of 0.16 V until they reach the apex. For V = 10
        // and R = 12 the step is 1.6 and the limit 22, so n runs from 0 to 13. The wall height
        // must be positive for y to advance.
        for (int n = 0;; ++n) {
            const double y = G - 0.16 * V * n;
            if (!(y > A)) {
                break;
            }
            canvas.drawLine(QPointF(X - W / 2, y), QPointF(X + W / 2, y), log);
        }
    }
    canvas.restore();
    for (const QRectF& r : house.windows) {
        window(canvas, r, q, D);
    }

    Path snow;
    std::vector<QPointF> anchors;
    Path eaveBand;
    if (house.gable) {
        const double yb = G - V + 0.12 * R;
        // A chevron: along the outer edge from left eave over the apex to the right, then back
        // along the inner edge. The eaves end 0.12 R below the wall top, which makes each slope
        // 1.12 R high.
        const QPointF band[] = {QPointF(B, yb),
                                QPointF(X, A),
                                QPointF(C, yb),
                                QPointF(C, yb + 0.09 * R),
                                QPointF(X, A + 0.117 * R),
                                QPointF(B, yb + 0.09 * R)};
        Path roof;
        roof.addPolygon(band, true);
        canvas.drawPath(roof, paintOf(fade(0xFF1E1826u)));
        // Snow for each slope, left then right, as two closed loops in one path.
        for (const int sigma : {-1, 1}) {
            const double H = sigma < 0 ? B : C;
            const double dx = H - X;
            const double dy = 1.12 * R;
            const double len = std::hypot(dx, dy);
            const QPointF dh(dx / len, dy / len);
            // Unit normal of the slope; the factor sigma flips it on the left so that on both
            // sides it points up and outward, and the snow thickens away from the roof.
            const QPointF n = QPointF(dy, -dx) * (sigma / len);
            snow.moveTo(X, A - 0.12 * R);
            for (int j = 0; j <= 14; ++j) {
                const double f = j / 14.0;
                // Noise varies the thickness between 0.13 R and 0.2 R at the ridge, thinning by 30
                // % towards the eave. The noise argument runs from -4 to -1 on the left and from 4
                // to 7 on the right, so the slopes don't mirror each other.
                const double T = R * (0.13 + 0.07 * noise1(914 + i, 3 * f + 4 * sigma)) * (1 - 0.3 * f);
                snow.lineTo(QPointF(X, A) + f * QPointF(dx, dy) + T * n);
            }
            // The snow reaches 0.7 E past the eave along the slope, then two curves roll it round
            // into a lip and back under the roof.
            const QPointF Pe = QPointF(H, yb) + 0.7 * E * dh;
            const QPointF c1 = Pe + QPointF(0.4 * E * dh.x(), 0);
            const QPointF e1 = Pe + QPointF(0, 0.09 * R);
            snow.quadraticBezierTo(c1.x(), c1.y(), e1.x(), e1.y());
            const QPointF c2 = Pe + QPointF(-0.6 * E * dh.x(), 0.12 * R);
            snow.quadraticBezierTo(c2.x(), c2.y(), H - 0.3 * E * dh.x(), yb + 0.036 * R);
            snow.lineTo(X, A + 0.027 * R);
            snow.close();
            // One icicle root under each lip, so a gable has exactly two.
            anchors.push_back(Pe + QPointF(-0.35 * E * dh.x(), 0.1 * R));
        }
    } else {
        const double ye = G - V;
        const QPointF trapezoid[] = {QPointF(B, ye), QPointF(B + 0.85 * R, A), QPointF(C - 0.85 * R, A),
                                     QPointF(C, ye)};
        Path roof;
        roof.addPolygon(trapezoid, true);
        canvas.drawPath(roof, paintOf(fade(0xFF1E1826u)));
        // The crest begins where the slope is 95 % climbed, as 0.8075 = 0.95 * 0.85, and the
        // outline leaves the straight slope at 80 %, as 0.68 = 0.8 * 0.85. The curve between
        // rounds the corner. The ridge must hold at least one point for front() below.
        const std::vector<QPointF> ridge =
            curve([&](double x) { return A - R * (0.1 + 0.1 * fbm(915 + i, x / (0.22 * W), 2)); },
                  B + 0.8075 * R, C - 0.8075 * R, 1);
        snow.moveTo(B - 0.25 * E, ye - 0.02 * R);
        snow.lineTo(B + 0.68 * R, A - 0.05 * R);
        snow.quadraticBezierTo(B + 0.8075 * R, A - 0.11 * R, ridge.front().x(), ridge.front().y());
        for (size_t k = 1; k < ridge.size(); ++k) {
            snow.lineTo(ridge[k]);
        }
        snow.quadraticBezierTo(C - 0.8075 * R, A - 0.11 * R, C - 0.68 * R, A - 0.05 * R);
        snow.lineTo(C + 0.25 * E, ye - 0.02 * R);
        snow.close();

        // Lower edge of the snow hanging over the eaves: two soft bulges across the width, shifted
        // by the house index so neighbours differ, with fine noise on top.
        const auto lower = [&](double x) {
            return ye + R * (0.1 + 0.08 * std::abs(std::sin(2 * kPi * (x - B) / (C - B) + i)) +
                             0.05 * fbm(916 + i, x / (0.12 * W), 2));
        };
        std::vector<QPointF> edge;
        const double x0 = C + 0.25 * E;
        const double x1 = B - 0.25 * E;
        // Sampled right to left because the band's top edge is drawn left to right; together they
        // close without crossing. The exact left end is added after the loop, which also keeps the
        // edge from being empty, as the clamp to n - 1 needs.
        for (double x = x0; x > x1; x -= 1) {
            edge.emplace_back(x, lower(x));
        }
        edge.emplace_back(x1, lower(x1));
        eaveBand.moveTo(B - 0.3 * E, ye - 0.06 * R);
        eaveBand.lineTo(C + 0.3 * E, ye - 0.06 * R);
        for (const QPointF& p : edge) {
            eaveBand.lineTo(p);
        }
        eaveBand.close();
        const int n = int(edge.size());
        for (int j = 0; j < 4; ++j) {
            // Five seeds per house for four tries, so no two houses share a draw: house 0 uses 0
            // to 3, house 1 uses 5 to 8.
            const int kappa = 5 * i + j;
            if (hash01(917, kappa) >= 0.35) {
                // Picks a point in the middle 70 % of the edge, away from the corners, and lifts
                // it half a pixel so the icicle's root overlaps the snow.
                const int at = std::clamp(int(std::floor(n * (0.15 + 0.7 * hash01(918, kappa)))), 0, n - 1);
                anchors.push_back(edge[size_t(at)] - QPointF(0, 0.5));
            }
        }
    }
    canvas.drawPath(snow, downOver(snow.bounds(), {fade(0xFFF3F7FCu), fade(0xFFD8E1F0u), fade(0xFFAFBEDBu)},
                                   {0, 0.5, 1}));
    if (!house.gable) {
        const QRectF eb = eaveBand.bounds();
        canvas.drawPath(
            eaveBand, downOver(eb, {fade(0xFFE6EDF8u), fade(0xFFB4C3E0u), fade(0xFF8C9DC6u)}, {0, 0.45, 1}));
        canvas.drawLine(QPointF(eb.left() + 0.3 * E, eb.top() + 0.02 * R),
                        QPointF(eb.right() - 0.3 * E, eb.top() + 0.02 * R),
                        Paint::stroke(0.5 * q, fade(0x59FFFFFFu)));
        if (house.chimney) {
            chimney(canvas, house, fade);
            const QRectF c = *house.chimney;
            const double cw = c.width();
            // A heap of snow across the chimney's foot, from 0.1 R above its lower edge to 0.06 R
            // below, hides where the shaft meets the roof.
            const QRectF heap(QPointF(c.center().x() - 1.05 * cw, c.bottom() - 0.02 * R - 0.08 * R),
                              QSizeF(2.1 * cw, 0.16 * R));
            canvas.drawOval(heap, gradientPaint(linear(QPointF(0, c.bottom() - 0.1 * R),
                                                       QPointF(0, c.bottom() + 0.06 * R),
                                                       {fade(0xFFF3F7FCu), fade(0xFFCAD5EAu)})));
        }
    }
    const double iota = std::max(0.7 * q, 0.45);
    for (size_t j = 0; j < anchors.size(); ++j) {
        const QPointF p = anchors[j];
        // Length varies from 0.08 R to 0.2 R. With at most four anchors, j + 7 i gives every
        // icicle of the village its own seed.
        const QPointF tip(p.x() + 0.1 * iota, p.y() + R * (0.08 + 0.12 * hash01(919, int(j) + 7 * i)));
        const QPointF tri[] = {QPointF(p.x() - iota, p.y()), QPointF(p.x() + iota, p.y()), tip};
        Path icicle;
        icicle.addPolygon(tri, true);
        canvas.drawPath(icicle, gradientPaint(linear(p, tip, {fade(0xFFDCE6F6u), fade(0x66A9BDE2u)})));
    }
}

void WinterVillagePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    build(shape);
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double yH = horizon(shape);
    fillDown(canvas, shape.rect(), {0xFF0A1130u, 0xFF1B2552u, 0xFF3E3F6Eu, 0xFF86688Au},
             {0, 0.4, 0.68, 0.92});
    ellipseGlow(canvas, QPointF(w - 2.6 * u, yH), 0x4DF0A890u, 4.6 * u, 0.32 * h);
    // The sky is already painted; hills, steeple, houses and bank go into a layer so that
    // fadeInLayer() can fade them out to the left without touching it.
    canvas.saveLayer(shape.rect(), Paint());
    canvas.drawPath(
        silhouette(curve([&](double x) { return hill(shape, x); }, -2, w + 2, 2), h),
        gradientPaint(linear(QPointF(0, yH - 0.14 * h), QPointF(0, h), {0xFF7180AAu, 0xFF3E4A78u})));
    const Paint far = paintOf(0xFF1E2750u);
    // Noise below 0.42 leaves clearings. Height grows from the threshold, so woods thin out
    // towards their edges: v = 0.62 gives 0.2 * 0.09 + 0.07 = 0.088 h plus up to 0.03 h.
    for (double x = -4; x < w + 4; x += 0.07 * u) {
        const double v = fbm(910, x / (1.1 * u), 4);
        if (v < 0.42) {
            continue;
        }
        // Seeded by position, so a tree keeps its form on every repaint at the same size.
        const auto seed = int(std::lround(x));
        pine(canvas, QPointF(x, hill(shape, x) + 0.03 * h),
             ((v - 0.42) * 0.09 + 0.07 + 0.03 * hash01(911, seed)) * h, far, seed);
    }
    steeple(canvas, shape);
    for (const House& h0 : houses_) {
        house(canvas, shape, h0);
    }
    const Paint needles = paintOf(0xFF16233Au);
    const Paint snowCaps = paintOf(0x73C6D2EAu);
    for (const Pine& p : pines_) {
        pine(canvas, p.base, p.height, needles, p.seed, &snowCaps);
    }
    // The bank heaps up against near houses. With the ground at 0.9 h it reaches 0.85 h at the
    // centre and about 0.883 h at the walls, where d is about 0.81. Beyond the heap the clamp
    // leaves the ground itself, so the bank is never lower than a near house's foot.
    const auto bank = [&](double x) {
        double y = h * (0.93 + 0.03 * (fbm(912, x / (0.7 * u)) - 0.5));
        for (const House& hs : houses_) {
            if (hs.depth <= 0.25) {
                const double d = (x - hs.x) / (0.62 * hs.width);
                y = std::min(y, hs.ground - 0.05 * h * std::clamp(1 - d * d, 0.0, 1.0));
            }
        }
        return y;
    };
    const Path snowBank = silhouette(curve(bank, -2, w + 2, 1), h + 2);
    canvas.drawPath(snowBank, gradientPaint(linear(QPointF(0, 0.84 * h), QPointF(0, h),
                                                   {0xFFC3CDE6u, 0xFF8391BCu, 0xFF6A79A6u})));
    // Pools of window light on the snow, clipped so that none spills over the walls above the
    // bank.
    canvas.save();
    canvas.clipPath(snowBank);
    for (const House& hs : houses_) {
        if (hs.depth > 0.5) {
            continue;
        }
        for (const QRectF& r : hs.windows) {
            // True for wall windows only: an attic window ends above the eaves and casts no pool.
            if (r.bottom() >= hs.ground - hs.wall) {
                ellipseGlow(canvas, QPointF(r.center().x(), hs.ground + 0.02 * h), 0x66FFB24Du,
                            0.4 * hs.width, 0.06 * h);
            }
        }
    }
    canvas.restore();
    fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));
    // Drawn after the fade, over sky and art alike: darkens the lower left of the plate and clears
    // by artTo.
    canvas.drawRect(QRectF(QPointF(0, 0.62 * h), QPointF(w, h)),
                    gradientPaint(linear(QPointF(0, 0), QPointF(artTo(shape), 0),
                                         {0xCC0C1428u, 0x660C1428u, 0x000C1428u})));
}

// Mixes a slow noise with a faster one at 70 to 30. The slow noise is one curve read at an offset
// per window and house, so windows don't pulse together. Noise from 0 to 1 gives 0.04 to 0.3, and
// depth 1 leaves 40 % of that.
std::optional<double> WinterVillagePlate::flicker(const House& house, int i, double t) {
    const int seed = house.index;
    if (hash01(920, i + 7 * seed) < 0.4) {
        return std::nullopt;
    }
    const double e = 1.7 * i + 3.1 * seed + 1.2 * t;
    const double g = 2.3 * i + 3.7 * t;
    return ((0.7 * noise1(921, e) + 0.3 * noise1(922 + seed, g)) * 0.26 + 0.04) * (1 - 0.6 * house.depth);
}

WinterVillagePlate::Glow WinterVillagePlate::puff(const PlateShape& shape, const House& house, int i,
                                                  double t) {
    const double h = shape.height();
    const double b = 1 - 0.4 * house.depth;
    // A phase per house keeps chimneys out of step. Puffs follow each other 6 / 32 = 0.1875 s
    // apart.
    const double tau = 6 * hash01(923, house.index) + t;
    double age = std::fmod(6.0 * i / 32 + tau, 6.0);
    // fmod keeps the sign of its first argument, so a negative time needs this to bring the age
    // back into 0 to 6.
    if (age < 0) {
        age += 6;
    }
    const double e = age / 6;
    // Birth time stays constant while a puff lives, so its sway has a fixed phase of its own and
    // changes when the slot starts a new puff.
    const double born = t - age;
    const QPointF origin = house.smoke.value_or(QPointF());
    // Drift to the left grows with the square of age while the rise is quickest at the start,
    // bending the plume over. The sway starts at zero, so puffs leave from the chimney's mouth.
    const QPointF centre(
        origin.x() - 0.42 * h * b * e * e + std::sin(4.5 * e + 0.35 * born + house.index) * 0.05 * h * b * e,
        origin.y() - std::pow(e, 0.85) * 0.7 * h * b);
    // Opacity climbs from zero over the first tenth of life, 0.6 s, and falls back to zero at the
    // end, so the jump from old age to birth can't be seen.
    return {centre, (0.16 * e + 0.06) * h * b, std::min(e / 0.1, 1.0) * std::pow(1 - e, 1.6) * 0.19 * b, e};
}

std::optional<WinterVillagePlate::Glow> WinterVillagePlate::flake(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double scale = shape.scale();
    // Fall and drift are separate cycles: a fall takes about 7.7 to 12.5 s, a drift across about
    // 67 s.
    const double fp = frac(hash01(926, i) + (0.05 * hash01(925, i) + 0.08) * t);
    const double dp = frac(hash01(927, i) + 0.015 * t);
    // Moves from 1.02 w to 0.22 w with a small sway, and from 0.08 h above the plate to 0.07 h
    // below it, so a fall starts and ends out of sight.
    const QPointF p((1.02 - 0.8 * dp) * w + 4 * scale * std::sin((hash01(928, i) + 0.8) * t + i),
                    (1.15 * fp - 0.08) * h);
    if (w >= 200) {
        const QRectF k = shape.controls().adjusted(-8, -8, 8, 8);
        const QRectF r(p.x() - 0.1, p.y() - 0.1, 0.2, 0.2);
        if (r.right() > k.left() && k.right() > r.left() && r.bottom() > k.top() && k.bottom() > r.top()) {
            return std::nullopt;
        }
    }
    // Smoothstep between artFrom and artTo: flakes vanish towards the left instead of stopping at
    // a line. A quarter of the way in, s = 0.0625 * 2.5, about 0.16.
    const double from = artFrom(shape);
    double s = std::clamp((p.x() - from) / (artTo(shape) - from), 0.0, 1.0);
    s = s * s * (3 - 2 * s);
    const double sv = std::sin(kPi * fp);
    // Zero at both ends of the fall, which hides the jump from bottom to top.
    const double v = fp > 0 && fp < 1 ? sv * sv : 0;
    const double opacity = s * v * (0.4 * hash01(929, i) + 0.6);
    // Written as a negation so that a NaN opacity is dropped too.
    if (!(opacity > 0.02)) {
        return std::nullopt;
    }
    return Glow{p, (0.8 * hash01(930, i) + 0.9) * scale, opacity, 0};
}

void WinterVillagePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    build(shape);
    const double scale = shape.scale();
    // Both batches must accept the canvas, or every glow is drawn directly; the rest of the pass
    // depends on this one flag.
    const bool byHand = windowGlows_.begin(canvas, shape.size, BlendMode::Plus) &&
                        smokeGlows_.begin(canvas, shape.size, BlendMode::SrcOver);
    windowPaint_.shader.reset();
    for (const House& house : houses_) {
        for (size_t i = 0; i < house.windows.size(); ++i) {
            const std::optional<double> level = flicker(house, int(i), t);
            if (!level) {
                continue;
            }
            const QRectF& r = house.windows[i];
            // softGlow() below is handed this same paint, so a shader from the previous window
            // must be cleared before the pane is filled with plain colour.
            windowPaint_.shader.reset();
            windowPaint_.color = Color(0xFFFFA03Cu).withOpacity(*level);
            // Inset by half a scaled pixel to keep the light off the frame that the still pass
            // drew.
            canvas.drawRect(r.adjusted(0.5 * scale, 0.5 * scale, -0.5 * scale, -0.5 * scale), windowPaint_);
            const Color glow = Color(0xFFFF8C28u).withOpacity(0.45 * *level);
            if (byHand) {
                windowGlows_.addSoftStill(r.center(), glow, 1.3 * r.width(), 1.3 * r.width(),
                                          windowPaint_.color.opacity());
            } else {
                softGlow(canvas, r.center(), glow, 1.3 * r.width(), &windowPaint_);
            }
        }
    }
    // GlowRamp::draw's glows, each skipped as it skips them.
    const auto ramp = [&](const GlowRamp& ramp, Paint& paint, const Glow& g, double stretch) {
        if (!byHand) {
            ramp.draw(canvas, paint, g.centre, g.radius, g.rampPos, g.opacity, 0, stretch);
        } else if (g.opacity > 0.004 && g.radius > 0.05) {
            smokeGlows_.add(ramp.shaderAt(g.rampPos), std::clamp(g.opacity, 0.0, 1.0), g.centre,
                            stretch * g.radius, g.radius);
        }
    };
    // Smoke before snow: these glows are laid over each other in order, so flakes pass in front of
    // the plumes.
    for (const House& house : houses_) {
        if (!house.smoke) {
            continue;
        }
        for (int i = 0; i < 32; ++i) {
            ramp(smokeRamp_, smokePaint_, puff(shape, house, i, t), 1.25);
        }
    }
    for (int i = 0; i < 16; ++i) {
        if (const std::optional<Glow> g = flake(shape, i, t)) {
            ramp(snowRamp_, snowPaint_, Glow{g->centre, g->radius, g->opacity, 0}, 1);
        }
    }
    // Window light first, then smoke and snow over it, the same order as when each glow is drawn
    // directly.
    if (byHand) {
        windowGlows_.lay(canvas);
        smokeGlows_.lay(canvas);
    }
}

std::unique_ptr<NameplateArt> makeWinterVillagePlate() {
    return std::make_unique<WinterVillagePlate>();
}

}  // namespace zt::cosmetics
