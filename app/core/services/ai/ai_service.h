#pragma once
// A chat summary over HTTP, for when the realtime socket is not connected: POST CHAT_API_URL
// "/ai/summarize" answered with server-sent events, passed on piece by piece as they arrive.
//
//     AiSummaryStream stream = ai.generateSummaryStream(chatId);
//     while (std::optional<AiStreamChunk> chunk = co_await stream.next()) { ... chunk->text ... }
//
// Nothing is sent until the first `next()`. The stream ends after a "done" event (one closing piece
// with empty text; the answer is cancelled), or when the answer ends (a last event without its blank
// line is still read). "error" events are only logged. Failures: InsufficientCreditsException for
// 402, AiServiceException for the rest ("AI service not configured", "Rate limit exceeded. Please try
// again later.", "AI service error: <status>", "Failed to connect to AI service: <reason>"). An answer
// silent for 90 s fails as such a connection failure: a stream that stops talking must end somewhere.
//
// Move-only; dropping the stream (or `cancel`) cancels the answer. Read by one caller at a time.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/services/ai/ai_stream_chunk.h"

namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;

class AiServiceException : public Exception {
public:
    explicit AiServiceException(QString message) : Exception(std::move(message), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("AiServiceException"); }
};

class AiSummaryStream {
public:
    static constexpr qint64 kSilenceLimitMs = 90'000;

    AiSummaryStream(AiSummaryStream&&) noexcept;
    AiSummaryStream& operator=(AiSummaryStream&&) noexcept;
    ~AiSummaryStream();

    // The next piece, or none once the stream has ended. Throws as described above.
    QCoro::Task<std::optional<AiStreamChunk>> next();
    void cancel();

    struct State;

private:
    friend class AiService;
    explicit AiSummaryStream(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// One event of the answer (the text before its blank line): the piece it gives, if any.
std::optional<AiStreamChunk> parseSummaryEvent(const QString& event);

class AiService {
public:
    // `chatBase` is CHAT_API_URL, "" when it is missing.
    AiService(HttpService& http, QString chatBase, async::Clock* clock = nullptr);

    AiSummaryStream generateSummaryStream(QString chatId);

private:
    HttpService& http_;
    QString base_;
    async::Clock& clock_;
};

}  // namespace zt
