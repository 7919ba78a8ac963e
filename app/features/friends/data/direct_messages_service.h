#pragma once
// The signed-in user's direct chats: the one owner of their list, its unread count, the local read
// marks and the hiding of blocked people, over the chat interface's direct routes.
//
//     DirectMessagesService direct(std::make_unique<HttpDirectMessagesApi>(http, base), prefs, clock);
//     co_await direct.load(userId);          // the kept list at once, then the service's list
//     direct.onNewMessage(message);           // a realtime message: the chat moves to the top
//     connect(&direct, &DirectMessagesService::chatsChanged, ...);
//
// The list is kept per user under "direct_chats." + user id and shown before the network answers.
// Overlapping refreshes are settled by two counters: an answer older than the last applied one, or
// one that arrives for another user, is dropped. Messages for chats the list lacks start one refresh
// 600 ms after the last of a burst; ids the refresh does not return are known not to be direct and
// never start another. Hiding changes the list first and brings that chat back when the service
// refuses. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/data/models/chat_model.h"
#include "features/chat/domain/chat.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class HttpService;

// The answer of opening a direct chat.
struct DirectOpenResult {
    ChatModel chat;
    bool created = false;
};

// Opening a chat with someone who is not a friend (403).
class DirectMessageNotFriends : public std::exception {
public:
    const char* what() const noexcept override { return "DirectMessageNotFriends"; }
};

// The direct routes of the chat interface (CHAT_API_URL).
class HttpDirectMessagesApi {
public:
    HttpDirectMessagesApi(HttpService& http, QString baseUrl);
    virtual ~HttpDirectMessagesApi();

    // GET /chats/direct: the chats; entries that are not objects are skipped.
    virtual QCoro::Task<QList<ChatModel>> list();
    // POST /chats/direct {"user_id"}: 200 or 201; 403 throws DirectMessageNotFriends.
    virtual QCoro::Task<DirectOpenResult> open(QString userId);
    // PUT /chats/<id>/hide.
    virtual QCoro::Task<void> hide(QString chatId);

private:
    HttpService& http_;
    QString baseUrl_;
};

// What the root tells the direct-messages list about a new message.
struct DirectNewMessage {
    std::optional<QString> attachmentKind;
    std::optional<QString> characterId;
    std::optional<QString> characterName;
    QString chatId;
    QString content;
    qint64 createdAtMs = 0;
    QString messageId;
    QString senderId;
    bool viewing = false;
    bool operator==(const DirectNewMessage&) const = default;
};

class DirectMessagesService : public QObject {
    Q_OBJECT
public:
    using ChatTest = std::function<bool(const QString& chatId)>;
    using ServerChatsHandler = std::function<void(const QList<Chat>& chats)>;
    using ForgetHook = std::function<void(const QString& chatId)>;

    static constexpr qint64 kUnknownChatDebounceMs = 600;
    static constexpr qint64 kFreshForMs = 60'000;
    static constexpr int kPreviewLength = 120;

    // `clock`: the default clock when null. Publishes the kept list of the last signed-in user.
    DirectMessagesService(std::unique_ptr<HttpDirectMessagesApi> api, prefs::Preferences& preferences,
                          async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~DirectMessagesService() override;

    void setMuteTest(ChatTest test) { muteTest_ = std::move(test); }
    void setServerChatsHandler(ServerChatsHandler handler) { serverChatsHandler_ = std::move(handler); }
    void setForgetHook(ForgetHook hook) { forgetHook_ = std::move(hook); }
    // Whether a chat id belongs to a group chat (so an unknown id is not taken for a new direct chat).
    void setGroupChatTest(ChatTest test) { groupChatTest_ = std::move(test); }
    bool isGroupChat(const QString& chatId) const { return groupChatTest_ && groupChatTest_(chatId); }

    // Every direct chat in list order, hidden and blocked ones included.
    const QList<Chat>& chats() const { return chats_; }
    // The chats to list: neither hidden nor with a blocked person.
    QList<Chat> visible() const;
    // Unread chats of `visible` that are not muted.
    int unreadCount() const { return unreadCount_; }
    // A service list was applied for the current user.
    bool loaded() const { return loaded_; }
    const std::optional<QString>& userId() const { return userId_; }

    // Switches to the account (its kept list at once) and refreshes from the service.
    QCoro::Task<void> load(QString userId);
    // Fetches the list; never fails to the caller.
    QCoro::Task<void> refreshNow();
    // Starts a refresh without waiting for it.
    void refresh();
    // Refreshes unless the last applied refresh started less than a minute ago.
    void refreshIfOlderThan();
    // Opens or creates the chat with that person and puts it first; failures pass to the caller.
    QCoro::Task<Chat> open(QString userId, QString via);
    // Takes the chat off the list at once and on the service; failures pass to the caller.
    QCoro::Task<void> hide(QString chatId);
    // Marks the chat read locally (no service call).
    void markRead(const QString& chatId);
    void onNewMessage(const DirectNewMessage& message);
    // The user may no longer write in the chat.
    void markCannotMessage(const QString& chatId);
    // Replaces the blocked ids and recounts (the list is not republished).
    void setBlocked(const QSet<QString>& userIds);
    // The chat with that id, hidden and blocked ones included.
    std::optional<Chat> byId(const QString& chatId) const;
    void recount();
    // Forgets the user, the marks and the list (sign-out); kept lists stay.
    void reset();

    // The text single-spaced; over 120 user-perceived characters, the first 119 and "…".
    static QString previewOf(const QString& text);
    static QString cacheKey(const QString& userId);
    // The kept form of a list (one object per chat).
    static QJsonArray toStored(const QList<Chat>& chats);

Q_SIGNALS:
    // The list of direct chats changed.
    void chatsChanged();
    void unreadCountChanged(int count);
    void loadedChanged(bool loaded);

private:
    void set(QList<Chat> chats, bool save = true);
    void update(const QString& chatId, const std::function<DirectInfo(const DirectInfo&)>& change);
    Chat keepRead(const Chat& chat) const;
    QList<Chat> restore(const QString& userId) const;
    void setLoaded(bool loaded);
    QString me() const { return userId_.value_or(QString()); }

    std::unique_ptr<HttpDirectMessagesApi> api_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> refreshTimer_;

    QList<Chat> chats_;
    int unreadCount_ = 0;
    bool loaded_ = false;
    std::optional<QString> userId_;
    std::optional<qint64> lastRefreshStartMs_;
    qint64 requested_ = 0;
    qint64 applied_ = 0;
    QHash<QString, QDateTime> readMarks_;
    QSet<QString> blocked_;
    QSet<QString> knownNotDirect_;
    QSet<QString> waiting_;

    ChatTest muteTest_;
    ServerChatsHandler serverChatsHandler_;
    ForgetHook forgetHook_;
    ChatTest groupChatTest_;
};

}  // namespace zt
