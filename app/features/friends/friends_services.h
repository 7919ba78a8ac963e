#pragma once
// Friends, family links and direct messages as the shell builds, wires and resets them. Until the
// friends layer fills them in nobody is blocked, there are no family requests and no direct chats.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;

class FriendsService : public QObject {
    Q_OBJECT
public:
    using UsernameLookup = std::function<QCoro::Task<std::optional<QString>>(QString userId)>;

    FriendsService(UsernameLookup usernameOf, HttpService& http, QObject* parent = nullptr);
    ~FriendsService() override;

    // The blocked user ids (loaded on first use).
    QCoro::Task<QSet<QString>> getBlockedUserIds();
    // Empties the blocked set and tells the listeners.
    void reset() { Q_EMIT blockChanged(); }

Q_SIGNALS:
    void blockChanged();

private:
    UsernameLookup usernameOf_;
};

class HttpFamilyLinksApi {
public:
    explicit HttpFamilyLinksApi(HttpService&) {}
};

class FamilyLinksService {
public:
    explicit FamilyLinksService(std::unique_ptr<HttpFamilyLinksApi> api);
    ~FamilyLinksService();

    // Reloads the incoming family requests.
    QCoro::Task<void> refreshIncoming();
    void reset() {}

private:
    std::unique_ptr<HttpFamilyLinksApi> api_;
};

class HttpDirectMessagesApi {
public:
    HttpDirectMessagesApi(HttpService&, QString) {}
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

    DirectMessagesService(std::unique_ptr<HttpDirectMessagesApi> api, prefs::Preferences&,
                          QObject* parent = nullptr);
    ~DirectMessagesService() override;

    void setMuteTest(ChatTest test) { muteTest_ = std::move(test); }
    void setServerChatsHandler(ServerChatsHandler handler) { serverChatsHandler_ = std::move(handler); }
    void setForgetHook(ForgetHook hook) { forgetHook_ = std::move(hook); }
    // Whether a chat id belongs to a group chat (so an unknown id is not taken for a new direct chat).
    void setGroupChatTest(ChatTest test) { groupChatTest_ = std::move(test); }
    bool isGroupChat(const QString& chatId) const { return groupChatTest_ && groupChatTest_(chatId); }

    // Switches to the account and refreshes from the service.
    QCoro::Task<void> load(QString userId);
    void refresh() {}
    void reset() {}
    void recount() {}
    void setBlocked(const QSet<QString>&) {}
    std::optional<Chat> byId(const QString&) const { return std::nullopt; }
    void onNewMessage(const DirectNewMessage&) {}
    void markCannotMessage(const QString&) {}

Q_SIGNALS:
    // The list of direct chats changed.
    void chatsChanged();

private:
    std::unique_ptr<HttpDirectMessagesApi> api_;
    ChatTest muteTest_;
    ServerChatsHandler serverChatsHandler_;
    ForgetHook forgetHook_;
    ChatTest groupChatTest_;
};

}  // namespace zt
