// The moonbeams scene and the midnight sparks nameplate.

#include "core/cosmetics/moon_night.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/nameplates_more.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::addSaturated;
using canvas::Color;

namespace {

constexpr double kTau = 2 * M_PI;

const GlowRamp& mistRamp() {
    static const GlowRamp ramp({0x002A4DB8, 0xFF2A4DB8, 0xFF4E72D8}, 0.22, 4);
    return ramp;
}

// Beam i's turn and opacity at t, about the source beyond the card's corner.
std::pair<double, double> beamAt(int i, double t, bool dark) {
    const double a = std::sin(kTau * t / (3 * i + 11) + i);
    const double b = std::sin(kTau * t / (2.3 * i + 7) + 2 * i);
    return {0.62 + 0.2 * i + 0.05 * hash01(i, 431) + 0.025 * a, (dark ? 0.16 : 0.1) * (0.55 + 0.45 * b)};
}

// The colours of a beam's gradient along its length, at kBeamStops.
std::vector<Color> beamColours(bool dark) {
    const Color colour = dark ? Color(0xFF96B2FF) : Color(0xFF4668D6);
    return {colour.withAlpha(0), colour, colour.withOpacity(0.6), colour.withAlpha(0)};
}
const std::vector<double> kBeamStops = {0.12, 0.35, 0.6, 0.85};

// The beam's half-width grows by g per unit of its length.
double beamSpread(int i) {
    return 0.035 + 0.025 * hash01(i, 432);
}

// The share of a pixel on the inner side of an edge whose inward unit normal is (nx, ny), the
// pixel's centre lying `s` inside it (`share`): the area of a unit square cut by a straight line,
// with the measures that depend on the normal alone worked out once a side.
struct SideCut {
    double hi = 1;
    double lo = 0;
    double p = 0.5;     // how far inside a centre lies when the pixel is whole
    double q = 0.5;     // up to where the share is linear in s
    double corner = 0;  // 2·hi·lo
    SideCut() = default;
    SideCut(double nx, double ny)
        : hi(std::max(std::abs(nx), std::abs(ny))),
          lo(std::min(std::abs(nx), std::abs(ny))),
          p((hi + lo) / 2),
          q((hi - lo) / 2),
          corner(2 * hi * lo) {}
    double share(double s) const {
        if (s >= p) {
            return 1;
        }
        if (s <= -p) {
            return 0;
        }
        if (s <= q && s >= -q) {
            return 0.5 + s / hi;
        }
        return s > q ? 1 - (p - s) * (p - s) / corner : (s + p) * (s + p) / corner;
    }
};

}  // namespace

// ---- Moonbeams ----

MoonbeamsScene::Beams::Beams(QSizeF area, bool onDark, double length) : size(area), dark(onDark) {
    for (int i = 0; i < 4; ++i) {
        const double g = beamSpread(i);
        canvas::Path path;
        path.moveTo(0, 2);
        path.lineTo(length, length * g);
        path.lineTo(length, -length * g);
        path.lineTo(0, -2);
        path.close();
        paths.push_back(std::move(path));
        shaders.push_back(
            canvas::Shader::linear(QPointF(0, 0), QPointF(length, 0), beamColours(dark), kBeamStops));
    }
}

MoonbeamsScene::MoonbeamsScene() : beam_(fillPaint()), mist_(fillPaint()), mistBatch_(mistRamp()) {}

void MoonbeamsScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const QRectF area = cardArea(size);
    const double x0 = area.left();
    const double y0 = area.top();
    const double w = area.width();
    const double h = area.height();
    const double s = scaleFor(size);
    const bool dark = onDark();

    const QPointF source(x0 - 0.18 * w, y0 - 0.22 * h);
    const double length = 1.35 * std::hypot(w, h);
    if (!beams_ || beams_->size != area.size() || beams_->dark != dark) {
        beams_.emplace(area.size(), dark, length);
        ++builds_;
    }
    beam_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    // Composed by hand, the beams carry the clip's coverage and are laid before it.
    const bool byHand = beamsByHand(canvas, area, source, length, t, dark);
    canvas.save();
    canvas.clipRRect(canvas::RRect::fromRectXY(area, cornerRadius, cornerRadius), canvas::ClipOp::Intersect,
                     true);
    for (int i = 0; i < 4 && !byHand; ++i) {
        const auto [turn, opacity] = beamAt(i, t, dark);
        beam_.shader = beams_->shaders[std::size_t(i)];
        beam_.color = Color(0xFFFFFFFF).withOpacity(opacity);
        canvas.save();
        canvas.translate(source.x(), source.y());
        canvas.rotate(turn);
        canvas.drawPath(beams_->paths[std::size_t(i)], beam_);
        canvas.restore();
    }
    beam_.shader.reset();

    if (bakedMist(canvas, area, dark)) {
        for (int j = 0; j < 5; ++j) {
            const double g = hash01(j, 441) + t / (60 + 9 * j);
            mistGlows_[size_t(j)].draw(canvas, x0 - 0.2 * w + 1.4 * w * frac(g));
        }
    } else {
        mistBatch_.begin(canvas, mist_);
        for (int j = 0; j < 5; ++j) {
            const double g = hash01(j, 441) + t / (60 + 9 * j);
            const MistPlace place = mistPlace(j, area, dark);
            mistBatch_.add(QPointF(x0 - 0.2 * w + 1.4 * w * frac(g), place.y), place.radius, 0.6, place.alpha,
                           0, 2.2);
        }
        mistBatch_.flush();
    }

    for (int j = 0; j < 30; ++j) {
        const double p = 7 + 5 * hash01(j, 451);
        const double u = frac(t / p + hash01(j, 452));
        const double a = 0.62 + 0.62 * hash01(j, 453);
        const double d = (0.25 + 0.45 * hash01(j, 454)) * length + 0.12 * h * u;
        const QPointF at =
            source + QPointF(d * std::cos(a) + 0.03 * w * std::sin(0.7 * t + j), d * std::sin(a));
        moonStar(stars_, at, (1.6 + 1.6 * hash01(j, 455)) * s,
                 moonBell(u) * (0.5 + 0.5 * std::sin(j + 2.1 * t)));
    }
    for (int j = 0; j < 9; ++j) {
        const double p = 4 + 3 * hash01(j, 461);
        const double k = moonBell(frac(t / p + hash01(j, 462)));
        const QPointF at(x0 + (0.25 + 0.7 * hash01(j, 463)) * w, y0 + 0.3 * h * hash01(j, 464));
        moonStar(stars_, at, (2 + 2 * hash01(j, 465)) * s * (0.6 + 0.6 * k), k);
    }
    stars_.flush(canvas);
    canvas.restore();
}

