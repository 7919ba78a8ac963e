/*
 * Sends the World feature's requests to the chat service and turns each answer into a value or a
 * WorldException, whose kind and text the screens can show. Most operations follow one path: build
 * an encoded URL, await the HTTP call, sort the answer by status, and read the JSON of a success.
 * Failures other than a WorldException are caught at the end of those operations and become
 * offline or generic. The join-requests cubit sits on top and keeps the ids of chats with a
 * pending request. It counts local changes in a revision, so that a list fetched before such a
 * change cannot overwrite it.
 */
#include "features/world/world_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>
#include <QVariant>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/credits_service.h"
#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"

Q_LOGGING_CATEGORY(lcWorld, "zt.world")

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Without a loaded environment, or without the key in it, the base is empty, and the service's
// URLs are then bare paths with no host.
QString chatBase() {
    const dotenv::DotEnv& env = dotenv::env();
    return env.isLoaded() ? env.get(u"CHAT_API_URL"_s, QString()) : QString();
}

// Percent-encoding yields plain ASCII, so reading the bytes as Latin-1 loses nothing. Reserved
// characters such as "&", "+" and "=" are encoded too, which lets any text stand as a query value.
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// For answers that must be an object. An empty body, broken JSON and an array all throw
// WorldReadError, which the operations that wrap their failures report with their own fallback
// text.
QJsonObject objectOf(const HttpResponse& response) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw WorldReadError(u"the answer is not a JSON object"_s);
    }
    return document.object();
}

// The answer's trimmed `error` text, or `fallback` when there is none.
QString serverMessage(const HttpResponse& response, const QString& fallback) {
    // No parse error is raised here, unlike in objectOf: a refusal with an HTML or empty body is
    // still a refusal. Such a body gives a null document, and an `error` that is a number or only
    // spaces gives an empty text; each ends in the fallback.
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    const QJsonValue error = document.isObject() ? document.object().value("error"_L1) : QJsonValue();
    const QString text = error.isString() ? error.toString().trimmed() : QString();
    return text.isEmpty() ? fallback : text;
}

// Being noreturn, it lets the switches below go from one case to the next without a break.
[[noreturn]] void fail(WorldErrorKind kind, const QString& message) {
    throw WorldException(kind, message);
}

// A session call's refusal: these carry no text, the screens word them by kind. Statuses a call reads
// otherwise (a charge's 402, a cancel's 404) are taken before this.
[[noreturn]] void failSessionCall(int status) {
    // What remains, a 401 or a 500 for instance, is generic.
    switch (status) {
        case 404:
            fail(WorldErrorKind::notFound, {});
        case 409:
            fail(WorldErrorKind::conflict, {});
        case 429:
            fail(WorldErrorKind::rateLimited, {});
        default:
            fail(WorldErrorKind::generic, {});
    }
}

// A failure that is not a WorldException yet, as the operation's own.
WorldException wrapped([[maybe_unused]] const char* operation, const QString& fallback,
                       const std::exception& failure) {
#ifndef QT_NO_DEBUG
    // The failure's own words go to the debug log only; the caller gets the fallback.
    qCDebug(lcWorld).noquote() << u"\u274C %1 failed: %2"_s.arg(QLatin1String(operation),
                                                                QString::fromUtf8(failure.what()));
#endif
    // Returned and not thrown, so that the throw stands in the coroutine itself. No answer from
    // the network counts as offline; an unreadable answer counts as generic.
    return WorldException(
        ErrorMessages::isNetworkError(failure) ? WorldErrorKind::offline : WorldErrorKind::generic, fallback);
}

// For the reads of the feed and of the caller's join requests; the text below goes with
// withdrawing a request, boosting and reading a score. A join request has a sentence of its own.
const QString kTooFastBrowsing = u"You are browsing too fast \u2014 please slow down."_s;
const QString kTooFastActing = u"You are acting too fast \u2014 please slow down."_s;

// The answer's JSON numbers the client does not keep must still be numbers.
void checkNumbers(const QJsonObject& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // Called for its check alone; the number it reads is dropped.
        world_wire::integer(json, QString::fromLatin1(key));
    }
}

}  // namespace

// The base is read once, at construction, so an environment loaded later does not change an
// existing service.
WorldService::WorldService(HttpService& http) : WorldService(http, chatBase()) {}

WorldService::WorldService(HttpService& http, QString baseUrl) : http_(http), base_(std::move(baseUrl)) {}

// The id is encoded as one segment, while `rest` goes in as written and brings its own leading
// slash: "a/../b" with "/join-requests" ends in /chats/a%2F..%2Fb/join-requests.
QString WorldService::chatPath(const QString& chatId, const QString& rest) const {
    return base_ + u"/chats/"_s + HttpService::pathSegment(chatId) + rest;
}

