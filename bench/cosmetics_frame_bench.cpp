// One frame of every registered avatar art (and the kit probe), all passes, at r 24 and 54 into its
// painted square (the avatar's box and 0.75 r + 6 round it), each against a plain QPainter fill of
// that square. The frames print from the fastest to the slowest; "ratio=" of the slowest is last.
// Every painter issue reruns it. The dragon coil's first frame after a radius change (its shape, the
// still dragon recorded and rasterised anew) is timed apart, without a ratio. The first paint of the
// horns, goggles and antlers at a radius never seen (the rig, its recordings and their rasters) is
// timed against the same floor, and printed before the frames with the cats' merged and direct
// pairs: neither is a frame, so neither may stand as the slowest one. The painted avatar effects are
// also timed worn with the fairy-lights ring, through the decoration pass. The cats are also timed
// with their ink's merging off (every shape straight to the canvas), against the merged frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders_sets/dragon_coil_border.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cat/cat_effect.h"
#include "core/cosmetics/decoration_pass.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt::cosmetics;

int sideOf(double radius) {
    return int(std::ceil(2 * (radius + AvatarArt::reachBeyond(radius))));
}

void plainFill(benchmark::State& state, double radius) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(QRect(0, 0, side, side), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void frame(benchmark::State& state, const review::ReviewedArt& entry, double radius) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    auto art = entry.make();
    const QPointF centre(side / 2.0, side / 2.0);
    {
        zt::canvas::RasterCanvas warm(image);
        review::paintPasses(warm, *art, centre, radius, 0);
    }
    review::drainSprites();
    int frameIndex = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas canvas(image);
        review::paintPasses(canvas, *art, centre, radius, 1.0 + frameIndex++ / 30.0);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// An effect worn with the fairy-lights ring: both passes of the real decoration pass.
void withRing(benchmark::State& state, const QString& id, double radius) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(side / 2.0, side / 2.0);
    auto effect = avatarEffectArtFor(id);
    auto ring = borderArtFor(QStringLiteral("border.fairylights"));
    const auto both = [&](zt::canvas::Canvas& canvas, double t) {
        paintDecorationPass(canvas, centre, ring.get(), effect.get(), false, radius, t, t);
        paintDecorationPass(canvas, centre, ring.get(), effect.get(), true, radius, t, t);
    };
    {
        zt::canvas::RasterCanvas warm(image);
        both(warm, 0);
    }
    review::drainSprites();
    int frameIndex = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas canvas(image);
        both(canvas, 1.0 + frameIndex++ / 30.0);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A new dragon at a radius whose stills are not cached: what a radius change costs on its first frame.
void dragonFirstFrame(benchmark::State& state, double radius) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(side / 2.0, side / 2.0);
    for (auto _ : state) {
        state.PauseTiming();
        StillArt::clearCache();
        image.fill(0);
        DragonCoilBorder dragon;
        state.ResumeTiming();
        zt::canvas::RasterCanvas canvas(image);
        review::paintPasses(canvas, dragon, centre, radius, dragon.stillTime());
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Each iteration paints at a radius a hair apart from every earlier one, so the rig is new.
void headwearFirstPaint(benchmark::State& state, const QString& id, double radius) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(side / 2.0, side / 2.0);
    auto art = avatarEffectArtFor(id);
    int fresh = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas canvas(image);
        review::paintPasses(canvas, *art, centre, radius + 1e-6 * ++fresh, art->stillTime());
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A cat whose ink merges its shapes or sends each straight to the canvas.
void catFrame(benchmark::State& state, CatSkin skin, double radius, bool merging) {
    const int side = sideOf(radius);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(side / 2.0, side / 2.0);
    CatEffect cat(skin);
    cat.ink().setMerging(merging);
    int frameIndex = 0;
    for (auto _ : state) {
        image.fill(0);
        zt::canvas::RasterCanvas canvas(image);
        cat.paintFront(canvas, centre, radius, 1.0 + frameIndex++ / 30.0);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<review::ReviewedArt> arts = review::avatarArts();
    arts.push_back(review::probeArt());
    std::vector<std::pair<std::string, std::string>> frames;
    std::vector<std::pair<std::string, std::string>> leading;
    for (double radius : {24.0, 54.0}) {
        const std::string fill = "plain_fill/r" + std::to_string(int(radius));
        benchmark::RegisterBenchmark(fill.c_str(), [radius](benchmark::State& s) {
            plainFill(s, radius);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
        for (const review::ReviewedArt& entry : arts) {
            const std::string name = entry.id.toStdString() + "/r" + std::to_string(int(radius));
            benchmark::RegisterBenchmark(name.c_str(), [entry, radius](benchmark::State& s) {
                frame(s, entry, radius);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            frames.emplace_back(name, fill);
        }
        for (const char* effect :
             {"avatar.sparkle", "avatar.hearts", "avatar.halo", "avatar.orbit", "avatar.crown",
              "avatar.melody", "avatar.refraction", "avatar.foxfire", "avatar.fairies", "avatar.catears",
              "avatar.bats", "avatar.ghosts", "avatar.moonphases"}) {
            const QString id = QString::fromLatin1(effect);
            const std::string name = id.toStdString() + "+fairylights/r" + std::to_string(int(radius));
            benchmark::RegisterBenchmark(name.c_str(), [id, radius](benchmark::State& s) {
                withRing(s, id, radius);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            frames.emplace_back(name, fill);
        }
        for (const char* id : {"avatar.horns", "avatar.goggles", "avatar.antlers"}) {
            const std::string name = std::string(id) + "/first_paint/r" + std::to_string(int(radius));
            benchmark::RegisterBenchmark(name.c_str(), [id, radius](benchmark::State& s) {
                headwearFirstPaint(s, QString::fromLatin1(id), radius);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            leading.emplace_back(name, fill);
        }
        for (const auto& [skin, label] :
             {std::pair{CatSkin::midnight, "midnightcat"}, std::pair{CatSkin::ginger, "gingercat"},
              std::pair{CatSkin::holo, "holocat"}}) {
            const std::string merged =
                std::string("avatar.") + label + "/ink/r" + std::to_string(int(radius));
            const std::string direct =
                std::string("avatar.") + label + "/direct/r" + std::to_string(int(radius));
            const CatSkin s = skin;
            benchmark::RegisterBenchmark(merged.c_str(), [s, radius](benchmark::State& st) {
                catFrame(st, s, radius, true);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            benchmark::RegisterBenchmark(direct.c_str(), [s, radius](benchmark::State& st) {
                catFrame(st, s, radius, false);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            leading.emplace_back(merged, direct);
        }
        const std::string first = "border.dragoncoil/first_frame/r" + std::to_string(int(radius));
        benchmark::RegisterBenchmark(first.c_str(), [radius](benchmark::State& s) {
            dragonFirstFrame(s, radius);
        })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatiosRankedLast(argc, argv, leading, frames);
}
