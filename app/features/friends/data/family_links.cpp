/*
 * Puts the family routes behind typed calls and keeps what the app shows of them.
 * HttpFamilyLinksApi builds a path, sends it through call(), which judges transport, status and
 * JSON in that order, and then reads the decoded body into models; failures on the way are turned
 * into FamilyLinkException by call() and reading(). FamilyLinksService awaits those calls and
 * holds the incoming list, the rosters and the highlight, emitting changed after it has updated
 * them. As the service can be destroyed or reset while a call is waiting, the methods that write
 * state afterwards first check a QPointer, and the two loads also compare generation_.
 */
#include "features/friends/data/family_links.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "features/character/data/models/character_model.h"
#include "features/character/domain/profile_section.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

Q_LOGGING_CATEGORY(lcFamily, "zt.family")

namespace {

// A missing or null list counts as empty, so {} gives no entries, while an absent body (an empty
// 2xx answer) or a body that is no object throws.
QJsonArray listIn(const std::optional<QJsonValue>& body, QLatin1StringView key) {
    if (!body || !body->isObject()) {
        throw JsonTypeError(u"the answer is not an object"_s);
    }
    const QJsonValue list = body->toObject().value(key);
    if (list.isNull() || list.isUndefined()) {
        return {};
    }
    if (!list.isArray()) {
        throw JsonTypeError(u"\"%1\" must be a list"_s.arg(key));
    }
    return list.toArray();
}

// QJsonValue::toObject turns a number or a text into an empty object without complaint, so the
// kind is checked first.
QJsonObject entry(const QJsonValue& v) {
    if (!v.isObject()) {
        throw JsonTypeError(u"an entry must be an object"_s);
    }
    return v.toObject();
}

// An exception_ptr can only be looked into by rethrowing it. It must not be null; the callers here
// pass std::current_exception() from inside a catch block.
QString text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown failure"_s;
    }
}

// Runs a reading step; whatever it throws becomes the family failure it stands for.
template <typename Read>
auto reading(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const FamilyLinkException&) {
        // Already classified, so it passes on as it is instead of being logged and mapped a second
        // time.
        throw;
    } catch (...) {
        qCWarning(lcFamily).noquote() << u"Family call failed: "_s + text(std::current_exception());
        throw FamilyLinkException::forFailure(std::current_exception());
    }
}

}  // namespace

FamilyRequest FamilyRequest::fromJson(const QJsonObject& json) {
    FamilyRequest r;
    r.requestId = wire::requireText(json, "request_id"_L1);
    // Called for its check alone: the struct has no such field, yet a request without this text is
    // refused. The same goes for from_picture, from_character_id and to_character_id below.
    wire::requireText(json, "from_user_id"_L1);
    r.fromUsername = wire::optText(json, "from_username"_L1).value_or(QString());
    wire::optText(json, "from_picture"_L1);
    wire::requireText(json, "from_character_id"_L1);
    r.fromCharacterName = wire::optText(json, "from_character_name"_L1).value_or(QString());
    r.fromCharacterAvatar = wire::optText(json, "from_character_avatar"_L1);
    wire::requireText(json, "to_character_id"_L1);
    r.toCharacterName = wire::optText(json, "to_character_name"_L1).value_or(QString());
    r.toCharacterAvatar = wire::optText(json, "to_character_avatar"_L1);
    r.label = wire::optText(json, "label"_L1);
    r.notes = wire::optText(json, "notes"_L1);
    // Whole epoch seconds; a time a date-time cannot hold fails the request as another type does.
    const std::optional<qint64> seconds = wire::optInteger(json, "created_at"_L1);
    // Without created_at the seconds fall back to 0, so the request is dated 1970-01-01 00:00 UTC
    // rather than refused.
    const std::optional<QDateTime> at = wire::instantFromSeconds(seconds.value_or(0));
    if (!at) {
        // This has to throw, since the code after the block dereferences the optional.
        wire::typeError("created_at"_L1, "a representable time");
    }
    r.createdAt = *at;
    return r;
}

// refreshIncoming compares whole lists through this operator, so a difference in one of these four
// fields, in the order or in the length is what replaces the list and emits changed.
bool FamilyRequest::operator==(const FamilyRequest& other) const {
    return requestId == other.requestId && label == other.label && notes == other.notes &&
           createdAt == other.createdAt;
}

// ---- HttpFamilyLinksApi ----

HttpFamilyLinksApi::HttpFamilyLinksApi(HttpService& http)
    : HttpFamilyLinksApi(http, dotenv::env().get(u"CHARACTER_API_URL"_s, QString())) {}

