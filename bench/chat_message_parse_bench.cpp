// Reading a history of 10,000 messages with attachments and reactions into message values straight
// from the bytes (what the app does with a page), against decoding the same bytes into a QJsonDocument
// alone. The document route (parse, then MessageModel::fromJson per row) runs beside it for
// comparison. Prints ratio=<ours/baseline> last.

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "bench/bench_support.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/data/models/message_page_reader.h"

namespace {

// Writes a chat history as JSON once and times three ways of reading it: decoding alone, the page
// reader on the raw bytes, and decoding followed by a model call per object. All three take their
// input from bytes(), so they work on the same text. The two that produce messages also check
// their result, so that a reader that stops early is not taken for a fast one. Only the page
// reader and the plain decoding go into the printed ratio.
constexpr int kMessages = 10000;

QByteArray historyBytes() {
    QJsonArray messages;
    for (int i = 0; i < kMessages; ++i) {
        QJsonArray attachments;
        attachments.append(
            QJsonObject{{"id", QStringLiteral("a%1").arg(i)},
                        {"url", QStringLiteral("https://cdn.example.com/a/%1.png").arg(i)},
                        {"file_type", "image"},
                        {"file_name", QStringLiteral("%1.png").arg(i)},
                        {"file_size", 120000 + i},
                        {"width", 1024},
                        {"height", 768},
                        {"thumbnail_url", QStringLiteral("https://cdn.example.com/t/%1.png").arg(i)}});
        // Messages 0, 4, 8 and so on carry a second attachment, so the 10,000 messages hold 12,500
        // attachments in two different shapes.
        if (i % 4 == 0) {
            attachments.append(QJsonObject{{"id", QStringLiteral("v%1").arg(i)},
                                           {"url", QStringLiteral("https://cdn.example.com/v/%1.m4a").arg(i)},
                                           {"file_type", "audio"},
                                           {"file_name", "voice.m4a"},
                                           {"duration_ms", 4200},
                                           {"waveform", QJsonArray{3, 20, 55, 80, 41, 12, 9, 60}}});
        }
        QJsonObject all;
        QJsonObject latest;
        // One to five users react: message 0 has one, message 4 has five, message 5 has one again.
        // That makes 30,000 entries in each of the two reaction objects.
        for (int u = 0; u < 1 + i % 5; ++u) {
            const QString user = QStringLiteral("user-%1").arg(u);
            all.insert(user, QJsonArray{QString::fromUtf8("\u2764\uFE0F"), QString::fromUtf8("\U0001F525")});
            // Repeats the last of the user's two reactions in all, so the two objects agree with
            // each other.
            latest.insert(user, QString::fromUtf8("\U0001F525"));
        }
        messages.append(QJsonObject{
            {"message_id", QStringLiteral("m-%1").arg(i)},
            {"chat_id", "chat-1"},
            {"user_id", QStringLiteral("user-%1").arg(i % 7)},
            {"content", QStringLiteral("Line %1: the party reaches the gate and @Ann waves").arg(i)},
            {"message_type", i % 3 == 0 ? "ooc" : "ic"},
            {"created_at", qint64(1700000000) + i},
            {"edited", i % 10 == 0},
            {"character_id", QStringLiteral("ch-%1").arg(i % 4)},
            {"username", QStringLiteral("Player %1").arg(i % 7)},
            {"attachments", attachments},
            {"all_reactions", all},
            {"reactions", latest},
            {"mentions", QJsonArray{QJsonObject{{"kind", "user"}, {"id", "user-9"}, {"name", "Ann"}}}},
        });
    }
    return QJsonDocument(messages).toJson(QJsonDocument::Compact);
}

const QByteArray& bytes() {
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid.
    static const QByteArray b = historyBytes();
    return b;
}

void BM_DecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        // The document is local to the loop body, so freeing it is timed along with decoding it.
        QJsonDocument doc = QJsonDocument::fromJson(bytes());
        benchmark::DoNotOptimize(doc);
    }
}
// One pass over the history is long, so times are shown in milliseconds and the passes are
// repeated for at least two seconds to steady the figure.
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeAndReadMessages(benchmark::State& state) {
    for (auto _ : state) {
        const std::optional<QList<zt::MessagePageRow>> rows = zt::readMessageArray(bytes());
        benchmark::DoNotOptimize(rows);
        // The order of the tests matters: the optional must hold a list before its size is read,
        // and the count must be right before first() is called, which an empty list does not
        // allow.
        if (!rows || rows->size() != kMessages || !rows->first().message) {
            state.SkipWithError("not every message was read");
        }
    }
}
BENCHMARK(BM_DecodeAndReadMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DocumentReadMessages(benchmark::State& state) {
    for (auto _ : state) {
        // Input that does not parse gives an empty array here, not an error, so it is the count
        // below that would show it.
        const QJsonArray arr = QJsonDocument::fromJson(bytes()).array();
        QList<zt::Message> messages;
        // The number of rows is known, so the list's storage is made once and does not grow during
        // the loop.
        messages.reserve(arr.size());
        for (const QJsonValue& v : arr) {
            messages.append(zt::MessageModel::fromJson(v.toObject()));
        }
        benchmark::DoNotOptimize(messages);
        if (messages.size() != kMessages) {
            state.SkipWithError("not every message was read");
        }
    }
}
BENCHMARK(BM_DocumentReadMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The measured benchmark comes first and the baseline second; swapping them would turn the
    // ratio upside down.
    return zt::bench::runWithRatio(argc, argv, "BM_DecodeAndReadMessages", "BM_DecodeOnly");
}