// The path and query without the base. Sort and limit are always there; the others follow in a
// fixed order and only when they say something, so a default query gives sort=hot&limit=20.
QString WorldService::discoverPath(const DiscoverQuery& q) {
    QStringList items{u"sort="_s + wireName(q.sort), u"limit=%1"_s.arg(kPageSize)};
    if (q.includeMature) {
        items.append(u"include_mature=true"_s);
    }
    if (q.includeOwn) {
        items.append(u"include_own=true"_s);
    }
    if (q.onlyMine) {
        items.append(u"in=me"_s);
    }
    // Both checks are needed: an optional may be set and still hold an empty string, which would
    // send a bare "lang=".
    if (q.language && !q.language->isEmpty()) {
        items.append(u"lang="_s + encoded(*q.language));
    }
    if (q.genre && !q.genre->isEmpty()) {
        items.append(u"genre="_s + encoded(*q.genre));
    }
    // Trimmed before the test, so a query of spaces is no query.
    if (const QString text = q.query.trimmed(); !text.isEmpty()) {
        items.append(u"q="_s + encoded(text));
    }
    // The cursor is sent back as it came, only encoded; an empty one means the first page and is
    // left out.
    if (q.cursor && !q.cursor->isEmpty()) {
        items.append(u"cursor="_s + encoded(*q.cursor));
    }
    return u"/chats/discover?"_s + items.join(QLatin1Char('&'));
}

// The query is taken by value because the coroutine outlives the call: a reference to the caller's
// object could dangle once the request is awaited.
QCoro::Task<DiscoverFeedPage> WorldService::discoverChats(DiscoverQuery query) {
    const QString fallback = u"Failed to load discovery feed"_s;
    try {
        const HttpResponse response = co_await http_.get(base_ + discoverPath(query));
        if (response.statusCode == 200) {
            // Read inside the try, so a 200 that is not a JSON object also ends as "Failed to load
            // discovery feed", without a status.
            co_return DiscoverFeedPage::fromJson(objectOf(response));
        }
        if (response.statusCode == 429) {
            fail(WorldErrorKind::rateLimited, kTooFastBrowsing);
        }
        fail(WorldErrorKind::generic, u"Failed to load discovery feed (%1)"_s.arg(response.statusCode));
    } catch (const WorldException&) {
        // A refusal already has its kind and text and passes on unchanged; the handler below is
        // for everything else.
        throw;
    } catch (const std::exception& e) {
        throw wrapped("discoverChats", fallback, e);
    }
}

