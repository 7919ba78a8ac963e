// The moonbeams scene and the midnight sparks nameplate.

#include "core/cosmetics/moon_night.h"

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/nameplates_more.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

constexpr double kTau = 2 * M_PI;

const GlowRamp& mistRamp() {
    static const GlowRamp ramp({0x002A4DB8, 0xFF2A4DB8, 0xFF4E72D8}, 0.22, 4);
    return ramp;
}

}  // namespace

// ---- Moonbeams ----

MoonbeamsScene::Beams::Beams(QSizeF area, bool onDark, double length) : size(area), dark(onDark) {
    const Color colour = dark ? Color(0xFF96B2FF) : Color(0xFF4668D6);
    for (int i = 0; i < 4; ++i) {
        const double g = 0.035 + 0.025 * hash01(i, 432);
        canvas::Path path;
        path.moveTo(0, 2);
        path.lineTo(length, length * g);
        path.lineTo(length, -length * g);
        path.lineTo(0, -2);
        path.close();
        paths.push_back(std::move(path));
        shaders.push_back(canvas::Shader::linear(
            QPointF(0, 0), QPointF(length, 0),
            {colour.withAlpha(0), colour, colour.withOpacity(0.6), colour.withAlpha(0)},
            {0.12, 0.35, 0.6, 0.85}));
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

    canvas.save();
    canvas.clipRRect(canvas::RRect::fromRectXY(area, cornerRadius, cornerRadius), canvas::ClipOp::Intersect,
                     true);
    const QPointF source(x0 - 0.18 * w, y0 - 0.22 * h);
    const double length = 1.35 * std::hypot(w, h);
    if (!beams_ || beams_->size != area.size() || beams_->dark != dark) {
        beams_.emplace(area.size(), dark, length);
        ++builds_;
    }
    beam_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    for (int i = 0; i < 4; ++i) {
        const double a = std::sin(kTau * t / (3 * i + 11) + i);
        const double b = std::sin(kTau * t / (2.3 * i + 7) + 2 * i);
        beam_.shader = beams_->shaders[std::size_t(i)];
        beam_.color = Color(0xFFFFFFFF).withOpacity((dark ? 0.16 : 0.1) * (0.55 + 0.45 * b));
        canvas.save();
        canvas.translate(source.x(), source.y());
        canvas.rotate(0.62 + 0.2 * i + 0.05 * hash01(i, 431) + 0.025 * a);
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
            mistBatch_.add(QPointF(x0 - 0.2 * w + 1.4 * w * frac(g), place.y), place.radius, 0.6, place.alpha, 0,
                           2.2);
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

MoonbeamsScene::MistPlace MoonbeamsScene::mistPlace(int j, const QRectF& area, bool dark) {
    return {area.top() + (0.9 + 0.08 * hash01(j, 442)) * area.height(), (0.28 + 0.1 * hash01(j, 443)) * area.width(),
            dark ? 0.32 : 0.16};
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
        const bool made = glows[size_t(j)].bake(
            scale, QPointF(0, place.y), 2.2 * reach, reach, area.bottom(), [&](canvas::Canvas& c, QPointF at) {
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
