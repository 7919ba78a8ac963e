/*
 * Fills the message cache of chats that have none, one chat at a time, through the callbacks in
 * PrefetchSources. prefetchAllChats walks the chat list and counts the chats that prefetchChat
 * reports as filled. Errors are caught at three levels, for a message, a chat and the whole run,
 * so each costs only its own level.
 */
#include "core/services/message_prefetch_service.h"

#include "core/errors/app_exception.h"
#include "core/services/connectivity_service.h"
#include "core/services/transport_log.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

MessagePrefetchService::MessagePrefetchService(PrefetchSources sources, ConnectivityService& connectivity)
    : sources_(std::move(sources)), connectivity_(connectivity) {}

QCoro::Task<int> MessagePrefetchService::prefetchAllChats() {
    int count = 0;
    try {
        if (!connectivity_.online()) {
            co_return 0;
        }
        const QList<QString> chats = sources_.cachedChatIds ? sources_.cachedChatIds() : QList<QString>();
        if (chats.isEmpty()) {
            co_return 0;
        }
        qCDebug(lcTransport).noquote()
            << u"📥 [MessagePrefetch] Checking %1 chats for missing message cache"_s.arg(chats.size());
        for (const QString& chatId : chats) {
            // Asked again before each chat, because the connection can drop during the previous
            // fetch. Chats filled so far still count.
            if (!connectivity_.online()) {
                break;
            }
            try {
                const bool filled = co_await prefetchChat(chatId);
                if (filled) {
                    ++count;
                }
            } catch (const std::exception& e) {
                qCDebug(lcTransport).noquote()
                    << u"⚠️ [MessagePrefetch] Failed for chat "_s + chatId + u": "_s + failureText(e);
            }
        }
        if (count > 0) {
            qCDebug(lcTransport).noquote()
                << u"✅ [MessagePrefetch] Prefetched messages for %1 chats"_s.arg(count);
        }
    } catch (const std::exception& e) {
        qCDebug(lcTransport).noquote() << u"⚠️ [MessagePrefetch] Failed: "_s + failureText(e);
    }
    co_return count;
}

QCoro::Task<bool> MessagePrefetchService::prefetchChat(QString chatId) {
    // One cached message is enough to leave the chat alone, so existing history is never mixed
    // with a fetched page.
    const bool cached = co_await sources_.hasCachedMessages(chatId);
    if (cached) {
        co_return false;
    }
    const QList<QJsonObject> rows = co_await sources_.getMessages(chatId, kPageSize);
    if (rows.isEmpty()) {
        co_return false;
    }
    QList<MessageModel> messages;
    messages.reserve(rows.size());
    QDateTime latest;
    for (const QJsonObject& row : rows) {
        // One malformed message costs only itself, not the chat's whole page.
        try {
            MessageModel m = MessageModel::fromJson(row);
            // Compares every message, so the result does not depend on the order of the page. A
            // malformed row throws before this point and cannot move the time.
            if (!latest.isValid() || m.createdAt > latest) {
                latest = m.createdAt;
            }
            messages.append(std::move(m));
        } catch (const std::exception& e) {
            qCDebug(lcTransport).noquote() << u"⚠️ [MessagePrefetch] Skipped a message of chat "_s +
                                                  chatId + u": "_s + failureText(e);
        }
    }
    if (messages.isEmpty()) {
        co_return false;
    }
    // The messages are stored before the chat is marked. If storing throws, the chat stays
    // unmarked instead of claiming messages it does not hold.
    co_await sources_.cacheMessages(messages);
    co_await sources_.setSyncedUpTo(chatId, latest);
    co_return true;
}

}  // namespace zt
