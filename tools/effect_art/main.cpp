// effect_art [folder]: draws the effect pictures (default folder app/assets/cosmetics/effects), each
// as a chat and a card page in WebP:
// - "moon": the full moon the moon phases effect lays its shadow over (192 and 96 px squares, the lit
//   disc filling the square inside a 2-pixel transparent margin: a pale, slightly darker limb, soft
//   grey seas and a few rayed craters);
// - "filigree_corner": the moon set's silver corner ornament (391 × 404 and 159 × 164, the aspect the
//   frame and the bubble draw it at), two tapering lines along the top and left edges with curls
//   and a scroll, and a ring round the point (0.147, 0.13) where the painters put their star;
// - "rose_petals": the rosefall scene's sprite sheets (600 × 300 and 264 × 132), six petal shapes
//   across in the cells the scene reads, three shades down (face-on, turned, nearly edge-on).
// Everything comes from fixed numbers and hashes, so a rerun writes the same pixels. The output is
// committed; the build only reads it.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/rose_petals_effect.h"
#include "core/cosmetics/rosefall.h"

namespace {

using zt::cosmetics::hash01;

// ---- The moon ----

// Smooth value noise on the plane, in [0, 1).
double noise2(double x, double y, int seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = std::int64_t(fx);
    const auto iy = std::int64_t(fy);
    const auto at = [&](std::int64_t a, std::int64_t b) { return hash01(a + 7919 * b, seed); };
    const auto ease = [](double f) { return f * f * (3 - 2 * f); };
    const double sx = ease(x - fx);
    const double sy = ease(y - fy);
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

double fbm(double x, double y, int seed) {
    double sum = 0;
    double amp = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amp * noise2(x, y, seed + octave);
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / 0.9375;
}

struct Crater {
    double x, y, radius;
};

// Where the craters sit on the unit disc (the bright rayed one low on the left).
constexpr Crater kCraters[] = {{-0.18, 0.62, 0.09},  {0.42, -0.28, 0.07}, {0.12, 0.18, 0.05},
                               {-0.52, -0.12, 0.06}, {0.58, 0.36, 0.05},  {-0.05, -0.6, 0.045},
                               {0.3, 0.66, 0.04}};

// The lit moon's colour at unit disc point (x, y), opaque.
QRgb moonAt(double x, double y) {
    const double z = std::sqrt(std::max(0.0, 1 - x * x - y * y));
    // Seas: large soft patches, mostly on the upper left half.
    const double seas = fbm(1.6 * x + 3.1, 1.6 * y + 1.7, 11) + 0.18 * (-x - y);
    double sea = std::clamp((seas - 0.52) / 0.16, 0.0, 1.0);
    sea = sea * sea * (3 - 2 * sea);
    // Fine grain over everything.
    const double grain = fbm(9 * x, 9 * y, 23) - 0.5;
    double light = 0.93 - 0.2 * sea + 0.035 * grain;
    for (const Crater& k : kCraters) {
        const double d = std::hypot(x - k.x, y - k.y) / k.radius;
        if (d < 1) {
            light -= 0.08 * (1 - d * d);  // the floor
        } else if (d < 1.35) {
            light += 0.06 * (1 - (d - 1) / 0.35);  // the bright rim
        }
    }
    // The rays of the first crater.
    {
        const Crater& k = kCraters[0];
        const double dx = x - k.x;
        const double dy = y - k.y;
        const double d = std::hypot(dx, dy);
        const double a = std::atan2(dy, dx);
        const double ray = std::pow(std::abs(std::sin(7 * a + 0.6 * std::sin(3 * a))), 18);
        light += 0.05 * ray * std::max(0.0, 1 - d / 0.55);
    }
    // A slightly darker, warmer limb.
    light *= 0.8 + 0.2 * std::pow(z, 0.45);
    light = std::clamp(light, 0.0, 1.0);
    const auto channel = [&](double tint) {
        return int(std::lround(255 * std::clamp(light * tint, 0.0, 1.0)));
    };
    return qRgb(channel(1.0), channel(0.985 - 0.03 * sea), channel(0.93 + 0.02 * sea));
}

QImage moon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double half = (side - 4) / 2.0;
    const double centre = side / 2.0;
    constexpr int kSub = 4;  // samples per pixel side, for a smooth rim
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            double r = 0;
            double g = 0;
            double b = 0;
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double x = (px + (sx + 0.5) / kSub - centre) / half;
                    const double y = (py + (sy + 0.5) / kSub - centre) / half;
                    if (x * x + y * y > 1) {
                        continue;
                    }
                    const QRgb c = moonAt(x, y);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    ++inside;
                }
            }
            if (inside == 0) {
                continue;
            }
            const double n = kSub * kSub;
            // Premultiplied: the sums over all samples, the outside ones counting as transparent.
            image.setPixel(px, py,
                           qRgba(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)),
                                 int(std::lround(255.0 * inside / n))));
        }
    }
    return image;
}

