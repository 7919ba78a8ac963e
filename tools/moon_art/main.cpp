// moon_art [folder]: draws the two pictures of the full moon that the moon phases effect lays its
// shadow over ("moon_card.webp", 192 px, for discs of 91.2 device pixels and more, and
// "moon_chat.webp", 96 px; default folder app/assets/cosmetics/effects). Each is a square with the
// lit disc filling it inside a 2-pixel transparent margin: a pale, slightly darkened limb, soft grey
// seas and a handful of rayed craters, all from fixed hashes so a rerun writes the same pixels. The
// output is committed; the build only reads it.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cosmetics/cosmetic_art.h"

namespace {

using zt::cosmetics::hash01;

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

// Where the craters sit on the unit disc (the bright rayed one low on the left, as on the real face).
constexpr Crater kCraters[] = {{-0.18, 0.62, 0.09},  {0.42, -0.28, 0.07}, {0.12, 0.18, 0.05},
                               {-0.52, -0.12, 0.06}, {0.58, 0.36, 0.05},  {-0.05, -0.6, 0.045},
                               {0.3, 0.66, 0.04}};

// The lit moon's colour at unit disc point (x, y), premultiplied by nothing (opaque).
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
    return qRgb(channel(1.0), channel(0.985 - 0.03 * sea), channel(0.93 - 0.02 * sea + 0.04 * sea));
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
    const bool ok = write(moon(192), folder + QStringLiteral("/moon_card.webp")) &&
                    write(moon(96), folder + QStringLiteral("/moon_chat.webp"));
    return ok ? 0 : 1;
}
