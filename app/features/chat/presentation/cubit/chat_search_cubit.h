#pragma once
// The in-chat search: every message of one chat, loaded once, filtered by the typed query.
//
//     ChatSearchCubit search(chatId, messagesRepository, clock);
//     co_await search.loadAllMessages();
//     search.search(u"dragon"_s);        // the filter runs 300 ms after the last letter
//
// The history is read from the cache first; when the cache already holds the chat's beginning it is the
// whole history, otherwise the service is read backwards in pages of 100 until a short or empty page.
// The state outlives the screen in ChatSearchStateCache, so a later opening with the whole history
// answers at once (messages that arrive later join only after the cache is cleared at sign-out).
// Deleted messages and system lines never match. A load still running at close publishes nothing.
// UI thread only; the filter's pause runs on the injected clock.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "features/chat/domain/message.h"
#include "libs/bloc/cubit.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class MessagesRepository;

enum class ChatSearchStatus { initial, loadingMessages, searching, ready, error };

struct ChatSearchState {
    ChatSearchStatus status = ChatSearchStatus::initial;
    QString query;                 // as typed
    QList<Message> allMessages;    // newest first once loaded
    QList<Message> searchResults;  // in the order of allMessages
    int totalMessagesLoaded = 0;   // progress while loading
    bool hasLoadedAllMessages = false;

    bool operator==(const ChatSearchState&) const = default;
};

// The last search state of every chat, for the whole process; cleared at sign-out.
class ChatSearchStateCache {
public:
    ChatSearchStateCache() = delete;
    static std::optional<ChatSearchState> get(const QString& chatId);
    static void set(const QString& chatId, const ChatSearchState& state);
    static void clearAll();
};

class ChatSearchCubit final : public bloc::Cubit<ChatSearchState> {
public:
    static constexpr int kPageSize = 100;
    static constexpr qint64 kFilterPauseMs = 300;

    ChatSearchCubit(QString chatId, MessagesRepository& messages, async::Clock& clock);
    ~ChatSearchCubit() override;

    QCoro::Task<void> loadAllMessages();
    void search(const QString& query);
    void clearSearch();
    // Stores the current state in the cache, then closes.
    void close() override;

private:
    void runFilter();
    void publishAndStore(ChatSearchState next);

    QString chatId_;
    MessagesRepository& messages_;
    std::unique_ptr<async::Timer> filterTimer_;
};

}  // namespace zt
