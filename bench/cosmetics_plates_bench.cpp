// Nameplates. For every registered plate (and the kit probe plate, so the benchmark runs before
// plates join), at 300 × 64 and 600 × 64 at pixel ratio 2: one animated frame (the cached still, the
// moving layer, the scrim and the rim), the hand-off ("handoff/": what the UI thread does at a first
// paint, the fresh plate sent to be baked and the plain form painted meanwhile; registered plates
// only) and the first paint itself ("/first": a fresh plate laid out, its still rasterised and drawn
// once, which a row or view now leaves to the bake worker), each against a plain QPainter fill of
// the plate; a group card's backdrop still (also baked on the worker) against a fill of its pixels.
// Then 50 names painted over their baked halos against the same names without. The pairs
// print in that order, the frames from the fastest to the slowest; "ratio=" of the slowest plate
// frame is last. Every case is timed by the CPU time of the process, with the repetitions interleaved.
// Every plate issue reruns it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/baked_halo.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/plate_bakes.h"
#include "core/widgets/halo_text.h"
#include "features/chat/presentation/widgets/group_backdrop.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace {

using namespace zt;
using namespace zt::cosmetics;

constexpr double kRatio = 2;

QImage plateImage(QSizeF size) {
    QImage image(int(std::ceil(size.width() * kRatio)), int(std::ceil(size.height() * kRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

void plainFill(benchmark::State& state, QSizeF size) {
    QImage image = plateImage(size);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void paintOnce(QImage& image, NameplateArt& art, QSizeF size, double t) {
    canvas::RasterCanvas canvas(image);
    canvas.scale(kRatio);
    review::paintPlate(canvas, art, size, kRatio, t);
    canvas.end();
}

void frame(benchmark::State& state, const review::ReviewedPlate& entry, QSizeF size) {
    QImage image = plateImage(size);
    auto art = entry.make();
    paintOnce(image, *art, size, 0);
    review::drainSprites();
    int frameIndex = 0;
    for (auto _ : state) {
        image.fill(0);
        paintOnce(image, *art, size, 1.0 + frameIndex++ / 30.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

PlateBakeInputs inputsOf(QSizeF size) {
    PlateBakeInputs inputs;
    inputs.size = size;
    inputs.radius = std::min(14.0, 0.7 * size.height());
    inputs.pixelRatio = kRatio;
    return inputs;
}

// The bake, as the worker makes it: a fresh plate painted once at its still time, its rasters new.
void firstPaint(benchmark::State& state, const review::ReviewedPlate& entry, QSizeF size) {
    const PlateBakeInputs inputs = inputsOf(size);
    for (auto _ : state) {
        PlateImages::clear();
        auto art = entry.make();
        PlateBakes::paintOnce(*art, inputs);
        benchmark::DoNotOptimize(art.get());
    }
}

// What the UI thread spends on a first paint: the plate asked for at a size it was never baked for
// (a fresh plate made and handed to the queue, whose executor here drops it) and its plain form.
void handOff(benchmark::State& state, const review::ReviewedPlate& entry, QSizeF size) {
    QImage image = plateImage(size);
    const PlateBakeInputs inputs = inputsOf(size);
    const auto shared = entry.make();
    PlateBakes::setExecutor([](PlateBakes::Work, PlateBakes::Deliver) {});
    for (auto _ : state) {
        BakedPlates bakes(nullptr);
        image.fill(0);
        QPainter painter(&image);
        painter.scale(kRatio, kRatio);
        const QRectF plate(QPointF(0, 0), size);
        if (NameplateArt* art = bakes.plateFor(entry.id, *shared, inputs)) {
            NameplateDecoration::paintRowPlate(painter, plate, *art, std::nullopt, inputs.radius, true, kRatio);
        } else {
            NameplateDecoration::paintPlainPlate(painter, plate, *shared, inputs.radius, true, kRatio);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    PlateBakes::setExecutor(nullptr);
}

// A group card's blurred backdrop still, which its first paint leaves to the bake worker: a fresh
// plate at half resolution over 800 × 600, its rasters new, then blurred.
void groupStill(benchmark::State& state, const review::ReviewedPlate& entry) {
    for (auto _ : state) {
        PlateImages::clear();
        auto art = entry.make();
        const QImage still = paintBlurredScene(*art, QSizeF(800, 600), 0.5);
        benchmark::DoNotOptimize(still.constBits());
    }
}

std::vector<HaloParagraph> names() {
    std::vector<HaloParagraph> out;
    for (int i = 0; i < 50; ++i) {
        HaloParagraph p;
        p.text = QStringLiteral("Member number %1").arg(i);
        p.font.setPixelSize(16);
        p.colour = Qt::white;
        p.shadows = HaloBake::marker();
        p.width = 260;
        p.size = QSizeF(260, p.lineSpacing());
        p.offset = QPointF(20, 8 + 24 * i);
        p.maxLines = 1;
        out.push_back(p);
    }
    return out;
}

void namesPainted(benchmark::State& state, bool haloed) {
    const std::vector<HaloParagraph> paragraphs = names();
    std::vector<std::unique_ptr<HaloBakeUse>> bakes;
    const review::ReviewedPlate probe = review::probePlate();
    const QList<TextShadow> halo = NameplateDecoration::haloOf(*probe.make(), false);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        bakes.push_back(std::make_unique<HaloBakeUse>());
    }
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        bakes[i]->update({{paragraphs[i], {}}}, halo, kRatio);  // baked once, as on the first paint
    }
    QImage image(600, 2500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFF203040u);
        QPainter painter(&image);
        painter.scale(kRatio, kRatio);
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (haloed) {
                bakes[i]->update({{paragraphs[i], {}}}, halo, kRatio);
                bakes[i]->paintHalo(painter);
            }
            paintParagraph(painter, paragraphs[i], paragraphs[i].offset);
            if (haloed) {
                bakes[i]->paintCover(painter);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every case is read by the CPU time it costs, the plain fills laid on Qt's pool threads too.
    zt::bench::timeByCpu();
    std::vector<review::ReviewedPlate> plates = review::plateArts();
    plates.push_back(review::probePlate());
    std::vector<std::pair<std::string, std::string>> leading;
    std::vector<std::pair<std::string, std::string>> frames;
    benchmark::RegisterBenchmark("names/plain", [](benchmark::State& s) { namesPainted(s, false); })
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("names/haloed", [](benchmark::State& s) { namesPainted(s, true); })
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    leading.emplace_back("names/haloed", "names/plain");
    for (const QSizeF size : {QSizeF(300, 64), QSizeF(600, 64)}) {
        const std::string suffix = "/" + std::to_string(int(size.width())) + "x64@2";
        const std::string fill = "plain_fill" + suffix;
        benchmark::RegisterBenchmark(fill.c_str(), [size](benchmark::State& s) { plainFill(s, size); })
            ->Unit(benchmark::kMicrosecond)
            ->MeasureProcessCPUTime();
        for (const review::ReviewedPlate& entry : review::plateArts()) {
            const std::string handoff = "handoff/" + entry.id.toStdString() + suffix;
            benchmark::RegisterBenchmark(handoff.c_str(),
                                         [entry, size](benchmark::State& s) { handOff(s, entry, size); })
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
            leading.emplace_back(handoff, fill);
        }
        for (const review::ReviewedPlate& entry : plates) {
            const std::string name = entry.id.toStdString() + suffix;
            const std::string first = name + "/first";
            benchmark::RegisterBenchmark(name.c_str(),
                                         [entry, size](benchmark::State& s) { frame(s, entry, size); })
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
            benchmark::RegisterBenchmark(first.c_str(),
                                         [entry, size](benchmark::State& s) { firstPaint(s, entry, size); })
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
            leading.emplace_back(first, fill);
            frames.emplace_back(name, fill);
        }
    }
    const std::string groupFill = "plain_fill/400x300";
    benchmark::RegisterBenchmark(groupFill.c_str(),
                                 [](benchmark::State& s) {
                                     plainFill(s,
                                               QSizeF(200, 150));  // 400 × 300 pixels at the plates' ratio 2
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    for (const review::ReviewedPlate& entry : review::plateArts()) {
        const std::string name = "group_still/" + entry.id.toStdString() + "/800x600@0.5";
        benchmark::RegisterBenchmark(name.c_str(), [entry](benchmark::State& s) { groupStill(s, entry); })
            ->Unit(benchmark::kMicrosecond)
            ->MeasureProcessCPUTime();
        leading.emplace_back(name, groupFill);
    }
    return zt::bench::runWithRatiosRankedLast(argc, argv, leading, frames);
}
