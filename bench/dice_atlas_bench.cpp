// One frame of a chat roll: 12 tumbling d20s drawn through the face atlas path (culling, sorting, one
// textured batch, a highlight batch and the edge lines per die, plus the contact shadows), against the
// floor of 12 drawImage calls of prebaked sprites of the same size, on the same 480 × 240 surface.

#include <benchmark/benchmark.h>

#include <QImage>
#include <vector>

#include "bench/bench_support.h"
#include "features/dice/presentation/painting/dice_renderer.h"
#include "libs/canvas/raster_canvas.h"

namespace {

using namespace zt;
using namespace zt::canvas;

constexpr int kDice = 12;
constexpr double kSize = 30;
constexpr int kTile = 128;

QImage surface() {
    QImage image(480, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFF4F1EA);
    return image;
}

QPointF centreOf(int i) {
    return QPointF(40 + (i % 6) * 80, 60 + (i / 6) * 120);
}

// A 5 × 4 atlas of plain tiles, with each face's outline where a baker would put it.
std::shared_ptr<const DiceFaceAtlas> atlas(const DiceMesh& mesh) {
    auto a = std::make_shared<DiceFaceAtlas>();
    QImage level0(5 * kTile, 4 * kTile, QImage::Format_ARGB32_Premultiplied);
    level0.fill(0xFFE8E2D4);
    a->facePixels = 0.90625 * kTile;
    for (int f = 0; f < mesh.faceCount(); ++f) {
        std::vector<QPointF> outline;
        for (const QPointF& p : mesh.frames()[size_t(f)].outline) {
            outline.push_back(
                QPointF((f % 5 + 0.5) * kTile + p.x() * 90, (f / 5 + 0.5) * kTile - p.y() * 90));
        }
        a->outlines.push_back(outline);
    }
    a->levels.push_back(level0);
    while (a->levels.back().width() >= 64) {
        a->levels.push_back(a->levels.back().scaled(a->levels.back().size() / 2));
    }
    return a;
}

void BM_AtlasFrame(benchmark::State& state) {
    const DiceMesh& mesh = DiceMesh::forSides(20);
    const auto faces = atlas(mesh);
    std::vector<DiceTumble> tumbles;
    for (int i = 0; i < kDice; ++i) {
        tumbles.push_back(DiceTumble::forDie(i, mesh, 123456789, i + 1));
    }
    DiceThemeSpec theme = resolveDiceTheme(kDefaultDiceThemeId);
    theme.finish = DiceFinish::gloss;
    QImage image = surface();
    double t = 0.3;
    for (auto _ : state) {
        std::vector<DieRender> dice;
        for (int i = 0; i < kDice; ++i) {
            DieRender d;
            d.mesh = &mesh;
            d.orientation = tumbles[size_t(i)].at(t);
            d.value = i + 1;
            const QPointF offset = tumbles[size_t(i)].offsetAt(t, kSize);
            d.centre = centreOf(i) + offset;
            d.size = kSize * tumbles[size_t(i)].scaleAt(t);
            d.lift = std::max(0.0, -offset.y());
            d.faceAtlas = faces;
            dice.push_back(d);
        }
        RasterCanvas canvas(image);
        DicePainter{.dice = DicePainter::list(std::move(dice)), .theme = theme, .time = t * 1.5}.paint(
            canvas, QSizeF(image.size()));
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
        t = t >= 0.9 ? 0.3 : t + 0.01;
    }
}
BENCHMARK(BM_AtlasFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The floor: each die as one prebaked sprite of the die's on-screen size.
void BM_SpriteFrame(benchmark::State& state) {
    QImage sprite(int(2 * kSize * 1.3), int(2 * kSize * 1.3), QImage::Format_ARGB32_Premultiplied);
    sprite.fill(0xC0E8E2D4);
    QImage image = surface();
    for (auto _ : state) {
        RasterCanvas canvas(image);
        for (int i = 0; i < kDice; ++i) {
            canvas.drawImage(sprite, centreOf(i) - QPointF(sprite.width() / 2.0, sprite.height() / 2.0),
                             Paint());
        }
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_AtlasFrame", "BM_SpriteFrame");
}