bool MoonbeamsScene::beamsByHand(canvas::Canvas& canvas, const QRectF& area, QPointF source, double length,
                                 double t, bool dark) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || m.m11() != m.m22()) {
        return false;
    }
    const QRect box = m.mapRect(area).toAlignedRect();
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    const QTransform toBox = m * QTransform::fromTranslate(-box.left(), -box.top());
    // On a faded frame the beams are the first thing drawn on the scene's own image, clear until then:
    // composed straight onto it they leave what laying them there from a clear image would, without
    // the image's pixels being written, laid and cleared again.
    QImage* onto = faded.drawing && faded.image.format() == QImage::Format_ARGB32_Premultiplied &&
                           faded.image.rect().contains(box)
                       ? &faded.image
                       : nullptr;
    if (onto == nullptr && beamPixels_.size() != box.size()) {
        beamPixels_ = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        if (beamPixels_.isNull()) {
            return false;
        }
        beamPixels_.fill(0);
        beamClipRadius_ = -1;
    }
    if (area != beamClipArea_ || cornerRadius != beamClipRadius_ || m != beamClipDevice_) {
        // The clip's coverage as the raster engine clips the vector beams: an opaque fill well past the
        // area, drawn under the same clip on the same pixels, keeps exactly it.
        QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(0);
        {
            canvas::RasterCanvas c(mask);
            c.translate(toBox.dx(), toBox.dy());
            c.scale(m.m11(), m.m22());
            c.clipRRect(canvas::RRect::fromRectXY(area, cornerRadius, cornerRadius),
                        canvas::ClipOp::Intersect, true);
            c.drawRect(area.adjusted(-4, -4, 4, 4), canvas::Paint::fill(0xFFFFFFFF));
            c.end();
        }
        beamClip_.resize(size_t(box.width()) * size_t(box.height()));
        beamClipRows_.assign(size_t(box.height()), {0, -1});
        for (int y = 0; y < box.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(mask.constScanLine(y));
            quint8* row = beamClip_.data() + size_t(y) * size_t(box.width());
            for (int x = 0; x < box.width(); ++x) {
                row[x] = quint8(line[x] >> 24);
            }
            // The row's one run the clip leaves whole (a rounded rectangle has no more).
            int from = 0;
            while (from < box.width() && row[from] != 255) {
                ++from;
            }
            int to = from;
            while (to + 1 < box.width() && row[to + 1] == 255) {
                ++to;
            }
            if (from < box.width()) {
                beamClipRows_[size_t(y)] = {from, to};
            }
        }
        beamClipArea_ = area;
        beamClipRadius_ = cornerRadius;
        beamClipDevice_ = m;
    }
    if (beamTable_.empty() || beamDark_ != dark) {
        // The beams' gradient table as the raster engine makes it (their shaders' stops).
        const quint32* table = PassPixels::gradientTable(beamColours(dark), kBeamStops);
        beamTable_.assign(table, table + CoverageStack::kRamp);
        beamDark_ = dark;
    }
    const int width = box.width();
    const int height = box.height();
    // The columns drawn in each band of kBand rows, laid band by band: the fan leaves much of the
    // card's lower left and upper right clear.
    constexpr int kBand = 64;
    beamBands_.assign(size_t((height + kBand - 1) / kBand), QRect());
    // Each beam's sides, gradient line and rows, then the rows top to bottom with the four beams in
    // their order on each: a pixel takes them as one beam after another would lay them, and a row
    // stays at hand for all four instead of the image being walked four times.
    struct Beam {
        std::array<double, 4> nx{}, ny{}, nc{};
        std::array<SideCut, 4> cuts{};
        QPointF from;
        double gx = 0;
        double gy = 0;
        int y0 = 0;
        int y1 = -1;
        const quint32* shades = nullptr;
    };
    std::array<Beam, 4> fan;
    shades_.resize(4 * beamTable_.size());
    int rowsFrom = height;
    int rowsTo = -1;
    for (int i = 0; i < 4; ++i) {
        Beam& b = fan[size_t(i)];
        const auto [turn, opacityF] = beamAt(i, t, dark);
        // The raster engine folds a painter's opacity (in 256ths) into the gradient's colours.
        const quint32 opacity = quint32(std::lround(Color(0xFFFFFFFF).withOpacity(opacityF).opacity() * 256));
        quint32* shades = shades_.data() + size_t(i) * beamTable_.size();
        for (int k = 0; k < CoverageStack::kRamp; ++k) {
            const quint32 c = beamTable_[size_t(k)];
            quint32 out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                out |= ((((c >> shift) & 0xFFu) * opacity + 128) >> 8) << shift;
            }
            shades[k] = out;
        }
        b.shades = shades;
        QTransform local;
        local.translate(source.x(), source.y());
        local.rotateRadians(turn);
        const QTransform full = local * toBox;
        const double g = beamSpread(i);
        const std::array<QPointF, 4> corners = {
            full.map(QPointF(0, 2)), full.map(QPointF(length, length * g)),
            full.map(QPointF(length, -length * g)), full.map(QPointF(0, -2))};
        const QPointF centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
        // Each side's inward unit normal and offset: s(p) = n·p − c is how far p lies inside it.
        double top = corners[0].y(), bottom = top;
        for (int e = 0; e < 4; ++e) {
            const QPointF p = corners[size_t(e)];
            const QPointF q = corners[size_t((e + 1) % 4)];
            const double l = std::hypot(q.x() - p.x(), q.y() - p.y());
            double ex = -(q.y() - p.y()) / l;
            double ey = (q.x() - p.x()) / l;
            if (ex * (centre.x() - p.x()) + ey * (centre.y() - p.y()) < 0) {
                ex = -ex;
                ey = -ey;
            }
            b.nx[size_t(e)] = ex;
            b.ny[size_t(e)] = ey;
            b.nc[size_t(e)] = ex * p.x() + ey * p.y();
            b.cuts[size_t(e)] = SideCut(ex, ey);
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        b.from = full.map(QPointF(0, 0));
        const QPointF d = full.map(QPointF(length, 0)) - b.from;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        b.gx = d.x() / length2;
        b.gy = d.y() / length2;
        b.y0 = std::max(0, int(std::floor(top)));
        b.y1 = std::min(height - 1, int(std::ceil(bottom)));
        rowsFrom = std::min(rowsFrom, b.y0);
        rowsTo = std::max(rowsTo, b.y1);
    }
    for (int y = rowsFrom; y <= rowsTo; ++y) {
        auto* line = onto != nullptr ? reinterpret_cast<quint32*>(onto->scanLine(y + box.top())) + box.left()
                                     : reinterpret_cast<quint32*>(beamPixels_.scanLine(y));
        const quint8* clip = beamClip_.data() + size_t(y) * size_t(width);
        const double cy = y + 0.5;
        for (const Beam& b : fan) {
            if (y < b.y0 || y > b.y1) {
                continue;
            }
            const auto& nx = b.nx;
            const auto& ny = b.ny;
            const auto& nc = b.nc;
            // The pixels whose centres lie where a side's share can be above 0 (lo..hi), and those
            // every side covers whole (inLo..inHi).
            double lo = 0, hi = width - 1, inLo = 0, inHi = width - 1;
            for (int e = 0; e < 4; ++e) {
                const double ex = nx[size_t(e)];
                const double reach = (std::abs(ex) + std::abs(ny[size_t(e)])) / 2;
                const double base = ny[size_t(e)] * cy - nc[size_t(e)];  // s = ex·x + base at centre x
                if (std::abs(ex) < 1e-12) {
                    if (base <= -reach) {
                        lo = 1;
                        hi = 0;
                    } else if (base < reach) {
                        inLo = 1;
                        inHi = 0;
                    }
                    continue;
                }
                const double outer = (-reach - base) / ex - 0.5;  // s = −reach at the centre x + 0.5
                const double inner = (reach - base) / ex - 0.5;
                if (ex > 0) {
                    lo = std::max(lo, std::floor(outer));
                    inLo = std::max(inLo, std::ceil(inner));
                } else {
                    hi = std::min(hi, std::ceil(outer));
                    inHi = std::min(inHi, std::floor(inner));
                }
            }
            if (lo > hi) {
                continue;
            }
            const int xa = int(lo);
            const int xb = int(hi);
            // The sides that may cut a pixel of xa..xb: one whose distance holds a pixel's reach
            // (and a margin far above rounding) inside at both ends leaves every pixel between whole.
            double across[4];
            int cuts[4];
            int cutting = 0;
            for (int e = 0; e < 4; ++e) {
                across[e] = ny[size_t(e)] * cy;
                const double from = nx[size_t(e)] * (xa + 0.5) + across[e] - nc[size_t(e)];
                const double to = nx[size_t(e)] * (xb + 0.5) + across[e] - nc[size_t(e)];
                if (std::min(from, to) < b.cuts[size_t(e)].p + 1e-6) {
                    cuts[cutting++] = e;
                }
            }
            // The gradient's table index at the pixel's centre, (K − 1)·t + 1/2, steps by a constant.
            constexpr int kLast = CoverageStack::kRamp - 1;
            const double step = b.gx * kLast;
            const double index0 = (b.gx * (0.5 - b.from.x()) + b.gy * (cy - b.from.y())) * kLast + 0.5;
            const quint32* shades = b.shades;
            const auto shade = [&](int x) {
                const double index = index0 + step * x;
                return shades[index < 1 ? 0 : (index >= kLast ? kLast : int(index))];
            };
            // The same for pixels x .. x + 3: the indices worked out in the same double sums, held
            // within 0 .. kLast before they are cut to whole entries (which is `shade`'s choice).
            const __m128d step2 = _mm_set1_pd(step);
            const __m128d index2 = _mm_set1_pd(index0);
            const __m128d floor2 = _mm_setzero_pd();
            const __m128d ceiling2 = _mm_set1_pd(kLast);
            const auto shadeFour = [&](int x) {
                const auto entries = [&](double a) {
                    __m128d index = _mm_add_pd(index2, _mm_mul_pd(step2, _mm_setr_pd(a, a + 1)));
                    index = _mm_min_pd(_mm_max_pd(index, floor2), ceiling2);
                    return _mm_cvttpd_epi32(index);
                };
                const __m128i i01 = entries(double(x));
                const __m128i i23 = entries(double(x + 2));
                return _mm_setr_epi32(int(shades[_mm_cvtsi128_si32(i01)]),
                                      int(shades[_mm_cvtsi128_si32(_mm_srli_si128(i01, 4))]),
                                      int(shades[_mm_cvtsi128_si32(i23)]),
                                      int(shades[_mm_cvtsi128_si32(_mm_srli_si128(i23, 4))]));
            };
            const auto blend = [&](int x, quint32 cover, quint32 src) {
                const quint32 dst = line[x];
                if (dark) {
                    const quint32 sum = addSaturated(dst, src);
                    line[x] = cover == 255 ? sum : canvas::interpolate255(sum, cover, dst, 255 - cover);
                } else {
                    const quint32 s8 = cover == 255 ? src : canvas::byteMul(src, cover);
                    line[x] = canvas::sourceOver(s8, dst);
                }
            };
            // Pixels inside every side and the clip take the colour whole; the rest are weighed.
            const auto [clipFrom, clipTo] = beamClipRows_[size_t(y)];
            const int wholeFrom = std::max({xa, int(std::min(inLo, double(width))), clipFrom});
            const int wholeTo = std::min({xb, int(std::max(inHi, -1.0)), clipTo});
            for (int x = xa; x <= xb; ++x) {
                if (x == wholeFrom && wholeFrom <= wholeTo) {
                    // Four pixels at a time: a clear shade leaves a pixel as it is either way.
                    for (; x + 3 <= wholeTo; x += 4) {
                        const __m128i src = shadeFour(x);
                        auto* at = reinterpret_cast<__m128i*>(line + x);
                        const __m128i dst = _mm_loadu_si128(at);
                        _mm_storeu_si128(at, dark ? _mm_adds_epu8(dst, src) : sourceOverPixels(src, dst));
                    }
                    for (; x <= wholeTo; ++x) {
                        if (const quint32 src = shade(x)) {
                            blend(x, 255, src);
                        }
                    }
                    if (x > xb) {
                        break;
                    }
                }
                quint32 cover = 255;
                if (x < inLo || x > inHi) {
                    double share = 1;
                    for (int k = 0; k < cutting; ++k) {
                        const int e = cuts[k];
                        const double sd = nx[size_t(e)] * (x + 0.5) + across[e] - nc[size_t(e)];
                        share -= 1 - b.cuts[size_t(e)].share(sd);
                    }
                    const int c = int(share * 256);
                    if (c <= 0) {
                        continue;
                    }
                    cover = quint32(std::min(c, 255));
                }
                // The clip's whole run is known: its bytes are read only beyond it (a partly covered pixel
                // of a beam would otherwise load a line of the mask for little else).
                const quint32 m8 = x >= clipFrom && x <= clipTo ? 255 : clip[x];
                if (m8 != 255) {
                    const quint32 v = cover * m8;
                    cover = (v + (v >> 8) + 0x80) >> 8;
                    if (cover == 0) {
                        continue;
                    }
                }
                if (const quint32 src = shade(x)) {
                    blend(x, cover, src);
                }
            }
            beamBands_[size_t(y / kBand)] |= QRect(xa, y, xb - xa + 1, 1);
        }
    }
    if (onto != nullptr) {
        return true;
    }
    canvas::Paint blit;
    blit.filterQuality = canvas::FilterQuality::None;
    blit.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    for (const QRect& band : beamBands_) {
        if (band.isEmpty()) {
            continue;
        }
        canvas.drawImageRect(beamPixels_, QRectF(band),
                             QRectF(QPointF(box.topLeft() + band.topLeft()), QSizeF(band.size())), blit);
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::memset(beamPixels_.scanLine(y) + size_t(band.left()) * 4, 0, size_t(band.width()) * 4);
        }
    }
    canvas.restore();
    return true;
}