// The base is joined to paths that begin with a slash, as in "/family-requests", so it should not
// end with one. The HttpService is held by reference and must outlive this object.
HttpFamilyLinksApi::HttpFamilyLinksApi(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

HttpFamilyLinksApi::~HttpFamilyLinksApi() = default;

// The arguments are taken by value because the coroutine frame must own them across the co_await.
// A body given with GET is not sent.
QCoro::Task<std::optional<QJsonValue>> HttpFamilyLinksApi::call(QByteArray method, QString path,
                                                                QJsonValue body) {
    HttpResponse response;
    try {
        const QString url = baseUrl_ + path;
        if (method == "GET") {
            response = co_await http_.get(url);
        } else if (method == "POST") {
            response = co_await http_.post(url, body);
        } else {
            // Thrown inside the try, so it is logged and leaves as a FamilyLinkException like a
            // transport failure.
            throw Exception(u"unsupported method"_s);
        }
    } catch (...) {
        qCWarning(lcFamily).noquote() << u"Family call failed: "_s + text(std::current_exception());
        throw FamilyLinkException::forFailure(std::current_exception());
    }
    // Both ends count as success: 200 and 299 go on, 304 or 404 throws.
    if (response.statusCode < 200 || response.statusCode > 299) {
        qCWarning(lcFamily).noquote()
            << u"Family call failed: %1 %2"_s.arg(response.statusCode).arg(response.body);
        throw FamilyLinkException::forStatus(response.statusCode);
    }
    // Tested before parsing because an empty text is a JSON parse error, which would make a plain
    // 204 to a decline look like a failure.
    if (response.body.isEmpty()) {
        co_return std::nullopt;
    }
    co_return reading([&] {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            throw Exception(u"FormatException: "_s + error.errorString());
        }
        // An array document is handed on as an array so that listIn can refuse it. doc.object() on
        // it would give an empty object, which listIn would read as an empty list.
        return std::optional<QJsonValue>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    });
}

// One unreadable entry fails the whole call; no shortened list is returned.
QCoro::Task<QList<FamilyRequest>> HttpFamilyLinksApi::incoming() {
    const std::optional<QJsonValue> body = co_await call("GET", u"/family-requests"_s);
    co_return reading([&] {
        QList<FamilyRequest> requests;
        for (const QJsonValue& v : listIn(body, "requests"_L1)) {
            requests.append(FamilyRequest::fromJson(entry(v)));
        }
        return requests;
    });
}

QCoro::Task<void> HttpFamilyLinksApi::sendRequest(QString myCharacterId, QString theirCharacterId) {
    // The path is built inside reading() so that a throw from pathSegment also reaches the caller
    // as a FamilyLinkException. The spelled-out return type makes the result a QString even where
    // + yields a string builder expression.
    const QString path = reading([&]() -> QString {
        return u"/characters/"_s + HttpService::pathSegment(myCharacterId) + u"/family-requests"_s;
    });
    const QJsonObject body{{"their_character_id"_L1, theirCharacterId}};
    // The decoded answer is ignored, but a body that is not empty must still parse as JSON.
    co_await call("POST", path, body);
}

QCoro::Task<QList<FriendRoster>> HttpFamilyLinksApi::friendRosters() {
    const std::optional<QJsonValue> body = co_await call("GET", u"/characters/friends"_s);
    co_return reading([&] {
        QList<FriendRoster> rosters;
        for (const QJsonValue& v : listIn(body, "friends"_L1)) {
            rosters.append(FriendRoster::fromJson(entry(v)));
        }
        return rosters;
    });
}

QCoro::Task<Character> HttpFamilyLinksApi::accept(QString requestId, std::optional<QString> label,
                                                  std::optional<QString> notes, QString sectionTitle) {
    const QString path = reading([&]() -> QString {
        return u"/family-requests/"_s + HttpService::pathSegment(requestId) + u"/accept"_s;
    });
    QJsonObject body{{"section_title"_L1, sectionTitle}};
    // A label or note that is absent leaves its key out instead of sending null; an empty text is
    // still sent.
    if (label) {
        body.insert("label"_L1, *label);
    }
    if (notes) {
        body.insert("notes"_L1, *notes);
    }
    const std::optional<QJsonValue> answer = co_await call("POST", path, body);
    co_return reading([&] {
        // Unlike decline, this call needs a body, so an empty 2xx answer fails here even though
        // the server has reported success.
        if (!answer || !answer->isObject()) {
            throw JsonTypeError(u"the answer is not a character"_s);
        }
        return CharacterModel::fromJson(answer->toObject()).toEntity();
    });
}

QCoro::Task<void> HttpFamilyLinksApi::decline(QString requestId) {
    const QString path = reading([&]() -> QString {
        return u"/family-requests/"_s + HttpService::pathSegment(requestId) + u"/decline"_s;
    });
    co_await call("POST", path);
}

// ---- FamilyLinksService ----

FamilyLinksService::FamilyLinksService(std::unique_ptr<HttpFamilyLinksApi> api, async::Clock* clock,
                                       QObject* parent)
    : QObject(parent), api_(std::move(api)), clock_(clock ? *clock : async::defaultClock()) {}

FamilyLinksService::~FamilyLinksService() = default;