// ---- The filigree corner ----

// A tapering stroke along `path` from width `from` to `to`, in `pieces` segments.
void taper(QPainter& p, const QPainterPath& path, double from, double to, const QBrush& brush,
           int pieces = 48) {
    for (int i = 0; i < pieces; ++i) {
        const double a = double(i) / pieces;
        const double b = double(i + 1) / pieces;
        QPen pen(brush, from + (to - from) * (a + b) / 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawLine(path.pointAtPercent(a), path.pointAtPercent(b));
    }
}

// A curl: a spiral of `turns` from its outer end at angle `start` about `centre`, shrinking to 30 %.
QPainterPath curl(QPointF centre, double radius, double start, double turns, bool clockwise) {
    QPainterPath path;
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        const double u = double(i) / kSteps;
        const double a = start + (clockwise ? 1 : -1) * 2 * M_PI * turns * u;
        const double rho = radius * (1 - 0.7 * u);
        const QPointF q = centre + rho * QPointF(std::cos(a), std::sin(a));
        i == 0 ? path.moveTo(q) : path.lineTo(q);
    }
    return path;
}

// The ornament in units of the box width (the box is 1 wide and 404/391 high), drawn twice: a dark
// outline, then the silver.
void filigree(QPainter& p, double w, const QBrush& brush, double grow) {
    const double h = w * 404.0 / 391.0;
    const auto at = [&](double x, double y) { return QPointF(x * w, y * w); };
    // The two edge lines, from the corner outwards, thinning.
    QPainterPath top;
    top.moveTo(at(0.06, 0.055));
    top.cubicTo(at(0.3, 0.04), at(0.6, 0.05), at(0.94, 0.035));
    QPainterPath left;
    left.moveTo(at(0.055, 0.06));
    left.cubicTo(at(0.04, 0.3), at(0.05, 0.6), at(0.035, h / w - 0.06));
    taper(p, top, 0.03 * w + grow, 0.004 * w + grow, brush);
    taper(p, left, 0.03 * w + grow, 0.004 * w + grow, brush);
    QPainterPath top2;
    top2.moveTo(at(0.26, 0.09));
    top2.cubicTo(at(0.4, 0.085), at(0.55, 0.095), at(0.7, 0.082));
    QPainterPath left2;
    left2.moveTo(at(0.09, 0.26));
    left2.cubicTo(at(0.085, 0.4), at(0.095, 0.55), at(0.082, 0.7));
    taper(p, top2, 0.012 * w + grow, 0.003 * w + grow, brush);
    taper(p, left2, 0.012 * w + grow, 0.003 * w + grow, brush);
    // The scroll off the corner and the curls along both arms (mirrored about the diagonal).
    for (const bool mirrored : {false, true}) {
        const auto m = [&](double x, double y) { return mirrored ? at(y, x) : at(x, y); };
        QPainterPath stem;
        stem.moveTo(m(0.07, 0.07));
        stem.cubicTo(m(0.2, 0.09), m(0.3, 0.16), m(0.32, 0.24));
        taper(p, stem, 0.016 * w + grow, 0.008 * w + grow, brush, 24);
        const QPointF c = mirrored ? at(0.27, 0.31) : at(0.31, 0.27);
        const double start = mirrored ? M_PI / 2 - 0.3 : -0.3;
        taper(p, curl(c, 0.05 * w, start, 1.2, !mirrored), 0.008 * w + grow, 0.003 * w + grow, brush, 40);
        for (const double along : {0.5, 0.74}) {
            const QPointF cc = m(along, 0.13);
            taper(p, curl(cc, 0.035 * w, mirrored ? M_PI : -M_PI / 2, 0.9, !mirrored), 0.007 * w + grow,
                  0.002 * w + grow, brush, 32);
            QPainterPath leaf;
            leaf.moveTo(m(along - 0.07, 0.055));
            leaf.quadTo(m(along - 0.05, 0.11), m(along - 0.02, 0.13));
            taper(p, leaf, 0.006 * w + grow, 0.002 * w + grow, brush, 16);
        }
    }
    // The ring round the star point and three beads along the diagonal.
    p.setPen(QPen(brush, 0.011 * w + grow));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at(0.147, 0.13), 0.05 * w, 0.05 * w);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    for (int k = 0; k < 3; ++k) {
        const double d = 0.2 + 0.06 * k;
        p.drawEllipse(at(d, d), 0.012 * w + grow / 2, 0.012 * w + grow / 2);
    }
}