MoonbeamsScene::MistPlace MoonbeamsScene::mistPlace(int j, const QRectF& area, bool dark) {
    return {area.top() + (0.9 + 0.08 * hash01(j, 442)) * area.height(),
            (0.28 + 0.1 * hash01(j, 443)) * area.width(), dark ? 0.32 : 0.16};
}

bool MoonbeamsScene::bakedMist(canvas::Canvas& canvas, const QRectF& area, bool dark) {
    const double scale = SlidingGlow::wholePixelScale(canvas);
    if (scale == 0) {
        return false;
    }
    if (!mistGlows_.empty() && area == mistArea_ && dark == mistDark_ && scale == mistGlows_[0].scale()) {
        return true;
    }
    mistGlows_.clear();
    if (!mistRamp().sprite()) {
        return false;
    }
    std::vector<SlidingGlow> glows(5);
    for (int j = 0; j < 5; ++j) {
        const MistPlace place = mistPlace(j, area, dark);
        // The batch's quad reaches 64/63 of the radius, 2.2 times that across.
        const double reach = place.radius * 64.0 / 63.0;
        const bool made =
            glows[size_t(j)].bake(scale, QPointF(0, place.y), 2.2 * reach, reach, area.bottom(),
                                  [&](canvas::Canvas& c, QPointF at) {
                                      mistBatch_.begin(c, mist_);
                                      mistBatch_.add(at, place.radius, 0.6, place.alpha, 0, 2.2);
                                      mistBatch_.flush();
                                  });
        if (!made) {
            return false;
        }
    }
    mistGlows_ = std::move(glows);
    mistArea_ = area;
    mistDark_ = dark;
    ++mistBakes_;
    return true;
}

