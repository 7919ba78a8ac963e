/*
 * Sends each friends request over HTTP, turns the status into a result or an exception, and reads
 * the body strictly, so one bad row refuses the whole answer. The list calls share a last step:
 * entries whose name is blank or id-shaped are collected, looked up together and copied with the
 * new name. Block, unblock, refresh and reset also maintain the blocked set and its loaded flag.
 * Since the service can be destroyed while a request is pending, those coroutines check a QPointer
 * before touching members again.
 */
#include "features/friends/data/friends_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "core/utils/username_rules.h"
#include "features/chat/domain/json_values.h"
#include "libs/dotenv/dotenv.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Malformed JSON, an empty body included, throws Exception with the parser's text; well-formed
// JSON of another shape, such as a list, throws JsonTypeError. messageOr reads through here too,
// so a refusal with an unreadable body surfaces as one of these and not as a FriendsException.
QJsonObject bodyObject(const HttpResponse& response) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw Exception(u"FormatException: "_s + error.errorString());
    }
    if (!doc.isObject()) {
        throw JsonTypeError(u"the answer is not an object"_s);
    }
    return doc.object();
}

// The body's "message" (a text when present), else `fallback`.
QString messageOr(const HttpResponse& response, const QString& fallback) {
    return wire::optText(bodyObject(response), "message"_L1).value_or(fallback);
}

// A missing key fails like a wrong type, because value() then gives an undefined value that is not
// an array. An empty list passes.
QJsonArray arrayOf(const QJsonObject& body, QLatin1StringView key) {
    const QJsonValue v = body.value(key);
    if (!v.isArray()) {
        throw JsonTypeError(u"\"%1\" must be a list"_s.arg(key));
    }
    return v.toArray();
}

QJsonObject objectEntry(const QJsonValue& v) {
    if (!v.isObject()) {
        throw JsonTypeError(u"an entry must be an object"_s);
    }
    return v.toObject();
}

// Trimming serves only the test; the entry keeps its name as received. A name of two spaces counts
// as blank here, yet is still shown as two spaces when no better one is found.
bool needsName(const QString& username) {
    const QString trimmed = username.trimmed();
    return trimmed.isEmpty() || looksLikeUuid(trimmed);
}

// Keeps the order and length of the list. Matching goes by user id alone, so an entry that already
// had a usable name is renamed as well when its id is in `names`, which can happen when the
// person's other entry lacked one.
template <typename Entry>
QList<Entry> applyNames(const QList<Entry>& entries, const QHash<QString, QString>& names) {
    if (names.isEmpty()) {
        return entries;
    }
    QList<Entry> named;
    named.reserve(entries.size());
    for (const Entry& e : entries) {
        const auto it = names.constFind(e.userId);
        named.append(it == names.constEnd() ? e : e.withUsername(*it));
    }
    return named;
}

// A set, so a person who appears several times is asked for once.
template <typename Entry>
QSet<QString> idsNeedingNames(const QList<Entry>& entries) {
    QSet<QString> ids;
    for (const Entry& e : entries) {
        if (needsName(e.username)) {
            ids.insert(e.userId);
        }
    }
    return ids;
}

}  // namespace

// Only delegates: the environment is read here, once, and later changes to it do not reach this
// object.
FriendsService::FriendsService(UsernameLookup usernameOf, HttpService& http, QObject* parent)
    : FriendsService(std::move(usernameOf), http, dotenv::env().get(u"FRIENDS_API_URL"_s, QString()),
                     dotenv::env().get(u"PROFILE_API_URL"_s, QString()), parent) {}

FriendsService::FriendsService(UsernameLookup usernameOf, HttpService& http, QString baseUrl,
                               QString profileBaseUrl, QObject* parent)
    : QObject(parent),
      usernameOf_(std::move(usernameOf)),
      http_(http),
      baseUrl_(std::move(baseUrl)),
      profileBaseUrl_(std::move(profileBaseUrl)) {}

FriendsService::~FriendsService() = default;

