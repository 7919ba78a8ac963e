// One frame of a 12-die roll tumbling in a 900 px message row: the roll view's paint (label, the dice
// through their baked face atlases, the result line) on the list's clock, against a plain fill of the
// same area. The atlases are baked before the timing starts, as a chat's warm-up and first roll leave
// them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "core/theme/zt_tokens.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace {

using namespace zt;

constexpr double kRowWidth = 900;
constexpr int kFramesPerThrow = 90;  // 16 ms apart: a whole 1,500 ms tumble

DiceRoll twelveDice() {
    DiceRoll roll;
    const int sides[] = {4, 6, 8, 10, 12, 20};
    for (int i = 0; i < 12; ++i) {
        roll.dice.append(DieResult{sides[i % 6], 1 + i % 4});
    }
    roll.modifier = 3;
    roll.total = 3;
    for (const DieResult& d : roll.dice) {
        roll.total += d.value;
    }
    roll.notation = describeDice(roll.dice, roll.modifier);
    roll.label = QStringLiteral("Fireball");
    roll.seed = 987654321;
    return roll;
}

ZtTokens tokens() {
    ZtTokens t;
    t.colors.ink = Qt::black;
    t.colors.inkMuted = Qt::darkGray;
    t.colors.warning = QColor(0xFFE0A000);
    t.colors.danger = QColor(0xFFD03030);
    t.colors.line = QColor(0xFFDDDDDD);
    return t;
}

QSize rowSize(const DiceRoll& roll) {
    return DiceRollView::sizeFor(roll, kRowWidth).toSize() + QSize(1, 1);
}

void bakeAtlases(const DiceRoll& roll) {
    auto probe = DiceRollView::create(roll, false);
    for (int i = 0; i < roll.dice.size(); ++i) {
        QCoro::waitFor(DiceFaceAtlasCache::instance().atlasFor(probe->atlasKeyFor(i), probe->theme()));
    }
}

void BM_RollFrame(benchmark::State& state) {
    const DiceRoll roll = twelveDice();
    bakeAtlases(roll);
    const ZtTokens look = tokens();
    QImage image(rowSize(roll), QImage::Format_ARGB32_Premultiplied);
    std::shared_ptr<DiceRollView> view;
    qint64 frame = 0;
    for (auto _ : state) {
        if (frame % kFramesPerThrow == 0) {
            view = DiceRollView::create(roll, true);
        }
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view->paint(painter, QPointF(0, 0), kRowWidth, 16 * (frame % kFramesPerThrow), look);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        ++frame;
    }
    if (!view || view->plainPath() || !view->ready()) {
        state.SkipWithError("the roll was not drawn from ready atlases");
    }
}
BENCHMARK(BM_RollFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The floor: the same area filled once.
void BM_PlainFill(benchmark::State& state) {
    QImage image(rowSize(twelveDice()), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xFFF4F1EA));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_RollFrame", "BM_PlainFill");
}
