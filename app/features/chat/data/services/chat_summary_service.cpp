/*
 * Streams an AI summary of a chat to the caller's sink and stores the text as the latest summary
 * and as a history entry. startSummaryGeneration wraps generateSummaryStream, which uses the
 * socket when it is connected and the AI service's own stream otherwise. Each route collects the
 * text and stores it on completion, while the wrapper collects it a second time so that a partial
 * answer survives an exception. Cancellation is a shared flag checked between awaits, so a pending
 * read ends before the flag is noticed.
 */
#include "features/chat/data/services/chat_summary_service.h"

#include <QLoggingCategory>
#include <exception>

#include "core/errors/app_exception.h"
#include "core/services/ai/ai_service.h"
#include "core/services/websocket_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcSummary, "zt.chat.summary")

const QString kNoMessages = QStringLiteral("No messages yet.");

// A null pointer means the caller offers no way to cancel.
bool isCancelled(const std::shared_ptr<bool>& cancelled) {
    return cancelled && *cancelled;
}

// This is the time of the last element, not the highest time, so the list has to be ordered oldest
// first for it to mean the newest message.
qint64 lastMessageMs(const QList<Message>& messages) {
    return messages.isEmpty() ? 0 : messages.last().createdAt.toMSecsSinceEpoch();
}
}  // namespace

ChatSummaryService::ChatSummaryService(SummaryStore& store, AiService& ai, WebSocketService& socket,
                                       async::Clock* clock)
    : store_(store), ai_(ai), socket_(socket), clock_(clock ? *clock : async::defaultClock()) {}

QString ChatSummaryService::providerName(const std::optional<AiProvider>& provider) {
    return aiProviderName(provider.value_or(AiProvider::venice));
}

QCoro::Task<std::optional<SummaryRecord>> ChatSummaryService::getCachedSummary(QString chatId) {
    return store_.latest(std::move(chatId));
}

QCoro::Task<void> ChatSummaryService::store(QString chatId, QString text, QString provider,
                                            qint64 messageCount, qint64 lastMs) {
    // The clock is read once so that both records carry the same time. The history entry is added
    // only after the latest summary is saved; if that save throws, no entry is added.
    const qint64 now = clock_.nowMs();
    QCoro::Task<void> latest =
        store_.saveLatest(SummaryRecord{chatId, text, messageCount, lastMs, now, provider, std::nullopt});
    co_await std::move(latest);
    QCoro::Task<void> history =
        store_.addToHistory(SummaryHistoryRecord{0, chatId, text, provider, now, messageCount});
    co_await std::move(history);
}

QCoro::Task<void> ChatSummaryService::startSummaryGeneration(QString chatId, QString locale,
                                                             qint64 messageCount, QList<Message> messages,
                                                             ChunkSink onChunk,
                                                             std::shared_ptr<bool> cancelled) {
    // An empty chat gets one finished chunk with a fixed text; nothing is requested or stored.
    if (messages.isEmpty()) {
        onChunk(AiStreamChunk{kNoMessages, true, AiProvider::unknown});
        co_return;
    }
    const qint64 lastMs = lastMessageMs(messages);
    QString buffer;
    std::optional<AiProvider> provider;
    std::exception_ptr failure;
    try {
        // The sink captures locals by reference, which holds because this coroutine awaits the
        // whole stream before leaving their scope.
        QCoro::Task<void> answer = generateSummaryStream(
            chatId, locale, messageCount, messages,
            [&](const AiStreamChunk& chunk) {
                buffer += chunk.text;
                if (chunk.provider) {
                    provider = chunk.provider;
                }
                onChunk(chunk);
            },
            cancelled);
        co_await std::move(answer);
    } catch (...) {
        // Kept for later because the partial text must be stored with co_await, which a catch
        // block doesn't allow.
        failure = std::current_exception();
    }
    // Checked before the failure, so a cancelled run ends quietly: its exception is dropped and
    // its partial text isn't stored here.
    if (isCancelled(cancelled)) {
        co_return;
    }
    if (!failure) {
        if (!buffer.isEmpty()) {
            // The route has already stored the text, so only a closing chunk is sent. The routes
            // can send a finished chunk of their own, so a sink must accept isDone more than once.
            onChunk(AiStreamChunk{QString(), true, provider.value_or(AiProvider::venice)});
        }
        co_return;
    }
    if (!buffer.isEmpty()) {
        // What arrived before the failure is kept.
        QCoro::Task<void> saving = store(chatId, buffer, providerName(provider), messageCount, lastMs);
        co_await std::move(saving);
    }
    // Thrown after the save, so the caller still learns that the answer is incomplete.
    std::rethrow_exception(failure);
}

