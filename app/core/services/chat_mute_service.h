#pragma once
// Which of the signed-in account's chats are muted, and until when.
//
//     co_await mutes.mute(chatId, MuteDuration::eightHours, false, "hold_menu");
//     if (mutes.isMuted(chatId)) ...                  // an end strictly after now
//     connect(&mutes, &ChatMuteService::mutesChanged, ...);   // `mutedIds` changed
//
// Mute and unmute always send their request (whatever the current state) and are local first: the
// end changes at once and a refusal rethrows. Changes of one chat may overlap; only the latest one
// decides what shows: its success shows the service's end, its refusal the end the service last
// confirmed (or the one found before the first of the overlapping changes). An older change's answer
// that arrives after a newer change was made changes nothing that shows. Mutes end by
// themselves: each publish arms one timer on the injectable clock for one second after the earliest
// end that is not permanent, and publishes again when it fires. An end in the year 9000 or later is
// permanent (`alwaysUntil`, 9999-12-31 23:59:59 UTC): it never expires and never arms the timer.
//
// Saved under "chat_mutes." + user id as whole seconds, only the ends still ahead. A server list
// merged by `applyServer` leaves alone the chats changed on this device less than 30 s before. The
// account of "cached_user_id" is adopted at construction; `reset` clears memory only. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "core/services/local_change_times.h"
#include "features/chat/domain/chat.h"
#include "libs/async/guard.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class HttpService;

enum class MuteDuration { eightHours, week, always };

// "8h", "1w", "always".
QString muteDurationWire(MuteDuration duration);

// The mute requests of the chat interface.
class ChatMuteApi {
public:
    virtual ~ChatMuteApi();
    // The service's end of the mute, when its answer has one.
    virtual QCoro::Task<std::optional<QDateTime>> mute(QString chatId, MuteDuration duration) = 0;
    virtual QCoro::Task<> unmute(QString chatId) = 0;
};

// PUT <base>/chats/<id>/mute {"for": wire value} and DELETE <base>/chats/<id>/mute. Anything but 200
// fails ("PUT mute 500"); transport failures pass through.
class HttpChatMuteApi final : public ChatMuteApi {
public:
    // `baseUrl`: CHAT_API_URL, "" when absent.
    HttpChatMuteApi(HttpService& http, QString baseUrl);

    QCoro::Task<std::optional<QDateTime>> mute(QString chatId, MuteDuration duration) override;
    QCoro::Task<> unmute(QString chatId) override;

private:
    HttpService& http_;
    QString baseUrl_;
};

class ChatMuteService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAlwaysUntilMs = 253402300799000;

    // The clock defaults to the composition root's clock.
    ChatMuteService(std::unique_ptr<ChatMuteApi> api, prefs::Preferences& preferences,
                    async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ChatMuteService() override;

    static QString storageKey(const QString& userId);
    // The end of a mute without end, in local time.
    static const QDateTime& alwaysUntil();
    // Whether an end stands for a mute without end (its local year is 9000 or later).
    static bool isAlways(const QDateTime& end);

    void signedIn(const QString& userId);
    void reset();
    const std::optional<QString>& userId() const { return userId_; }

    bool isMuted(const QString& chatId) const;
    // The end while muted, else none.
    std::optional<QDateTime> mutedUntil(const QString& chatId) const;

    // `source` only reaches analytics ("hold_menu", "settings", "notification_settings").
    QCoro::Task<> mute(QString chatId, MuteDuration duration, bool direct, QString source);
    QCoro::Task<> unmute(QString chatId, bool direct, QString source);
    // Merges a server list of chats; chats missing from it are left alone.
    void applyServer(const QList<Chat>& chats);

    // The chats whose end lay after the moment of the last publish.
    const QSet<QString>& mutedIds() const { return mutedIds_; }

Q_SIGNALS:
    // `mutedIds` changed.
    void mutesChanged();

private:
    // The changes of one chat still waiting for the service.
    struct Changes {
        quint64 latest = 0;                  // the number of the newest change
        int running = 0;                     // changes not answered yet
        std::optional<QDateTime> confirmed;  // what the service last confirmed, else the end before
    };
    // Notes a change starting; returns its number.
    quint64 begin(const QString& chatId);
    // Notes a change's answer (`confirmed`: the service took it, with `end`).
    void finish(const QString& chatId, quint64 change, bool confirmed, const std::optional<QDateTime>& end);
    QDateTime localEnd(MuteDuration duration) const;
    // One local change: the end is set (none: removed), the change time noted, then publish and save.
    void setLocal(const QString& chatId, const std::optional<QDateTime>& end);
    void publish();
    void save() const;
    QHash<QString, QDateTime> restored(const QString& userId) const;

    std::unique_ptr<ChatMuteApi> api_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::optional<QString> userId_;
    QHash<QString, QDateTime> ends_;
    LocalChangeTimes changes_;
    QHash<QString, Changes> pending_;
    QSet<QString> mutedIds_;
    std::unique_ptr<async::Timer> expiry_;
    async::Lifetime account_;
};

}  // namespace zt
