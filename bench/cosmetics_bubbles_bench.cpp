// A chat screen's worth of decorated bubbles per clock step: 50 bubbles of 304 × 85 with one id,
// each a cached still (still passes and content) under its moving passes redrawn at the next of 30
// steps a second, against a plain QPainter fill of the same 50 areas (the bubbles grown by the
// overhang). Each id is listed alone; the pairs print from the fastest to the slowest, "ratio=" of
// the slowest last. Every bubble painter issue reruns it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/bubble_decoration.h"
#include "core/cosmetics/bubble_decorations.h"
#include "tools/cosmetics_gallery/bubble_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace {

using namespace zt::cosmetics;

constexpr int kBubbles = 50;
constexpr int kColumns = 5;
const QSizeF kBubble(304, 85);

QSizeF cellSize() {
    return QRectF(QPointF(0, 0), kBubble).marginsAdded(kBubbleOverhang).size();
}

QPointF bubbleAt(int i) {
    const QSizeF cell = cellSize();
    return QPointF((i % kColumns) * cell.width() + kBubbleOverhang.left(),
                   (i / kColumns) * cell.height() + kBubbleOverhang.top());
}

QImage screen() {
    const QSizeF cell = cellSize();
    QImage image(int(std::ceil(kColumns * cell.width())), int(std::ceil(kBubbles / kColumns * cell.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFF4F1EA);
    return image;
}

void plainFill(benchmark::State& state) {
    QImage image = screen();
    const QSizeF cell = cellSize();
    for (auto _ : state) {
        QPainter p(&image);
        for (int i = 0; i < kBubbles; ++i) {
            const QPointF at = bubbleAt(i) - QPointF(kBubbleOverhang.left(), kBubbleOverhang.top());
            p.fillRect(QRectF(at, cell), QColor::fromRgba(0x80FF8040));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void content(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55000000));
    for (int line = 0; line < 4; ++line) {
        p.drawRect(QRectF(12, 12 + 16 * line, line == 3 ? 160 : 270, 6));
    }
}

void screenStep(benchmark::State& state, const QString& id, bool dark) {
    QImage image = screen();
    std::vector<std::unique_ptr<BubbleLayers>> bubbles;
    for (int i = 0; i < kBubbles; ++i) {
        bubbles.push_back(std::make_unique<BubbleLayers>());
        bubbles.back()->setId(id);
    }
    const BubbleLook look{kBubble, dark ? QColor(0x2B2D42) : QColor(0xE4E8FF), 12, false};
    auto paintAll = [&](double t) {
        QPainter p(&image);
        for (int i = 0; i < kBubbles; ++i) {
            BubbleLook own = look;
            own.mirrored = i % 2 == 1;
            bubbles[size_t(i)]->paint(p, bubbleAt(i), own, t, 1, content);
        }
    };
    paintAll(0);
    review::drainSprites();
    paintAll(0);
    int step = 1;
    for (auto _ : state) {
        paintAll(1.0 + step++ / 30.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string fill = "plain_fill/50x304x85";
    benchmark::RegisterBenchmark(fill.c_str(), plainFill)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const review::ReviewedBubble& entry : review::bubbleArts()) {
        for (bool dark : {false, true}) {
            const std::string name = entry.id.toStdString() + (dark ? "/dark" : "/light");
            const QString id = entry.id;
            benchmark::RegisterBenchmark(name.c_str(), [id, dark](benchmark::State& s) {
                screenStep(s, id, dark);
            })->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
            pairs.emplace_back(name, fill);
        }
    }
    zt::bench::timeByCpu();
    return zt::bench::runWithRatiosSlowestLast(argc, argv, pairs);
}
