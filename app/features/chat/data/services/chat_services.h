#pragma once
// The chat services of the service side (folders, unread marks, mutes, pins and places, translation,
// join requests, summaries, media and moderation) as the shell registers and calls them. Until the
// chat-services layer fills them in they hold nothing: every call returns at once with an empty
// answer, so the start and the sign-in fan-out run through them. The chat interface's client itself
// is core/services/chat_service.h.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/chat_service.h"
#include "core/services/chat_service_join_requests_api.h"
#include "core/services/websocket_service.h"
#include "features/chat/domain/chat.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;
class SummaryStore;
class AiService;

class LinkPreviewService {
public:
    explicit LinkPreviewService(HttpService&) {}
};

class ChatActivityService {
public:
    static std::unique_ptr<ChatActivityService> of(ChatService& chatService);
};

class MediaService {
public:
    MediaService(HttpService&, prefs::Preferences&) {}
    // Clears the in-memory media objects and their preferences.
    void clearCache() {}
};

class ModerationService {
public:
    explicit ModerationService(HttpService&) {}
};

class ChatChannelsOpen {
public:
    explicit ChatChannelsOpen(prefs::Preferences&) {}
};

class HttpChatFoldersApi {
public:
    HttpChatFoldersApi(HttpService& http, QString profileBase, QString path, QString listKey);
    const QString& path() const { return path_; }
    const QString& listKey() const { return listKey_; }

private:
    QString profileBase_;
    QString path_;
    QString listKey_;
};

class ChatFoldersService {
public:
    ChatFoldersService(std::unique_ptr<HttpChatFoldersApi> api, prefs::Preferences&);
    virtual ~ChatFoldersService();

    // Restores the account's saved folders and starts a sync.
    void load(const QString&) {}
    void reset() {}

private:
    std::unique_ptr<HttpChatFoldersApi> api_;
};

class ChatUnreadService : public QObject {
    Q_OBJECT
public:
    explicit ChatUnreadService(prefs::Preferences&, QObject* parent = nullptr) : QObject(parent) {}

    void signedIn(const QString&) {}
    void reset() {}
    // A fresh server chat list is awaited.
    void expectList() {}
    // The ids of the non-direct chats become the tracked group chats.
    void knowGroups(const QList<Chat>&) {}
    void onNewMessage(const QString&, const QDateTime&, const QString&, bool) {}
};

class HttpChatMuteApi {
public:
    HttpChatMuteApi(HttpService&, QString) {}
};

class ChatMuteService : public QObject {
    Q_OBJECT
public:
    ChatMuteService(std::unique_ptr<HttpChatMuteApi> api, prefs::Preferences&, QObject* parent = nullptr);
    ~ChatMuteService() override;

    void signedIn(const QString&) {}
    void reset() {}
    bool isMuted(const QString&) const { return false; }
    void applyServer(const QList<Chat>&) {}

Q_SIGNALS:
    // The published mutes changed.
    void mutesChanged();

private:
    std::unique_ptr<HttpChatMuteApi> api_;
};

class HttpChatPlacesApi {
public:
    HttpChatPlacesApi(HttpService&, QString) {}
};

class ChatPlacesService {
public:
    ChatPlacesService(std::unique_ptr<HttpChatPlacesApi> api, prefs::Preferences&);
    ~ChatPlacesService();

    void signedIn(const QString&) {}
    void reset() {}
    void applyServer(const QList<Chat>&, bool) {}
    void forget(const QString&) {}
    void onNewMessage(const QString&, const QString&) {}

private:
    std::unique_ptr<HttpChatPlacesApi> api_;
};

class HttpTranslationApi {
public:
    explicit HttpTranslationApi(HttpService&) {}
};

class TranslationService {
public:
    TranslationService(std::unique_ptr<HttpTranslationApi> api, prefs::Preferences&);
    ~TranslationService();

    void signedIn(const QString&) {}
    void reset() {}

private:
    std::unique_ptr<HttpTranslationApi> api_;
};

class IncomingJoinRequestsService : public QObject {
    Q_OBJECT
public:
    using OwnedChats = std::function<QStringList()>;

    explicit IncomingJoinRequestsService(std::unique_ptr<ChatServiceJoinRequestsApi> api,
                                         QObject* parent = nullptr);
    ~IncomingJoinRequestsService() override;

    // Listens to the realtime events (replacing an earlier subscription).
    void listen(WebSocketService&) {}
    void setOwnedChatsProvider(OwnedChats provider) { ownedChats_ = std::move(provider); }
    const OwnedChats& ownedChatsProvider() const { return ownedChats_; }
    void refresh() {}
    void reset() {}

private:
    std::unique_ptr<ChatServiceJoinRequestsApi> api_;
    OwnedChats ownedChats_;
};

class ChatSummaryService {
public:
    ChatSummaryService(SummaryStore&, AiService&, WebSocketService&) {}
};

class CharacterSelectionStorageService {
public:
    explicit CharacterSelectionStorageService(prefs::Preferences&) {}
};

}  // namespace zt
