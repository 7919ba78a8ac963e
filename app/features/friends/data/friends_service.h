#pragma once
// The client of the friends interface (FRIENDS_API_URL) and of the user lookup of the profile
// interface (PROFILE_API_URL), and the keeper of the signed-in user's set of blocked user ids.
//
//     FriendsService friends(resolver, http);          // bases read from the environment once
//     QList<Friend> list = co_await friends.getFriends();
//     co_await friends.blockUser(id);                  // the set changes and blockChanged fires
//
// Statuses decide the outcome exactly: a request is sent only on 201, accepting or rejecting a
// request the service no longer has throws FriendRequestGone, the lookup's 404 throws
// UserNotFoundException; other refusals are FriendsException with fixed English texts or the body's
// "message". Transport failures and unreadable answers reach the caller unchanged. Names that are
// blank or only a user id are asked of the resolver, each id once per call, all at once; a failing
// resolver leaves the name as it came. The blocked set changes only after a 200 (block, unblock) or a
// loaded list. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "features/friends/data/friends_models.h"

namespace zt {

class HttpService;
struct HttpResponse;

class FriendsService : public QObject {
    Q_OBJECT
public:
    using UsernameLookup = std::function<QCoro::Task<std::optional<QString>>(QString userId)>;

    // Reads FRIENDS_API_URL and PROFILE_API_URL from the environment (empty when unset).
    FriendsService(UsernameLookup usernameOf, HttpService& http, QObject* parent = nullptr);
    FriendsService(UsernameLookup usernameOf, HttpService& http, QString baseUrl, QString profileBaseUrl,
                   QObject* parent = nullptr);
    ~FriendsService() override;

    const QString& baseUrl() const { return baseUrl_; }
    const QString& profileBaseUrl() const { return profileBaseUrl_; }

    QCoro::Task<QList<Friend>> getFriends();
    QCoro::Task<FriendRequestsResult> getRequests();
    QCoro::Task<QList<Friend>> getBlocked();
    QCoro::Task<void> sendFriendRequest(QString userId);
    QCoro::Task<void> acceptRequest(QString userId);
    QCoro::Task<void> rejectRequest(QString userId);
    // Ends a friendship, and withdraws a request the user sent.
    QCoro::Task<void> removeFriend(QString userId);
    QCoro::Task<void> blockUser(QString userId);
    QCoro::Task<void> unblockUser(QString userId);
    QCoro::Task<UserLookupResult> lookupUser(QString identifier);

    // The blocked user ids; loads them first when they are not loaded. Never fails.
    QCoro::Task<QSet<QString>> getBlockedUserIds();
    // Replaces the set with the loaded list; a failure keeps the set and its loaded flag.
    QCoro::Task<void> refreshBlockedUserIds();
    bool blockedLoaded() const { return loaded_; }
    const QSet<QString>& blockedIds() const { return blocked_; }
    // Empties the blocked set, marks it not loaded and tells the listeners (sign-out).
    void reset();

Q_SIGNALS:
    // The blocked set changed (block, unblock, reset). Carries no value.
    void blockChanged();

private:
    template <typename Entry>
    QCoro::Task<QList<Entry>> withNames(QList<Entry> entries);
    QCoro::Task<QHash<QString, QString>> resolveNames(QSet<QString> ids);

    UsernameLookup usernameOf_;
    HttpService& http_;
    QString baseUrl_;
    QString profileBaseUrl_;
    QSet<QString> blocked_;
    bool loaded_ = false;
};

}  // namespace zt