// Loads first and writes last, so a failure thrown by the co_await leaves incoming_ as it was.
QCoro::Task<void> FamilyLinksService::refreshIncoming() {
    QPointer<FamilyLinksService> alive(this);
    // reset() raises generation_, so a different value after the wait means the answer belongs to
    // the state before the reset.
    const quint64 generation = generation_;
    QList<FamilyRequest> fresh = co_await api_->incoming();
    // alive must be tested first, as the other two conditions read members of the service.
    if (!alive || generation != generation_ || fresh == incoming_) {
        co_return;
    }
    incoming_ = std::move(fresh);
    Q_EMIT changed();
}

QCoro::Task<void> FamilyLinksService::askToAdd(FriendCharacter friendCharacter, QString myCharacterId) {
    co_await api_->sendRequest(myCharacterId, friendCharacter.characterId);
    // Reached only when the request went through, since a failure leaves at the co_await above.
    Analytics::familyLinkRequested();
}

QCoro::Task<Character> FamilyLinksService::accept(FamilyRequest request, std::optional<QString> label,
                                                  std::optional<QString> notes, QString sectionTitle) {
    QPointer<FamilyLinksService> alive(this);
    try {
        Character character = co_await api_->accept(request.requestId, label, notes, sectionTitle);
        if (alive) {
            drop(request.requestId);
        }
        Analytics::familyLinkAccepted();
        co_return character;
    } catch (const FamilyLinkException& e) {
        // A request that is gone or between people no longer friends is removed: 404 gives gone
        // and drops the entry, 409 gives full and keeps it. After full, offline or failed it stays
        // listed and can be accepted again.
        if (alive &&
            (e.failure() == FamilyLinkFailure::gone || e.failure() == FamilyLinkFailure::notFriends)) {
            drop(request.requestId);
        }
        throw;
    }
}

// There is no catch here, so a failed decline, 404 included, leaves the entry in the list.
QCoro::Task<void> FamilyLinksService::decline(FamilyRequest request) {
    QPointer<FamilyLinksService> alive(this);
    co_await api_->decline(request.requestId);
    if (alive) {
        drop(request.requestId);
    }
}

// Emits changed even when no entry had the id. The callers pass the id from their own copy of the
// request, so the reference stays valid while incoming_ is replaced.
void FamilyLinksService::drop(const QString& requestId) {
    QList<FamilyRequest> kept;
    for (const FamilyRequest& r : incoming_) {
        if (r.requestId != requestId) {
            kept.append(r);
        }
    }
    incoming_ = std::move(kept);
    Q_EMIT changed();
}

QCoro::Task<QList<FriendRoster>> FamilyLinksService::fetchRosters() {
    QPointer<FamilyLinksService> alive(this);
    const quint64 generation = generation_;
    QList<FriendRoster> rosters = co_await api_->friendRosters();
    // After a reset the result is still returned to those who waited for it, but it is not stored.
    if (alive && generation == generation_) {
        rosters_ = rosters;
        Q_EMIT changed();
    }
    co_return rosters;
}

QCoro::Task<QList<FriendRoster>> FamilyLinksService::loadRosters() {
    // An empty list counts as loaded too. The stored rosters are served until reset() clears them.
    if (rosters_) {
        co_return *rosters_;
    }
    // The flight frees itself when it ends, also when it ends (or fails) before it first waits:
    // a failed load is never kept as the answer to the next call.
    const async::SharedResult<QList<FriendRoster>> pending =
        rosterLoad_.join([this] { return fetchRosters(); });
    co_return co_await pending;
}

// Looks only at rosters already loaded and starts no load, so none means either not loaded yet or
// no such friend.
std::optional<QString> FamilyLinksService::friendName(const QString& userId) const {
    if (!rosters_) {
        return std::nullopt;
    }
    for (const FriendRoster& r : *rosters_) {
        if (r.userId == userId) {
            return r.username;
        }
    }
    return std::nullopt;
}

void FamilyLinksService::highlight(std::optional<QString> requestId) {
    if (highlightTimer_) {
        // Stops the running countdown first; otherwise the old one would clear the new highlight
        // early. With r1 set at 0 ms and r2 at 2000 ms, r2 lasts until 6000 ms and not 4000.
        highlightTimer_->cancel();
    }
    highlighted_ = requestId;
    Q_EMIT changed();
    if (requestId) {
        if (!highlightTimer_) {
            // Created at the first highlight and then reused. The callback captures this, which
            // holds as the service owns the timer.
            highlightTimer_ = clock_.createTimer([this] {
                highlighted_.reset();
                Q_EMIT changed();
            });
        }
        highlightTimer_->startSingleShot(kHighlightMs);
    }
}

void FamilyLinksService::reset() {
    // Makes loads that are still waiting finish without writing their old answers into the emptied
    // state.
    ++generation_;
    rosters_.reset();
    rosterLoad_.drop();
    incoming_.clear();
    if (highlightTimer_) {
        highlightTimer_->cancel();
    }
    highlighted_.reset();
    // Emitted last, so listeners that read the service find everything cleared.
    Q_EMIT changed();
}

}  // namespace zt
