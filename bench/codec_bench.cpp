// The standard codec encoding and decoding a 1 MiB nested map, against copying the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_support.h"
#include "engine/standard_codec.h"

namespace {

using zt::engine::EncodableList;
using zt::engine::EncodableMap;
using zt::engine::EncodableValue;
using zt::engine::StandardMessageCodec;

constexpr qsizetype kTargetBytes = 1024 * 1024;

// Chats keyed by id, each a map of scalars, texts, typed lists and a nested list of message maps:
// the shapes the channels carry, repeated until the message reaches 1 MiB.
EncodableValue makeNestedMap() {
    EncodableMap chats;
    for (int i = 0; StandardMessageCodec::encodeMessage(chats).size() < kTargetBytes; ++i) {
        for (int j = 0; j < 64; ++j, ++i) {
            EncodableList messages;
            for (int m = 0; m < 4; ++m) {
                messages.emplace_back(EncodableMap{
                    {"id", QStringLiteral("msg_%1_%2").arg(i).arg(m)},
                    {"content", QStringLiteral("A line of role-play text, number %1, with ümlauts.").arg(m)},
                    {"sent_at", int64_t(1700000000000) + i * 1000 + m},
                    {"read", m % 2 == 0},
                });
            }
            chats.emplace(QStringLiteral("chat_%1").arg(i),
                          EncodableMap{
                              {"title", QStringLiteral("Chat number %1").arg(i)},
                              {"unread", i % 17},
                              {"score", i * 0.25},
                              {"members", std::vector<int32_t>(8, i)},
                              {"waveform", std::vector<double>(6, 0.5)},
                              {"thumbnail", QByteArray(48, char(i))},
                              {"messages", std::move(messages)},
                          });
        }
    }
    return chats;
}

const EncodableValue& nestedMap() {
    static const EncodableValue value = makeNestedMap();
    return value;
}

const QByteArray& encodedNestedMap() {
    static const QByteArray bytes = StandardMessageCodec::encodeMessage(nestedMap());
    return bytes;
}

void BM_CodecRoundTrip(benchmark::State& state) {
    const EncodableValue& value = nestedMap();
    for (auto _ : state) {
        QByteArray bytes = StandardMessageCodec::encodeMessage(value);
        auto decoded = StandardMessageCodec::decodeMessage(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * encodedNestedMap().size());
    state.counters["message_bytes"] = double(encodedNestedMap().size());
}
BENCHMARK(BM_CodecRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CopyBytes(benchmark::State& state) {
    const QByteArray& source = encodedNestedMap();
    QByteArray target(source.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWithRatio(argc, argv, "BM_CodecRoundTrip", "BM_CopyBytes");
}
