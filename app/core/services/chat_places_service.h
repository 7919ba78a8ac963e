#pragma once
// Pins and archive of the signed-in account's chats.
//
//     co_await places.pin(chat);                 // shown pinned at once, confirmed by the service
//     places.applyServer(groupChats, false);      // after a fresh list: the service's pins and archive
//     QList<Chat> shown = ChatPlacesService::sortPinnedFirst(chats, places.pins());
//
// Every change is local first: the tables change, `pins`/`archivedIds` publish and the tables are
// saved under "chat_places." + user id, then the request goes out. A refused request puts back what
// the operation found at its start and rethrows (PinsFull for a 409 pin). At most 5 chats of each kind
// (group, direct) are pinned. Pinning a chat takes it out of the archive and archiving a group chat
// unpins it. A server list merged by `applyServer` leaves alone every chat changed on this device
// less than 30 s before (LocalChangeTimes).
//
// Pins are saved in milliseconds, archive times in whole seconds. The account of "cached_user_id" is
// adopted at construction, so the lists show before sign-in completes; `reset` clears memory only.
// UI thread only; answers that arrive after the account changed touch nothing.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/services/local_change_times.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"
#include "libs/async/guard.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;

// A sixth pin of one kind, or the service's 409 to a pin.
class PinsFull : public Exception {
public:
    PinsFull() : Exception(QStringLiteral("PinsFull")) {}
    QString typeName() const override { return QStringLiteral("PinsFull"); }
};

// The pin and archive requests of the chat interface.
class ChatPlacesApi {
public:
    virtual ~ChatPlacesApi();
    // The service's pin time, when its answer has one.
    virtual QCoro::Task<std::optional<QDateTime>> pin(QString chatId) = 0;
    virtual QCoro::Task<> unpin(QString chatId) = 0;
    // The service's archive time, when its answer has one.
    virtual QCoro::Task<std::optional<QDateTime>> archive(QString chatId) = 0;
    virtual QCoro::Task<> unarchive(QString chatId) = 0;
};

// PUT/DELETE <base>/chats/<id>/pin and /archive. Anything but 200 fails ("PUT pin 500"), a 409 pin
// with PinsFull; transport failures pass through.
class HttpChatPlacesApi final : public ChatPlacesApi {
public:
    // `baseUrl`: CHAT_API_URL, "" when absent.
    HttpChatPlacesApi(HttpService& http, QString baseUrl);

    QCoro::Task<std::optional<QDateTime>> pin(QString chatId) override;
    QCoro::Task<> unpin(QString chatId) override;
    QCoro::Task<std::optional<QDateTime>> archive(QString chatId) override;
    QCoro::Task<> unarchive(QString chatId) override;

private:
    QString address(const QString& chatId, const QString& what) const;

    HttpService& http_;
    QString baseUrl_;
};

class ChatPlacesService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPinsPerKind = 5;

    // The clock defaults to the composition root's clock.
    ChatPlacesService(std::unique_ptr<ChatPlacesApi> api, prefs::Preferences& preferences,
                      async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ChatPlacesService() override;

    static QString storageKey(const QString& userId);

    void signedIn(const QString& userId);
    void reset();
    const std::optional<QString>& userId() const { return userId_; }

    QCoro::Task<> pin(Chat chat);
    QCoro::Task<> unpin(Chat chat);
    // Group chats only; anything else finishes at once.
    QCoro::Task<> archive(Chat chat);
    QCoro::Task<> unarchive(Chat chat);

    bool isArchived(const QString& chatId) const { return archive_.contains(chatId); }
    int pinnedIn(bool direct) const;
    // Drops the chat's pin on this device only (a direct chat that was hidden).
    void forget(const QString& chatId);
    // A message from somebody else takes the chat out of the archive, on this device only.
    void onNewMessage(const QString& chatId, const QString& senderId);
    // Merges a server list: `direct` true for the direct chats, false for the group chats.
    void applyServer(const QList<Chat>& chats, bool direct);

    // The pinned chats of `chats` first (earliest pin first, ties by id), then the others in their
    // order. Without pinned chats the given list itself comes back.
    static QList<Chat> sortPinnedFirst(const QList<Chat>& chats, const QHash<QString, ChatPin>& pins);
    // The same order over shared chats, moving handles instead of chats.
    static ChatList sortPinnedFirst(const ChatList& chats, const QHash<QString, ChatPin>& pins);

    const QHash<QString, ChatPin>& pins() const { return shownPins_; }
    const QSet<QString>& archivedIds() const { return shownArchived_; }

Q_SIGNALS:
    void pinsChanged();
    void archivedIdsChanged();

private:
    // One local change: the chat's change time is noted, then publish and save.
    void setPin(const QString& chatId, const std::optional<ChatPin>& pin);
    void setArchive(const QString& chatId, const std::optional<QDateTime>& at);
    void changed(const QString& chatId);
    void publish();
    void save() const;
    void restore(const QString& userId);
    QDateTime now() const;

    std::unique_ptr<ChatPlacesApi> api_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::optional<QString> userId_;
    QHash<QString, ChatPin> pins_;
    QHash<QString, QDateTime> archive_;
    LocalChangeTimes changes_;
    QHash<QString, ChatPin> shownPins_;
    QSet<QString> shownArchived_;
    // Ends with the account: answers for an earlier account are dropped.
    async::Lifetime account_;
};

}  // namespace zt