// ---- Midnight sparks ----

const std::vector<MoonSparks::Site>& MoonSparks::sitesFor(const PlateShape& shape) {
    if (size_ && *size_ == shape.size) {
        return sites_;
    }
    size_ = shape.size;
    sites_.clear();
    const double w = shape.width();
    const double h = shape.height();
    const double s = shape.scale();
    const double column = (w - 8 - kStart * w) / kColumns;
    for (int i = 0; i < 72 && int(sites_.size()) < kColumns; ++i) {
        const auto n = int(sites_.size());
        const double x = kStart * w + (n + hash01(i, 701)) * column;
        const double y = (0.14 + 0.72 * hash01(i, 702)) * h;
        double m = 1.6 + 2.2 * hash01(i, 703);
        if (n % 4 == 1) {
            m *= 1.8;
        }
        const double side = 4.42 * m * s;
        if (nearButtons(shape, QRectF(x - side / 2, y - side / 2, side, side))) {
            continue;
        }
        sites_.push_back({QPointF(x, y), m, 3.2 + 2.6 * hash01(i, 704), hash01(i, 705)});
    }
    return sites_;
}

void MoonSparks::paint(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double s = shape.scale();
    for (const Site& site : sitesFor(shape)) {
        const double k = moonBell(frac(t / site.period + site.phase));
        moonStar(stars_, site.at, site.size * s * (0.55 + 0.75 * k), 0.25 + 0.75 * k);
    }
    stars_.flush(canvas);
}

