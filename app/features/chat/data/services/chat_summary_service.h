#pragma once
// AI summaries of a chat's recent messages, piece by piece: over the realtime socket when it is (or
// within 500 ms becomes) connected, else over the AI service's HTTP route. Every finished summary is
// stored twice, as the chat's latest and as a new history entry; text received before a failure is
// stored too, before the failure is passed on.
//
//     co_await summaries.startSummaryGeneration(chatId, u"en"_s, count, messages,
//                                               [](const AiStreamChunk& c) { ... c.text ... });
//
// The pieces reach `onChunk` as they arrive; the task completes when the answer ends and fails with
// its failure (InsufficientCreditsException and ModelKeyException pass unchanged). A socket that falls
// silent for 60 s ends the answer with what has arrived. `cancelled`, when given and set, stops the
// generation at its next piece without storing anything more. Keeps no state between calls.
// The summary holders reach it through the two virtual calls, which tests replace. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/ai/ai_stream_chunk.h"
#include "features/chat/data/datasources/summary_store.h"
#include "features/chat/domain/message.h"

namespace zt::async {
class Clock;
}

namespace zt {

class AiService;
class WebSocketService;

class ChatSummaryService {
public:
    using ChunkSink = std::function<void(const AiStreamChunk&)>;
    static constexpr qint64 kConnectWaitMs = 500;

    ChatSummaryService(SummaryStore& store, AiService& ai, WebSocketService& socket,
                       async::Clock* clock = nullptr);
    virtual ~ChatSummaryService() = default;

    // `messages` in display order, oldest first. No messages: one done piece "No messages yet.".
    // A successful answer ends with one more done piece with empty text.
    virtual QCoro::Task<void> startSummaryGeneration(QString chatId, QString locale, qint64 messageCount,
                                                     QList<Message> messages, ChunkSink onChunk,
                                                     std::shared_ptr<bool> cancelled = {});
    // The transport choice and the storing, without the closing piece.
    QCoro::Task<void> generateSummaryStream(QString chatId, QString locale, qint64 messageCount,
                                            QList<Message> messages, ChunkSink onChunk,
                                            std::shared_ptr<bool> cancelled = {});
    virtual QCoro::Task<std::optional<SummaryRecord>> getCachedSummary(QString chatId);

    // The stored name of a provider; venice when no piece named one.
    static QString providerName(const std::optional<AiProvider>& provider);

private:
    QCoro::Task<void> store(QString chatId, QString text, QString provider, qint64 messageCount,
                            qint64 lastMessageMs);
    QCoro::Task<void> socketRoute(QString chatId, QString locale, qint64 messageCount, qint64 lastMessageMs,
                                  ChunkSink onChunk, std::shared_ptr<bool> cancelled);

    SummaryStore& store_;
    AiService& ai_;
    WebSocketService& socket_;
    async::Clock& clock_;
};

}  // namespace zt