// Returns only the names that were found; an id without an entry means "keep what came". With no
// resolver set the result is empty and no lookup is made.
QCoro::Task<QHash<QString, QString>> FriendsService::resolveNames(QSet<QString> ids) {
    QHash<QString, QString> names;
    if (ids.isEmpty() || !usernameOf_) {
        co_return names;
    }
    // Every lookup starts before the first is awaited, so they run at once.
    QStringList order(ids.cbegin(), ids.cend());
    // Tasks are held in the same order as `order`, so lookups[i] answers order[i] even though the
    // set they came from has no fixed order.
    std::vector<QCoro::Task<std::optional<QString>>> lookups;
    lookups.reserve(order.size());
    for (const QString& id : order) {
        lookups.push_back(usernameOf_(id));
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        QString name;
        // The try stands inside the loop so that one failed lookup costs only its own name and the
        // remaining ones are still awaited.
        try {
            const std::optional<QString> answer = co_await std::move(lookups[std::size_t(i)]);
            // The empty fallback marks an absent or unusable answer, which the check below then
            // leaves out of the map.
            name = sanitizeUsername(answer, QString());
        } catch (...) {
            // A failed lookup leaves the name as it came.
        }
        if (!name.isEmpty()) {
            names.insert(order[i], name);
        }
    }
    co_return names;
}

template <typename Entry>
QCoro::Task<QList<Entry>> FriendsService::withNames(QList<Entry> entries) {
    // Lists whose names are all usable return here without a lookup.
    const QSet<QString> ids = idsNeedingNames(entries);
    if (ids.isEmpty()) {
        co_return entries;
    }
    const QHash<QString, QString> names = co_await resolveNames(ids);
    co_return applyNames(entries, names);
}

QCoro::Task<QList<Friend>> FriendsService::getFriends() {
    const HttpResponse response = co_await http_.get(baseUrl_ + u"/friends"_s);
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to load friends"_s);
    }
    QList<Friend> friends;
    // arrayOf returns the array by value, so it stays valid in the loop after the temporary body
    // object is gone.
    for (const QJsonValue& v : arrayOf(bodyObject(response), "friends"_L1)) {
        friends.append(Friend::fromJson(objectEntry(v), "since"_L1));
    }
    co_return co_await withNames(std::move(friends));
}

QCoro::Task<FriendRequestsResult> FriendsService::getRequests() {
    const HttpResponse response = co_await http_.get(baseUrl_ + u"/friends/requests"_s);
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to load requests"_s);
    }
    // The body is parsed once and both lists are taken from it; if either is missing, the whole
    // call fails.
    const QJsonObject body = bodyObject(response);
    FriendRequestsResult result;
    for (const QJsonValue& v : arrayOf(body, "received"_L1)) {
        result.received.append(FriendRequest::fromJson(objectEntry(v)));
    }
    for (const QJsonValue& v : arrayOf(body, "sent"_L1)) {
        result.sent.append(FriendRequest::fromJson(objectEntry(v)));
    }
    // One lookup per person across both lists.
    const QSet<QString> ids = idsNeedingNames(result.received) + idsNeedingNames(result.sent);
    if (ids.isEmpty()) {
        co_return result;
    }
    const QHash<QString, QString> names = co_await resolveNames(ids);
    // Both lists get the same map, so a person present in both ends up with the same resolved
    // name.
    result.received = applyNames(result.received, names);
    result.sent = applyNames(result.sent, names);
    co_return result;
}

QCoro::Task<QList<Friend>> FriendsService::getBlocked() {
    const HttpResponse response = co_await http_.get(baseUrl_ + u"/friends/blocked"_s);
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to load blocked users"_s);
    }
    QList<Friend> blocked;
    for (const QJsonValue& v : arrayOf(bodyObject(response), "blocked"_L1)) {
        // Blocked rows carry their time under another key; reading them with "since" would refuse
        // a valid row.
        blocked.append(Friend::fromJson(objectEntry(v), "blocked_at"_L1));
    }
    co_return co_await withNames(std::move(blocked));
}

// `userId` is taken by value, as in the other calls here, so the coroutine owns its copy while the
// request is pending.
QCoro::Task<void> FriendsService::sendFriendRequest(QString userId) {
    const QJsonObject body{{"user_id"_L1, userId}};
    const HttpResponse response = co_await http_.post(baseUrl_ + u"/friends/requests"_s, body);
    const int status = response.statusCode;
    // Only 201 counts as sent and is reported to analytics; a 200 falls through to the last throw.
    if (status == 201) {
        Analytics::friendRequestSent();
        co_return;
    }
    if (status == 409) {
        throw FriendsException(messageOr(response, u"Request already exists"_s));
    }
    // The fixed text is used even when the body carries a message, unlike 409 and the remaining
    // statuses.
    if (status == 403) {
        throw FriendsException(u"Cannot send request to this user"_s);
    }
    throw FriendsException(messageOr(response, u"Failed to send request"_s));
}