QCoro::Task<void> ChatSummaryService::generateSummaryStream(QString chatId, QString locale,
                                                            qint64 messageCount, QList<Message> messages,
                                                            ChunkSink onChunk,
                                                            std::shared_ptr<bool> cancelled) {
    if (messages.isEmpty()) {
        onChunk(AiStreamChunk{kNoMessages, true, AiProvider::unknown});
        co_return;
    }
    const qint64 lastMs = lastMessageMs(messages);
    if (socket_.currentStatus() != WebSocketStatus::connected) {
        try {
            // The connection attempt isn't awaited; the coroutine sleeps for kConnectWaitMs and
            // then reads the status again, so a slow connection delays the summary by no more than
            // that wait.
            async::detach(socket_.connect(), QStringLiteral("ChatSummaryService"));
            QCoro::Task<> settle = async::sleep(clock_, kConnectWaitMs);
            co_await std::move(settle);
        } catch (const std::exception& e) {
            qCWarning(lcSummary).noquote()
                << "🤖 ChatSummaryService: WS connection failed: " + failureText(e);
        }
    }
    if (isCancelled(cancelled)) {
        co_return;
    }
    // The choice is final: if the socket route fails later, its exception goes to the caller and
    // the AI service isn't tried.
    if (socket_.currentStatus() == WebSocketStatus::connected) {
        QCoro::Task<void> viaSocket = socketRoute(chatId, locale, messageCount, lastMs, onChunk, cancelled);
        co_await std::move(viaSocket);
        co_return;
    }
    AiSummaryStream stream = ai_.generateSummaryStream(chatId);
    QString buffer;
    std::optional<AiProvider> provider;
    while (true) {
        QCoro::Task<std::optional<AiStreamChunk>> reading = stream.next();
        const std::optional<AiStreamChunk> chunk = co_await std::move(reading);
        // Storing depends on a chunk marked isDone, so a stream that ends without one leaves here
        // with nothing stored. A chunk that arrives after cancellation isn't passed on.
        if (!chunk || isCancelled(cancelled)) {
            co_return;
        }
        buffer += chunk->text;
        if (chunk->provider) {
            provider = chunk->provider;
        }
        onChunk(*chunk);
        // With chunks "A" and then "B" marked isDone, the sink gets both before "AB" is stored.
        // The loop then reads on until the stream reports its end.
        if (chunk->isDone && !buffer.isEmpty()) {
            QCoro::Task<void> saving = store(chatId, buffer, providerName(provider), messageCount, lastMs);
            co_await std::move(saving);
        }
    }
}

QCoro::Task<void> ChatSummaryService::socketRoute(QString chatId, QString locale, qint64 messageCount,
                                                  qint64 lastMs, ChunkSink onChunk,
                                                  std::shared_ptr<bool> cancelled) {
    AiChunkStream stream = socket_.requestAiSummary(chatId, locale);
    QString buffer;
    bool silent = false;
    try {
        while (true) {
            QCoro::Task<std::optional<AiChunkResponse>> reading = stream.next();
            const std::optional<AiChunkResponse> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            if (isCancelled(cancelled)) {
                co_return;
            }
            buffer += chunk->text;
            // Chunks go out as unfinished because on this route the end of the stream marks
            // completion, not a chunk.
            onChunk(AiStreamChunk{chunk->text, false, AiProvider::venice});
        }
    } catch (const NetworkException& e) {
        // 60 s without any event ends the answer with what has arrived.
        silent = e.timedOut();
        // A timeout falls through to the normal ending below. Other network errors are thrown on
        // to startSummaryGeneration, which stores the partial text.
        if (!silent) {
            qCWarning(lcSummary).noquote() << "❌ WebSocket streaming error: " + failureText(e);
            throw;
        }
    } catch (const std::exception& e) {
        qCWarning(lcSummary).noquote() << "❌ WebSocket streaming error: " + failureText(e);
        throw;
    }
    // Catches a cancellation made during the last read, when the stream ended without another
    // chunk to check.
    if (isCancelled(cancelled)) {
        co_return;
    }
    // Stored before the closing chunk, so a sink that reacts to isDone can already load the saved
    // summary. If saving throws, the closing chunk isn't sent.
    if (!buffer.isEmpty()) {
        QCoro::Task<void> saving =
            store(chatId, buffer, aiProviderName(AiProvider::venice), messageCount, lastMs);
        co_await std::move(saving);
    }
    // Sent even when no text arrived, for example after a timeout with an empty buffer, so the
    // sink still sees an end.
    onChunk(AiStreamChunk{QString(), true, AiProvider::venice});
}

}  // namespace zt