QCoro::Task<DiscoverChat> WorldService::getWorldCard(QString chatId) {
    try {
        const HttpResponse response =
            co_await http_.get(base_ + u"/chats/discover/"_s + HttpService::pathSegment(chatId));
        // The refusals known by kind carry no text. Only an unexpected status brings a sentence,
        // such as "Failed to load chat (418)".
        switch (response.statusCode) {
            case 200:
                co_return DiscoverChatModel::fromJson(objectOf(response));
            case 403:
                fail(WorldErrorKind::mature, {});
            case 404:
                fail(WorldErrorKind::notFound, {});
            case 429:
                fail(WorldErrorKind::rateLimited, {});
            default:
                fail(WorldErrorKind::generic, u"Failed to load chat (%1)"_s.arg(response.statusCode));
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("getWorldCard", QString(), e);
    }
}

QCoro::Task<QJsonObject> WorldService::requestToJoin(QString chatId, QString message) {
    try {
        const QString trimmed = message.trimmed();
        // A null value stands for no body. An object is sent only when some text is left after
        // trimming.
        const QJsonValue body =
            trimmed.isEmpty() ? QJsonValue() : QJsonValue(QJsonObject{{"message"_L1, trimmed}});
        const HttpResponse response = co_await http_.post(chatPath(chatId, u"/join-requests"_s), body);
        switch (response.statusCode) {
            case 200:
            case 201: {
                const QJsonObject answer = objectOf(response);
                // Only a 201 is recorded as a new request; a 200 hands its answer back without
                // being counted. The answer is parsed first, so an unreadable one is not counted
                // either. Analytics learns whether there was a message, not what it said.
                if (response.statusCode == 201) {
                    Analytics::worldJoinRequested(!trimmed.isEmpty());
                }
                co_return answer;
            }
            case 400:
                fail(WorldErrorKind::generic,
                     serverMessage(response, u"You cannot request to join this chat."_s));
            case 403:
                fail(WorldErrorKind::generic, serverMessage(response, u"You cannot join this chat."_s));
            case 404:
                fail(WorldErrorKind::notFound, u"Chat not found."_s);
            case 409: {
                const QString text = serverMessage(response, u"You already requested to join this chat."_s);
                // The kind is found by searching the lowered text, while the text itself is passed
                // on with its own capitals. "member" is tried before "full", so a text with both
                // means alreadyMember. The default sentence contains neither word and so falls to
                // alreadyRequested; rewording it must keep that true.
                const QString lower = text.toLower();
                fail(lower.contains("member"_L1) ? WorldErrorKind::alreadyMember
                     : lower.contains("full"_L1) ? WorldErrorKind::chatFull
                                                 : WorldErrorKind::alreadyRequested,
                     text);
            }
            case 429:
                fail(WorldErrorKind::rateLimited, u"You are requesting too fast \u2014 please slow down."_s);
            default:
                fail(WorldErrorKind::generic, u"Failed to request to join (%1)"_s.arg(response.statusCode));
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("requestToJoin", u"Failed to request to join"_s, e);
    }
}

QCoro::Task<void> WorldService::cancelJoinRequest(QString chatId) {
    try {
        const HttpResponse response = co_await http_.del(chatPath(chatId, u"/join-requests"_s));
        // Only these two mean the request was withdrawn; even a 201 is reported as a failure.
        if (response.statusCode == 200 || response.statusCode == 204) {
            co_return;
        }
        // The caller is told that there was nothing to withdraw, whereas cancelSession takes the
        // same status for success.
        if (response.statusCode == 404) {
            fail(WorldErrorKind::notFound, u"Request not found."_s);
        }
        if (response.statusCode == 429) {
            fail(WorldErrorKind::rateLimited, kTooFastActing);
        }
        fail(WorldErrorKind::generic, u"Failed to cancel request (%1)"_s.arg(response.statusCode));
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("cancelJoinRequest", u"Failed to cancel request"_s, e);
    }
}

QCoro::Task<QList<QJsonObject>> WorldService::getMyJoinRequests() {
    try {
        const HttpResponse response = co_await http_.get(base_ + u"/join-requests"_s);
        if (response.statusCode == 429) {
            fail(WorldErrorKind::rateLimited, kTooFastBrowsing);
        }
        if (response.statusCode != 200) {
            fail(WorldErrorKind::generic, u"Failed to load join requests (%1)"_s.arg(response.statusCode));
        }
        const QJsonValue list = objectOf(response).value("invitations"_L1);
        // A missing or null list is an empty one. Any other type is an unreadable answer, since
        // toArray() would quietly turn it into no requests at all.
        if (!list.isUndefined() && !list.isNull() && !list.isArray()) {
            throw WorldReadError(u"\"invitations\" is not a list"_s);
        }
        QList<QJsonObject> rows;
        for (const QJsonValue& row : list.toArray()) {
            // One bad row fails the whole list, so the caller never takes a part of it for the
            // full set.
            if (!row.isObject()) {
                throw WorldReadError(u"a join request that is not an object"_s);
            }
            rows.append(row.toObject());
        }
        co_return rows;
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("getMyJoinRequests", u"Failed to load join requests"_s, e);
    }
}

QCoro::Task<BoostResult> WorldService::boostChat(QString chatId) {
    try {
        const HttpResponse response = co_await http_.post(chatPath(chatId, u"/boost"_s));
        switch (response.statusCode) {
            case 200:
            case 201: {
                const QJsonObject json = objectOf(response);
                // Neither number is part of the result, but an answer in which they are malformed
                // is not accepted.
                checkNumbers(json, {"boost_count", "new_balance"});
                BoostResult result;
                // Without an expiry the time falls back to 1970, which reads as a boost that has
                // already run out.
                result.expiresAt = world_wire::epoch(json, u"boost_expires_at"_s, true)
                                       .value_or(QDateTime::fromSecsSinceEpoch(0));
                result.creditsSpent = world_wire::count(json, u"credits_spent"_s).value_or(0);
                // Recorded only after the whole answer has been read, with the amount the service
                // names, or 0 when it names none.
                Analytics::creditsSpent(CreditItem::boost, result.creditsSpent);
                co_return result;
            }
            case 400:
                fail(WorldErrorKind::generic,
                     serverMessage(response, u"Publish this chat to World before boosting it."_s));
            case 402:
                fail(WorldErrorKind::insufficientCredits,
                     serverMessage(response, u"Not enough credits to boost this chat."_s));
            case 403:
                fail(WorldErrorKind::generic,
                     serverMessage(response, u"Only the chat owner can boost it."_s));
            case 404:
                fail(WorldErrorKind::notFound, u"Chat not found."_s);
            case 409:
                fail(WorldErrorKind::conflict,
                     serverMessage(response, u"This chat's boost changed \u2014 try again."_s));
            case 429:
                fail(WorldErrorKind::rateLimited, kTooFastActing);
            default:
                fail(WorldErrorKind::generic, u"Failed to boost chat (%1)"_s.arg(response.statusCode));
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("boostChat", u"Failed to boost chat"_s, e);
    }
}

QCoro::Task<DiscoveryScore> WorldService::getDiscoveryScore(QString chatId) {
    try {
        const HttpResponse response = co_await http_.get(chatPath(chatId, u"/discovery-score"_s));
        switch (response.statusCode) {
            case 200:
                co_return DiscoveryScore::fromJson(objectOf(response));
            case 404:
                // Here the status is worded as a missing feature; for the boost itself it means
                // that the chat was not found.
                fail(WorldErrorKind::notFound, u"Boosting is not available yet."_s);
            case 429:
                fail(WorldErrorKind::rateLimited, kTooFastActing);
            default:
                fail(WorldErrorKind::generic,
                     u"Failed to load discovery score (%1)"_s.arg(response.statusCode));
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("getDiscoveryScore", u"Failed to load discovery score"_s, e);
    }
}

QCoro::Task<ScheduledSession> WorldService::scheduleSession(QString chatId, QDateTime start) {
    try {
        // The wire carries whole seconds. The integer division drops the rest, so 1700000000999 ms
        // is sent as 1700000000.
        const QJsonObject body{{"starts_at"_L1, QJsonValue(qint64(start.toMSecsSinceEpoch() / 1000))}};
        const HttpResponse response = co_await http_.put(chatPath(chatId, u"/session"_s), body);
        switch (response.statusCode) {
            case 200: {
                const ScheduledSession session =
                    ScheduledSession::fromJson(objectOf(response), async::defaultClock().now());
                // Both events follow the parsing, so neither is recorded for an answer that could
                // not be read.
                Analytics::sessionScheduled();
                Analytics::creditsSpent(CreditItem::session, session.creditsSpent);
                co_return session;
            }
            // Taken before the shared handler, which would report a refused charge as generic.
            case 402:
                fail(WorldErrorKind::insufficientCredits, {});
            default:
                failSessionCall(response.statusCode);
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("scheduleSession", QString(), e);
    }
}

QCoro::Task<void> WorldService::cancelSession(QString chatId) {
    try {
        const HttpResponse response = co_await http_.del(chatPath(chatId, u"/session"_s));
        switch (response.statusCode) {
            case 200:
            case 204:
            // A session that is already gone is what the caller wanted, so cancelling twice
            // succeeds both times.
            case 404:
                co_return;
            default:
                failSessionCall(response.statusCode);
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("cancelSession", QString(), e);
    }
}

QCoro::Task<SessionRsvp> WorldService::rsvp(QString chatId, bool going) {
    try {
        const QString url = chatPath(chatId, u"/session/rsvp"_s);
        HttpResponse response;
        // Going and not going are two methods on one URL: a PUT with an empty object sets the
        // answer, a DELETE takes it back. Both are then read in the same way.
        if (going) {
            response = co_await http_.put(url, QJsonObject());
        } else {
            response = co_await http_.del(url);
        }
        switch (response.statusCode) {
            case 200: {
                const QJsonObject json = objectOf(response);
                checkNumbers(json, {"session_at"});
                const QJsonValue flag = json.value("going"_L1);
                // An absent or null flag reads as not going. Any other type is refused, because
                // toBool would turn it into false without a word.
                if (!flag.isUndefined() && !flag.isNull() && !flag.isBool()) {
                    throw WorldReadError(u"\"going\" is not a flag"_s);
                }
                // The result holds what the service says, not what was asked for; `going` only
                // decides the method above and the event below.
                const SessionRsvp answer{world_wire::count(json, u"session_rsvps"_s).value_or(0),
                                         flag.toBool(false)};
                if (going) {
                    Analytics::sessionRsvped();
                }
                co_return answer;
            }
            default:
                failSessionCall(response.statusCode);
        }
    } catch (const WorldException&) {
        throw;
    } catch (const std::exception& e) {
        throw wrapped("rsvp", QString(), e);
    }
}

// Has no handler of its own: a network failure or a body that is not an object reaches the caller
// as it was thrown. Only a status other than 200 becomes a WorldException here, without text.
QCoro::Task<QList<MySession>> WorldService::mySessions() {
    const HttpResponse response = co_await http_.get(base_ + u"/chats/sessions/mine"_s);
    if (response.statusCode != 200) {
        fail(WorldErrorKind::generic, {});
    }
    // Taken once, so that all entries are read against the same moment.
    const QDateTime now = async::defaultClock().now();
    QList<MySession> sessions;
    for (const QJsonValue& entry : objectOf(response).value("sessions"_L1).toArray()) {
        // More lenient than the join requests: an entry that is not an object is passed over and
        // the others are kept. A missing list gives no sessions.
        if (entry.isObject()) {
            sessions.append(MySession::fromJson(entry.toObject(), now));
        }
    }
    co_return sessions;
}

JoinRequestsCubit::JoinRequestsCubit(WorldService& world, QObject* parent)
    : Cubit(JoinRequestsState{}, parent), world_(world) {}

QCoro::Task<void> JoinRequestsCubit::ensureLoaded() {
    if (loaded_) {
        co_return;
    }
    // Set before the await, so a second caller during the load returns at once and sends nothing.
    // It also stays set when the load fails, so after that only refresh(), or a reset() first,
    // asks again.
    loaded_ = true;
    co_await refresh();
}

// Fetches the list and takes it over when nothing changed locally in the meantime. Failures are
// logged and leave the state as it was; they do not reach the caller.
QCoro::Task<void> JoinRequestsCubit::refresh() {
    // The cubit may be destroyed while the request is under way. The token is a local of the
    // coroutine and can still be asked when the members can no longer be touched.
    const auto alive = lifeToken();
    // A change made here while the answer travels is newer than the answer; ask again after it.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Noted before the request and anew on each attempt. If it is 4 now and a chat is marked
        // meanwhile, the revision is 5, the answer is refused and the list is fetched again. After
        // three refusals the local state stays.
        const quint64 since = revision_;
        QStringList pending;
        try {
            const QList<QJsonObject> rows = co_await world_.getMyJoinRequests();
            for (const QJsonObject& row : rows) {
                // A row without a status reads as an empty string here and is passed over like an
                // approved or declined one.
                if (row.value("status"_L1).toString() != "pending"_L1) {
                    continue;
                }
                const QJsonValue id = row.value("chat_id"_L1);
                if (!id.isString()) {
                    co_return;  // an unreadable answer changes nothing
                }
                if (!pending.contains(id.toString())) {
                    pending.append(id.toString());
                }
            }
        } catch (...) {
            const std::exception& e = caughtException();
            qCDebug(lcWorld).noquote() << u"join requests not loaded: %1"_s.arg(QString::fromUtf8(e.what()));
            co_return;
        }
        // Must come before syncPending, which works on members.
        if (!alive) {
            co_return;
        }
        if (syncPending(pending, since)) {
            co_return;
        }
    }
}

void JoinRequestsCubit::markRequested(const QString& chatId) {
    // Raised even when the id is already there: an answer that set out before this call may not
    // know of the request yet and must not be taken over.
    ++revision_;
    if (state().requestedChatIds.contains(chatId)) {
        return;
    }
    JoinRequestsState next = state();
    next.requestedChatIds.append(chatId);
    emit(next);
}

void JoinRequestsCubit::markCancelled(const QString& chatId) {
    ++revision_;
    // Nothing to remove, so nothing is published; the revision has still moved on.
    if (!state().requestedChatIds.contains(chatId)) {
        return;
    }
    JoinRequestsState next = state();
    next.requestedChatIds.removeAll(chatId);
    emit(next);
}

// Takes the list without asking about the revision, and does not raise it. Repeated ids keep their
// first place: b, a, b becomes b, a. Even an empty list counts as loaded, so ensureLoaded will not
// fetch after it.
void JoinRequestsCubit::syncPending(const QStringList& chatIds) {
    loaded_ = true;
    QStringList ids;
    for (const QString& id : chatIds) {
        if (!ids.contains(id)) {
            ids.append(id);
        }
    }
    emit(JoinRequestsState{ids});
}

// `since` is the revision the caller noted before it began to load. False means that a local
// change came in between and nothing was touched.
bool JoinRequestsCubit::syncPending(const QStringList& chatIds, quint64 since) {
    if (since != revision_) {
        return false;
    }
    syncPending(chatIds);
    return true;
}

void JoinRequestsCubit::reset() {
    // An answer still on its way belongs to the time before the reset, and the new revision makes
    // sure it is refused. Without this the old ids could come back into the emptied set.
    ++revision_;
    loaded_ = false;
    emit(JoinRequestsState{});
}

}  // namespace zt