QImage filigreeCorner(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(2, 2);  // the 2-pixel margin the painters cut away
    const double w = width - 4;
    filigree(p, w, QColor(0x3A, 0x4C, 0x86, 150), 0.012 * w);
    QLinearGradient silver(QPointF(0, 0), QPointF(w, w));
    silver.setColorAt(0, QColor(0xF6, 0xF8, 0xFF));
    silver.setColorAt(0.5, QColor(0xB4, 0xC0, 0xDE));
    silver.setColorAt(1, QColor(0xE4, 0xEA, 0xFA));
    filigree(p, w, silver, 0);
    p.end();
    return image;
}

// ---- Rose petal sheets ----

QImage rosePetals(const zt::cosmetics::RosefallScene::Page::Sheet& sheet) {
    QImage image(sheet.width, sheet.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath& petal = zt::cosmetics::RosePetalsEffect::unitRosePetal().qpath();
    const QPainterPath& fold = zt::cosmetics::RosePetalsEffect::fold().qpath();
    const QRectF bounds = petal.boundingRect();
    // The six shapes: a turn within the cell and a squeeze across, so the sheet is not six copies.
    static constexpr double kTurn[6] = {0, 0.35, -0.25, 0, 0.5, -0.15};
    static constexpr double kSqueeze[6] = {1, 0.92, 1, 0.55, 1, 0.75};
    static constexpr QRgb kBase[4] = {0xFF2A0109, 0xFF7A0A1D, 0xFFA8122C, 0xFFD23A54};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            const QRectF cell = sheet.cells.at(std::size_t(column + row * 6)).adjusted(1, 1, -1, -1);
            p.save();
            p.translate(cell.center());
            // Fit the turned, squeezed petal into the cell.
            QTransform shape;
            shape.rotateRadians(kTurn[column]);
            shape.scale(kSqueeze[column], 1);
            shape.translate(0, -bounds.center().y());
            const QRectF turned = shape.map(petal).boundingRect();
            const double fit = std::min(cell.width() / turned.width(), cell.height() / turned.height());
            p.scale(fit, fit);
            p.translate(-turned.center());
            p.setTransform(shape, true);
            // Deeper shades down the rows, as the petal turns away.
            const double dark = 0.22 * row;
            QLinearGradient tone(QPointF(0, 0), QPointF(0, -1));
            static constexpr double kStops[4] = {0, 0.42, 0.78, 1};
            for (int k = 0; k < 4; ++k) {
                const QColor c = QColor::fromRgba(kBase[k]);
                tone.setColorAt(kStops[k],
                                QColor::fromRgbF(c.redF() * (1 - dark) + 0.08 * dark, c.greenF() * (1 - dark),
                                                 c.blueF() * (1 - dark) + 0.04 * dark));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(tone);
            p.drawPath(petal);
            QLinearGradient lip(QPointF(0, -1), QPointF(0, -0.7));
            lip.setColorAt(0, QColor(0xFF, 0x9A, 0xAE, int(179 * (1 - 0.4 * row))));
            lip.setColorAt(1, QColor(0xFF, 0x9A, 0xAE, 0));
            p.setBrush(lip);
            p.drawPath(petal);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0x1E, 0x00, 0x08, 115), 0.05, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(fold);
            p.setPen(QPen(QColor(0xFF, 0x96, 0xA8, 71), 0.035, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(petal);
            p.restore();
        }
    }
    p.end();
    return image;
}

bool write(const QImage& image, const QString& path) {
    QImageWriter writer(path, "webp");
    writer.setQuality(92);
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/assets/cosmetics/effects");
    QDir().mkpath(folder);
    using zt::cosmetics::RosefallScene;
    const auto at = [&](const char* name) -> QString {
        return folder + QLatin1Char('/') + QLatin1String(name);
    };
    bool ok = write(moon(192), at("moon_card.webp"));
    ok = write(moon(96), at("moon_chat.webp")) && ok;
    ok = write(filigreeCorner(391, 404), at("filigree_corner_card.webp")) && ok;
    ok = write(filigreeCorner(159, 164), at("filigree_corner_chat.webp")) && ok;
    ok = write(rosePetals(RosefallScene::Page::cardSheet()), at("rose_petals_card.webp")) && ok;
    ok = write(rosePetals(RosefallScene::Page::chatSheet()), at("rose_petals_chat.webp")) && ok;
    return ok ? 0 : 1;
}
