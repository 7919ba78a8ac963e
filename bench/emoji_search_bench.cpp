// One keystroke of emoji search on the German index (the query "lach", every entry scored, the
// matches sorted), against a bare substring scan of the same keys: every key of every entry tested
// once with contains(). Both walk the same index that is built once before timing.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench/bench_support.h"
#include "features/chat/domain/emoji_search.h"

namespace {

const QString kQuery = QStringLiteral("lach");

void BM_EmojiSearchKeystroke(benchmark::State& state) {
    const zt::EmojiSearch& index = zt::EmojiSearch::forLanguage(QStringLiteral("de"));
    for (auto _ : state) {
        const QList<zt::Emoji> found = index.search(kQuery);
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_EmojiSearchKeystroke)->MeasureProcessCPUTime();

void BM_SubstringScan(benchmark::State& state) {
    const zt::EmojiSearch& index = zt::EmojiSearch::forLanguage(QStringLiteral("de"));
    for (auto _ : state) {
        int hits = 0;
        for (qsizetype i = 0; i < index.size(); ++i)
            for (const QString& key : index.keysOf(i))
                hits += key.contains(kQuery) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SubstringScan)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_EmojiSearchKeystroke", "BM_SubstringScan");
}
