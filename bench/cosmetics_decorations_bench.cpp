// 100 avatars at r 24 wearing a border and an effect (the kit's probe border, the glitch), each
// drawn as the decoration view draws them: an animated step (both passes of the pair cache's
// painters at the clock's time round the avatar picture) and a still paint (both passes replayed
// from the still cache); each against a plain fill of the same 100 decoration squares. "ratio=" of
// the slowest last.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "bench/bench_support.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/decoration_pass.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt::cosmetics;

constexpr double kRadius = 24;
constexpr int kAvatars = 100;
constexpr int kColumns = 10;

double half() {
    return decorationHalf(kRadius);
}

QPointF centreOf(int i) {
    const double side = 2 * half();
    return {(i % kColumns) * side + half(), (i / kColumns) * side + half()};
}

QImage sheet() {
    const int side = int(std::ceil(2 * half()));
    QImage image(kColumns * side, (kAvatars / kColumns) * side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

AvatarArtPair pair() {
    SharedAvatarArts::use(QStringLiteral("probe.kit"), QStringLiteral("avatar.glitch"), kRadius,
                          {review::probeArt().make(), avatarEffectArtFor(QStringLiteral("avatar.glitch"))});
    return SharedAvatarArts::of(QStringLiteral("probe.kit"), QStringLiteral("avatar.glitch"), kRadius);
}

void plainFill(benchmark::State& state) {
    QImage image = sheet();
    for (auto _ : state) {
        QPainter p(&image);
        for (int i = 0; i < kAvatars; ++i) {
            const QPointF c = centreOf(i);
            p.fillRect(QRectF(c.x() - half(), c.y() - half(), 2 * half(), 2 * half()),
                       QColor::fromRgba(0x80FF8040));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void animatedStep(benchmark::State& state) {
    QImage image = sheet();
    const AvatarArtPair arts = pair();
    {
        zt::canvas::RasterCanvas warm(image);
        paintDecorationPass(warm, centreOf(0), arts.border.get(), arts.effect.get(), true, kRadius, 0, 0);
    }
    review::drainSprites();
    int frame = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas c(image);
        const double t = 1.0 + frame++ / 30.0;
        for (int i = 0; i < kAvatars; ++i) {
            const QPointF centre = centreOf(i);
            paintDecorationPass(c, centre, arts.border.get(), arts.effect.get(), false, kRadius, t, t);
            review::paintPlaceholderAvatar(c, centre, kRadius);
            paintDecorationPass(c, centre, arts.border.get(), arts.effect.get(), true, kRadius, t, t);
        }
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void stillPaint(benchmark::State& state) {
    QImage image = sheet();
    const AvatarArtPair arts = pair();
    AvatarArt* border = arts.border.get();
    AvatarArt* effect = arts.effect.get();
    auto pass = [&](bool front) {
        return [border, effect, front](zt::canvas::Canvas& c, QPointF at) {
            paintDecorationPass(c, at, border, effect, front, kRadius, border->stillTime(),
                                effect->stillTime());
        };
    };
    const QPointF local(half(), half());
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas c(image);
        for (int i = 0; i < kAvatars; ++i) {
            c.save();
            c.translate(centreOf(i).x() - half(), centreOf(i).y() - half());  // box-local keys, as rows do
            StillDecorations::draw(c, QStringLiteral("probe.kit+avatar.glitch|back"), local, pass(false),
                                   kRadius, 1);
            StillDecorations::draw(c, QStringLiteral("probe.kit+avatar.glitch|front"), local, pass(true),
                                   kRadius, 1);
            c.restore();
        }
        c.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("plain_fill/100", plainFill)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("animated_step/100", animatedStep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("still_paint/100", stillPaint)->Unit(benchmark::kMicrosecond);
    return zt::bench::runWithRatiosSlowestLast(
        argc, argv, {{"still_paint/100", "plain_fill/100"}, {"animated_step/100", "plain_fill/100"}});
}
