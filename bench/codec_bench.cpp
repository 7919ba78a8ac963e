// The standard codec encoding and decoding a 1 MiB nested map, against copying the same bytes (no
// codec comes near it) and against Qt's own QDataStream round trip of the same tree held as
// QVariantMap/QVariantList, the floor a codec can fairly be held to. Prints both ratios, the
// QDataStream one last.

#include <benchmark/benchmark.h>

#include <QDataStream>
#include <QIODevice>
#include <QVariant>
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

// The same tree as Qt variants: typed lists become lists of numbers, maps keyed by text.
QVariant toVariant(const EncodableValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QVariant();
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QVariantList list;
                list.reserve(qsizetype(v.size()));
                for (const EncodableValue& item : v) {
                    list.append(toVariant(item));
                }
                return list;
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                QVariantMap map;
                for (const auto& [key, item] : v) {
                    map.insert(toVariant(key).toString(), toVariant(item));
                }
                return map;
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>> ||
                                 std::is_same_v<T, std::vector<int64_t>> ||
                                 std::is_same_v<T, std::vector<float>> ||
                                 std::is_same_v<T, std::vector<double>>) {
                QVariantList list;
                list.reserve(qsizetype(v.size()));
                for (auto n : v) {
                    list.append(QVariant::fromValue(n));
                }
                return list;
            } else {
                return QVariant::fromValue(v);
            }
        },
        static_cast<const zt::engine::detail::EncodableVariant&>(value));
}

void BM_QDataStreamRoundTrip(benchmark::State& state) {
    const QVariant tree = toVariant(nestedMap());
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << tree;
        }
        QDataStream in(bytes);
        QVariant decoded;
        in >> decoded;
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_QDataStreamRoundTrip)->Unit(benchmark::kMicrosecond);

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
    // Read by the CPU time of the thread that runs them: each round trip allocates its buffers and
    // trees afresh, and by the wall clock the same build read 10 ms or 17 ms a round trip from one
    // run to the next on a loaded machine, while the copy beside it held at 18.5 us.
    zt::bench::timeByCpu();
    return zt::bench::runWithRatios(
        argc, argv,
        {{"BM_CodecRoundTrip", "BM_CopyBytes"}, {"BM_CodecRoundTrip", "BM_QDataStreamRoundTrip"}});
}