QCoro::Task<void> FriendsService::acceptRequest(QString userId) {
    // pathSegment encodes the id so that it cannot add path levels: "a/b" becomes "a%2Fb".
    const QString url = baseUrl_ + u"/friends/requests/"_s + HttpService::pathSegment(userId) + u"/accept"_s;
    const HttpResponse response = co_await http_.put(url);
    // Tested before the general check, so callers can tell a vanished request from other failures.
    if (response.statusCode == 404) {
        throw FriendRequestGone();
    }
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to accept request"_s);
    }
    Analytics::friendRequestAccepted();
}

QCoro::Task<void> FriendsService::rejectRequest(QString userId) {
    const QString url = baseUrl_ + u"/friends/requests/"_s + HttpService::pathSegment(userId) + u"/reject"_s;
    const HttpResponse response = co_await http_.put(url);
    if (response.statusCode == 404) {
        throw FriendRequestGone();
    }
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to reject request"_s);
    }
}

QCoro::Task<void> FriendsService::removeFriend(QString userId) {
    const HttpResponse response =
        co_await http_.del(baseUrl_ + u"/friends/"_s + HttpService::pathSegment(userId));
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to remove friend"_s);
    }
}

// Adds the id without setting loaded_: after a block on a fresh service the set holds just that
// id, and the next getBlockedUserIds still loads the full list.
QCoro::Task<void> FriendsService::blockUser(QString userId) {
    QPointer<FriendsService> alive(this);
    const HttpResponse response =
        co_await http_.post(baseUrl_ + u"/friends/"_s + HttpService::pathSegment(userId) + u"/block"_s);
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to block user"_s);
    }
    // If the service died while the request ran, the call still completes normally but leaves the
    // members alone.
    if (alive) {
        blocked_.insert(userId);
        Q_EMIT blockChanged();
    }
}

QCoro::Task<void> FriendsService::unblockUser(QString userId) {
    QPointer<FriendsService> alive(this);
    const HttpResponse response =
        co_await http_.del(baseUrl_ + u"/friends/blocked/"_s + HttpService::pathSegment(userId));
    if (response.statusCode != 200) {
        throw FriendsException(u"Failed to unblock user"_s);
    }
    if (alive) {
        blocked_.remove(userId);
        Q_EMIT blockChanged();
    }
}

QCoro::Task<UserLookupResult> FriendsService::lookupUser(QString identifier) {
    const QJsonObject body{{"identifier"_L1, identifier}};
    const HttpResponse response = co_await http_.post(profileBaseUrl_ + u"/profile/lookup"_s, body);
    const int status = response.statusCode;
    // 404 and 400 have their own outcomes, so they come before the general check against 200.
    if (status == 404) {
        throw UserNotFoundException();
    }
    if (status == 400) {
        throw FriendsException(messageOr(response, u"Invalid request"_s));
    }
    if (status != 200) {
        throw FriendsException(u"Failed to look up user"_s);
    }
    co_return UserLookupResult::fromJson(bodyObject(response));
}

// Hands out a copy, so later blocks do not alter what the caller holds. After a failed load it
// returns the current set, and since loaded_ stays false the next call asks again.
QCoro::Task<QSet<QString>> FriendsService::getBlockedUserIds() {
    QPointer<FriendsService> alive(this);
    if (!loaded_) {
        co_await refreshBlockedUserIds();
        if (!alive) {
            co_return QSet<QString>{};
        }
    }
    co_return QSet<QString>(blocked_);
}

QCoro::Task<void> FriendsService::refreshBlockedUserIds() {
    QPointer<FriendsService> alive(this);
    try {
        const QList<Friend> blocked = co_await getBlocked();
        if (!alive) {
            co_return;
        }
        // The new set is built aside and moved in only when complete. It replaces the old one, so
        // ids missing from the loaded list drop out. blockChanged is not emitted here.
        QSet<QString> ids;
        for (const Friend& f : blocked) {
            ids.insert(f.userId);
        }
        blocked_ = std::move(ids);
        loaded_ = true;
    } catch (...) {
        // The set and its loaded flag stay as they were.
    }
}

// Emits even when the set was already empty.
void FriendsService::reset() {
    blocked_ = QSet<QString>{};
    loaded_ = false;
    Q_EMIT blockChanged();
}

}  // namespace zt
