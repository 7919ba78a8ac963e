// Decoding realtime frames: 2,000 "newMessage" frames of 20 attachments each, read into events as the
// socket service reads them (from the bytes, through a document only when the byte reader declines),
// against parsing the same texts into QJsonDocuments alone. Prints ratio=<ours/baseline> last.

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include "bench/bench_support.h"
#include "core/models/websocket_response.h"

namespace {

constexpr int kFrames = 2000;
// Also the number BM_DecodeEvents expects to find in each decoded message.
constexpr int kAttachments = 20;

// Builds the texts from the index alone, without random values, so each run decodes the same
// bytes. The ids differ from frame to frame, while users and characters repeat in short cycles.
QList<QByteArray> makeFrames() {
    QList<QByteArray> frames;
    frames.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        QJsonArray attachments;
        for (int a = 0; a < kAttachments; ++a) {
            // Of the 20 attachments, numbers 0, 5, 10 and 15 are videos and the other 16 are
            // images.
            attachments.append(
                QJsonObject{{"id", QStringLiteral("a%1-%2").arg(i).arg(a)},
                            {"url", QStringLiteral("https://cdn.example.com/a/%1/%2.png").arg(i).arg(a)},
                            {"file_type", a % 5 == 0 ? "video" : "image"},
                            {"file_name", QStringLiteral("picture-%1.png").arg(a)},
                            {"file_size", 120000 + a},
                            {"width", 1024},
                            {"height", 768},
                            {"thumbnail_url", QStringLiteral("https://cdn.example.com/t/%1.png").arg(a)}});
        }
        // user_id and username both use i % 7, so a user keeps one name: frames 3 and 10 both come
        // from user-3, "Player 3". The time grows by one per frame.
        const QJsonObject message{
            {"message_id", QStringLiteral("m-%1").arg(i)},
            {"chat_id", "chat-1"},
            {"user_id", QStringLiteral("user-%1").arg(i % 7)},
            {"content", QStringLiteral("Line %1: the party reaches the gate and @Ann waves").arg(i)},
            {"message_type", i % 3 == 0 ? "ooc" : "ic"},
            {"character_id", QStringLiteral("ch-%1").arg(i % 4)},
            {"created_at", qint64(1700000000) + i},
            {"ttl", 0},
            {"username", QStringLiteral("Player %1").arg(i % 7)},
            {"attachments", attachments},
            {"mentions", QJsonArray{QJsonObject{{"kind", "user"}, {"id", "user-9"}, {"name", "Ann"}}}},
        };
        // Compact output has no spaces or line breaks between tokens, so neither side spends time
        // skipping them.
        frames.append(QJsonDocument(QJsonObject{{"action", "newMessage"},
                                                {"temp_message_id", QStringLiteral("temp_%1").arg(i)},
                                                {"message", message}})
                          .toJson(QJsonDocument::Compact));
    }
    return frames;
}

// The list is built on the first call and then shared, so both benchmarks read the very same
// bytes.
const QList<QByteArray>& frames() {
    static const QList<QByteArray> f = makeFrames();
    return f;
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const QByteArray& frame : frames()) {
            QJsonDocument document = QJsonDocument::fromJson(frame);
            // Makes the compiler treat the document as used; otherwise it could drop work whose
            // result nobody reads.
            benchmark::DoNotOptimize(document);
        }
    }
}
// At least two seconds of running, so that a pass over all frames, which is long, is still
// averaged over repeated passes.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Decodes each frame and also checks the result, because a decoder that lost attachments would do
// less work and look faster than it is.
void BM_DecodeEvents(benchmark::State& state) {
    for (auto _ : state) {
        int read = 0;
        for (const QByteArray& frame : frames()) {
            std::optional<zt::WebSocketResponsePtr> fast = zt::WebSocketResponse::fromFrame(frame);
            // The document is parsed only when fromFrame() returned no value, so a declined frame
            // pays for both attempts in the measured time.
            const zt::WebSocketResponsePtr event =
                fast ? *fast : zt::WebSocketResponse::fromJson(QJsonDocument::fromJson(frame).object());
            // This pointer refers into the event, so it is used only while the event lives, within
            // this pass of the loop.
            const auto* added = event->as<zt::NewMessageResponse>();
            // Counts a frame only if it became a new-message event with all 20 attachments.
            read += added && added->message.attachments.size() == kAttachments ? 1 : 0;
            benchmark::DoNotOptimize(event);
        }
        // One frame read wrongly leaves the count at 1999, and the benchmark then reports an error
        // instead of a time. The count starts at zero in each iteration, so an earlier pass cannot
        // hide a failure.
        if (read != kFrames) {
            state.SkipWithError("not every frame was read");
        }
    }
}
BENCHMARK(BM_DecodeEvents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The measured benchmark comes first, the baseline second; both strings must match the
    // registered function names.
    return zt::bench::runWithRatio(argc, argv, "BM_DecodeEvents", "BM_ParseOnly");
}
