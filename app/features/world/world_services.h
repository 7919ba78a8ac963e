#pragma once
// The World's client of the chat interface and the user's pending join requests.
//
//     WorldService& world = locator().get<WorldService>();
//     const DiscoverFeedPage page = co_await world.discoverChats({DiscoverSort::hot, filter});
//     co_await world.requestToJoin(chatId, message);   // WorldException with a kind on refusal
//     joinRequests.markRequested(chatId);
//
// WorldService keeps no state of its own; every failure reaches the caller as a WorldException whose
// kind the screens switch on (its message is a fixed English text or the service's own `error`).
// Chat ids go into paths through HttpService::pathSegment and every query value is percent-encoded
// in full ("+" included, which the service would read as a blank).
//
// JoinRequestsCubit is one per process: the chat ids with a pending request of the user, in the order
// they became pending. Its loads swallow every failure. An answer read before a local change (a
// request made or withdrawn here) is older than that change and is not handed over: a withdrawal
// must not come back with a list the service sent before it withdrew. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "features/world/domain/discover_chat.h"
#include "features/world/domain/world_values.h"
#include "libs/bloc/cubit.h"

namespace zt {

class HttpService;
struct HttpResponse;

enum class WorldErrorKind {
    generic,
    offline,
    rateLimited,
    notFound,
    alreadyMember,
    alreadyRequested,
    chatFull,
    mature,
    insufficientCredits,
    conflict
};

// A failed World call.
class WorldException : public std::runtime_error {
public:
    WorldException(WorldErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
    WorldErrorKind kind() const { return kind_; }
    // May be empty (the operations whose failures carry only a kind).
    const QString& message() const { return message_; }

private:
    WorldErrorKind kind_;
    QString message_;
};

struct BoostResult {
    QDateTime expiresAt;
    int creditsSpent = 0;
};

struct SessionRsvp {
    int sessionRsvps = 0;
    bool going = false;
};

// The feed's request: flags are sent only when on, texts only when not empty (the query trimmed).
struct DiscoverQuery {
    DiscoverSort sort = DiscoverSort::hot;
    std::optional<QString> genre;
    std::optional<QString> language;
    QString query;
    bool includeMature = false;
    bool includeOwn = false;
    bool onlyMine = false;
    std::optional<QString> cursor;
};

class WorldService {
public:
    static constexpr int kPageSize = 20;

    // The base is CHAT_API_URL of the loaded environment ("" when none).
    explicit WorldService(HttpService& http);
    WorldService(HttpService& http, QString baseUrl);
    virtual ~WorldService() = default;

    // The path and query of a feed request (below the base).
    static QString discoverPath(const DiscoverQuery& query);

    virtual QCoro::Task<DiscoverFeedPage> discoverChats(DiscoverQuery query);
    QCoro::Task<DiscoverChat> getWorldCard(QString chatId);
    // The answer object as it is; a message blank after trimming sends no body.
    QCoro::Task<QJsonObject> requestToJoin(QString chatId, QString message = {});
    QCoro::Task<void> cancelJoinRequest(QString chatId);
    // The user's own requests, the objects under "invitations".
    virtual QCoro::Task<QList<QJsonObject>> getMyJoinRequests();
    QCoro::Task<BoostResult> boostChat(QString chatId);
    QCoro::Task<DiscoveryScore> getDiscoveryScore(QString chatId);
    QCoro::Task<ScheduledSession> scheduleSession(QString chatId, QDateTime start);
    // Also done when the service answers 404 (the session is gone already).
    QCoro::Task<void> cancelSession(QString chatId);
    QCoro::Task<SessionRsvp> rsvp(QString chatId, bool going);
    // Transport and reading failures reach the caller as they are; a status but 200 is generic.
    QCoro::Task<QList<MySession>> mySessions();

    const QString& baseUrl() const { return base_; }

private:
    QString chatPath(const QString& chatId, const QString& rest) const;

    HttpService& http_;
    QString base_;
};

struct JoinRequestsState {
    // Insertion-ordered, without repeats.
    QStringList requestedChatIds;
    bool operator==(const JoinRequestsState&) const = default;
};

// The chats (World chats and channels) the user waits on a join request of their own for.
class JoinRequestsCubit : public bloc::Cubit<JoinRequestsState> {
public:
    explicit JoinRequestsCubit(WorldService& world, QObject* parent = nullptr);

    // Loads once: the flag is set before the load starts, so a second call returns at once.
    QCoro::Task<void> ensureLoaded();
    // Loads now; any failure (or a pending entry without a text "chat_id") changes nothing. When a
    // local change comes in while the answer is on its way, it asks again (a few times at most).
    QCoro::Task<void> refresh();
    void markRequested(const QString& chatId);
    void markCancelled(const QString& chatId);
    // Replaces the whole set (first occurrence first) and counts as loaded.
    void syncPending(const QStringList& chatIds);
    // The same for a list loaded elsewhere: only when no local change came in since `revision()`
    // read `since` before the load asked. Returns whether it took the list.
    bool syncPending(const QStringList& chatIds, quint64 since);
    // Empties the set and forgets that it was loaded (sign-out).
    void reset();

    bool loaded() const { return loaded_; }
    // Counts the local changes: marks and resets.
    quint64 revision() const { return revision_; }

private:
    WorldService& world_;
    bool loaded_ = false;
    quint64 revision_ = 0;
};

}  // namespace zt
