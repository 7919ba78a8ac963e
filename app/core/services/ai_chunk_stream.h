#pragma once
// The answer of an AI summary or AI question, chunk by chunk, as the realtime socket delivers it.
//
//     AiChunkStream stream = socket.requestAiSummary(chatId, locale);
//     while (std::optional<AiChunkResponse> chunk = co_await stream.next()) { ... chunk->text ... }
//
// Nothing is sent until the first `next()`: it waits up to 5 s for a connection that is being made,
// writes the request and listens to the socket's events. The stream then ends with "aiDone"; it fails
// with ModelKeyException or InsufficientCreditsException or the error text of an "aiError", with the
// text of a socket "error" that is not about an outbox send or an edit (those carry a temporary or a
// message id and belong to someone else), and with a time-out NetworkException when no event of any
// kind arrives within the idle limit (60 s for a summary, 90 s for a question): an answer cut off
// is not a complete answer. Answers are matched by kind only, as the service sends no request id.
//
// Move-only; destroying the stream (or `cancel`) stops listening. Read by one caller at a time.

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/models/websocket_response.h"

namespace zt {

class WebSocketService;

class AiChunkStream {
public:
    AiChunkStream(AiChunkStream&&) noexcept;
    AiChunkStream& operator=(AiChunkStream&&) noexcept;
    ~AiChunkStream();

    // The next chunk, or none once the answer is complete. Throws as described above.
    QCoro::Task<std::optional<AiChunkResponse>> next();
    // Stops listening; a waiting `next()` then answers none.
    void cancel();

    struct State;

private:
    friend class WebSocketService;
    explicit AiChunkStream(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace zt