MidnightSparksPlate::MidnightSparksPlate() : TablePlate("nameplate.midnightsparks") {}

void MidnightSparksPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const QRectF plate = shape.rect();
    canvas::Paint paint = fillPaint();
    paint.shader = canvas::Shader::linear(QPointF(0, h / 2), QPointF(w, h / 2),
                                          {0xFF070E2E, 0xFF0B1748, 0xFF1C3796}, {0, 0.45, 1});
    canvas.drawRect(plate, paint);
    paint.shader = canvas::Shader::radial(QPointF(w + 0.4 * h, -0.9 * h), 0.55 * w,
                                          {0x8CB8C8FF, 0x405A7BE0, 0x00000000}, {0, 0.35, 1});
    canvas.drawRect(plate, paint);
    paint.shader = canvas::Shader::linear(QPointF(w / 2, 0), QPointF(w / 2, h), {0x00000000, 0x5003081E});
    canvas.drawRect(plate, paint);
    paint.shader.reset();
    for (int i = 0; i < 160; ++i) {
        const QPointF at(w * (0.38 + 0.62 * hash01(i, 711)), h * hash01(i, 712));
        if (nearButtons(shape, QRectF(at.x() - 0.1, at.y() - 0.1, 0.2, 0.2), 4)) {
            continue;
        }
        const double g = hash01(i, 713);
        paint.color = Color(0xFFDCE6FF).withOpacity(0.1 + 0.22 * g * g);
        canvas.drawCircle(at, 0.35 + 0.45 * g, paint);
    }
}

void MidnightSparksPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    sparks_.paint(canvas, shape, t);
}

std::unique_ptr<NameplateArt> makeMidnightSparksPlate() {
    return std::make_unique<MidnightSparksPlate>();
}

}  // namespace zt::cosmetics
