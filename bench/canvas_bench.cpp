// The drawing layer's software paths against a plain QPainter fill of the same 512 × 512 area:
// a blurred layer at σ 2, 8 and 32 (the cost should not grow with σ) and 10,000 vertex-coloured
// triangles tiling the area.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "bench/bench_support.h"
#include "libs/canvas/raster_canvas.h"

namespace {

using namespace zt::canvas;

// Times drawing scenes into one premultiplied image. The surface, paints and mesh are prepared
// before the timed loop, so an iteration covers only creating a painter or canvas, drawing and
// ending it. The image is not reset between iterations: translucent shapes keep blending over the
// previous result. main registers the blur cases itself, one per sigma, then hands over name pairs
// so that each path is set against BM_PlainFill.
constexpr int kSide = 512;

QImage surface() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF202830);
    return image;
}

void BM_PlainFill(benchmark::State& state) {
    QImage image = surface();
    for (auto _ : state) {
        // Created inside the loop so that painter setup counts here, just as canvas setup does in
        // the other benchmarks.
        QPainter p(&image);
        // Alpha 0x80 is about half opaque, which forces a blend with the pixels below instead of a
        // plain overwrite.
        p.fillRect(QRect(0, 0, kSide, kSide), QColor::fromRgba(0x80FF8040));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A layer over the whole area with a blur image filter, holding a few sharp shapes.
void layerBlur(benchmark::State& state, double sigma) {
    QImage image = surface();
    Paint layer;
    layer.imageFilter = ImageFilter::blur(sigma, sigma, TileMode::Mirror);
    for (auto _ : state) {
        RasterCanvas canvas(image);
        // Drawing up to restore() goes into the layer; restore() then composites it through the
        // blur, so it has to come before end().
        canvas.saveLayer(QRectF(0, 0, kSide, kSide), layer);
        canvas.drawRect(QRectF(0, 0, kSide, kSide), Paint::fill(0x80FF8040));
        canvas.drawCircle(QPointF(256, 256), 120, Paint::fill(0xFF40A0FF));
        canvas.restore();
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// 50 × 100 quads of two triangles each (10,000 triangles) covering the area, every vertex its own colour.
Vertices triangleGrid() {
    // 51 × 101 grid points make 5,151 vertices, well within the range of a quint16 index.
    constexpr int kCols = 50;
    constexpr int kRows = 100;
    std::vector<QPointF> pos;
    std::vector<Color> colors;
    for (int j = 0; j <= kRows; ++j) {
        for (int i = 0; i <= kCols; ++i) {
            pos.emplace_back(kSide * double(i) / kCols, kSide * double(j) / kRows);
            // Alpha runs from 160 to 255. Red peaks at 250, while green wraps from row 86 on (258
            // becomes 2).
            colors.push_back(Color::fromARGB(160 + (i + j) % 96, (i * 5) % 256, (j * 3) % 256, 200));
        }
    }
    std::vector<quint16> idx;
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kCols; ++i) {
            // Corners of one cell: a and b on its upper edge, c and d below. For j = 1, i = 0 they
            // are 51, 52, 102 and 103, and the two triangles share the edge b–c.
            const quint16 a = quint16(j * (kCols + 1) + i);
            const quint16 b = quint16(a + 1);
            const quint16 c = quint16(a + kCols + 1);
            const quint16 d = quint16(c + 1);
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
    }
    return Vertices::make(VertexMode::Triangles, std::move(pos), {}, std::move(colors), std::move(idx));
}

void BM_Triangles10k(benchmark::State& state) {
    QImage image = surface();
    const Vertices grid = triangleGrid();
    // Modulating by opaque white leaves the vertex colours unchanged.
    const Paint white = Paint::fill(0xFFFFFFFF);
    for (auto _ : state) {
        RasterCanvas canvas(image);
        canvas.drawVertices(grid, BlendMode::Modulate, white);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["triangles"] = grid.triangleCount();
}
BENCHMARK(BM_Triangles10k)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    for (const double sigma : {2.0, 8.0, 32.0}) {
        // The cast gives "8", where to_string on the double would give "8.000000" and miss the
        // names paired below.
        const std::string name = "BM_LayerBlurSigma" + std::to_string(int(sigma));
        // sigma is captured by value because the benchmark runs after this loop variable is gone.
        benchmark::RegisterBenchmark(name.c_str(), [sigma](benchmark::State& s) {
            layerBlur(s, sigma);
        })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatios(argc, argv,
                                    {{"BM_LayerBlurSigma2", "BM_PlainFill"},
                                     {"BM_LayerBlurSigma8", "BM_PlainFill"},
                                     {"BM_LayerBlurSigma32", "BM_PlainFill"},
                                     {"BM_Triangles10k", "BM_PlainFill"}});
}
