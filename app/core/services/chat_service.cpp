// The frame of the chat service (construction, answers, failures), chats and membership, chat slots,
// the feature switches and the profile handlers of the participant cache.

#include "core/services/chat_service.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/analytics/analytics.h"
#include "core/services/chat_service_wire.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "features/chat/data/datasources/chat_participant_cache_data_source.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/domain/remembered_switches.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace chatwire {

// The strict reader, for answers the caller can't do without: malformed text and valid JSON of
// another shape, such as an array, both throw. `tryObject` is the lenient counterpart.
QJsonObject decodeObject(const HttpResponse& response) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw Exception(u"FormatException: "_s + error.errorString());
    }
    if (!doc.isObject()) {
        throw Exception(u"FormatException: the answer is no JSON object"_s);
    }
    return doc.object();
}

// Malformed or empty text gives a null document, which is no object either, so every unusable body
// ends as `nullopt` and nothing is thrown. That suits error answers, whose body may be anything.
std::optional<QJsonObject> tryObject(const HttpResponse& response) {
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
    if (!doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

// A missing key or a value that is no array reads as an empty array and gives no rows. Elements
// that are not objects are skipped, so an array of one object, a number and a null gives one row.
QList<QJsonObject> objectsUnder(const QJsonObject& object, const QString& key) {
    QList<QJsonObject> rows;
    for (const QJsonValue& v : object.value(key).toArray()) {
        if (v.isObject()) {
            rows.append(v.toObject());
        }
    }
    return rows;
}

// Prefers the service's own "error" text. A body that is no object, or an "error" that is missing,
// blank or not a string, leads to the fallback with the status: "Not saved" and 503 give "Not
// saved (503)".
QString errorMessage(const HttpResponse& response, const QString& fallback) {
    if (const auto body = tryObject(response)) {
        const QString text = body->value("error"_L1).toString().trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return u"%1 (%2)"_s.arg(fallback).arg(response.statusCode);
}

// Always throws, so callers may end a branch with it. The status is appended directly, so `text`
// has to bring its own separator, as in "Failed to load chats: ".
void failStatus(const QString& text, int status) {
    throw Exception::http(status, text + QString::number(status));
}

// An exception pointer can't be inspected directly, so the failure is thrown again and sorted by
// type. Whatever is not an `Exception`, such as a standard library error, counts as local.
FailureKind kindOf(const std::exception_ptr& failure) {
    try {
        // `failure` must hold an exception; rethrowing a null pointer is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.kind();
    } catch (...) {
        return FailureKind::local;
    }
}

}  // namespace chatwire

using chatwire::decodeObject;
using chatwire::failStatus;
using chatwire::rethrowGuarded;

namespace {

// A value of blanks only counts as absent, since it is trimmed before the check.
QString chatApiUrlOrThrow() {
    const QString base = dotenv::env().get(u"CHAT_API_URL"_s, QString()).trimmed();
    if (base.isEmpty()) {
        throw Exception(
            u"CHAT_API_URL not found in environment variables. Please add CHAT_API_URL to your .env file. "
            "Example: CHAT_API_URL=https://chat.example.com"_s);
    }
    return base;
}

}  // namespace

// The base URL is read once, here. Without CHAT_API_URL the initializer throws and no service
// comes into being, so the request methods need not check for it.
ChatService::ChatService(HttpService& http, ChatParticipantCacheDataSource& participants,
                         prefs::Preferences& preferences, async::Clock* clock, QObject* parent)
    : QObject(parent),
      http_(http),
      participantCache_(participants),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()),
      baseUrl_(chatApiUrlOrThrow()) {}

ChatService::~ChatService() = default;

// The id passes through `pathSegment` before it becomes part of the path; the methods append
// "/join", "/leave" or "/duplicate" to the result.
QString ChatService::chatPath(const QString& chatId) {
    return u"/chats/"_s + HttpService::pathSegment(chatId);
}

// Passes a chat row to the hook, if one is set. `getChats` and `getChat` call it before they
// return, so the hook has seen a row before the caller gets it.
void ChatService::hear(const QJsonObject& row) const {
    if (chatRowHook_) {
        const QJsonObject copy = row;  // the hook may keep it
        chatRowHook_(copy);
    }
}

QCoro::Task<QList<QJsonObject>> ChatService::getChats() {
    try {
        const HttpResponse r = co_await http_.get(url(u"/chats"_s));
        if (r.statusCode != 200) {
            failStatus(u"Failed to load chats: "_s, r.statusCode);
        }
        // An object without "chats" gives an empty list and no failure; a body that is no JSON
        // object throws. All rows are decoded before the first is heard, so the hook sees nothing
        // of an unreadable answer.
        const QList<QJsonObject> rows = chatwire::objectsUnder(decodeObject(r), u"chats"_s);
        for (const QJsonObject& row : rows) {
            hear(row);
        }
        co_return rows;
    } catch (...) {
        rethrowGuarded<>(u"Failed to load chats: "_s);
    }
}

QCoro::Task<QJsonObject> ChatService::getChat(QString chatId) {
    try {
        const HttpResponse r = co_await http_.get(url(chatPath(chatId)));
        if (r.statusCode != 200) {
            failStatus(u"Failed to load chat: "_s, r.statusCode);
        }
        const QJsonObject answer = decodeObject(r);
        // The row may sit under "chat" or be the answer itself. Only the hook gets the row picked
        // out here; the caller receives the whole answer in either form.
        const QJsonValue row = answer.value("chat"_L1);
        hear(row.isObject() ? row.toObject() : answer);
        co_return answer;
    } catch (...) {
        rethrowGuarded<>(u"Failed to load chat: "_s);
    }
}

// An empty description or background is left out of the request, while title and settings are sent
// whatever they hold.
QCoro::Task<QJsonObject> ChatService::createChat(QString title, QString description, QString background,
                                                 QJsonObject settings) {
    try {
        QJsonObject body{{"title"_L1, title}};
        if (!description.isEmpty()) {
            body.insert("description"_L1, description);
        }
        if (!background.isEmpty()) {
            body.insert("background"_L1, background);
        }
        body.insert("settings"_L1, settings);
        const HttpResponse r = co_await http_.post(url(u"/chats"_s), body);
        if (r.statusCode == 200 || r.statusCode == 201) {
            const QJsonObject answer = decodeObject(r);
            // Reported only after the answer was decoded, so a creation with an unreadable answer
            // is not counted. The values come from the settings that were sent, and a missing
            // genre is reported as an empty string.
            Analytics::chatCreated(wire::isTrue(settings.value("discoverable"_L1)),
                                   settings.value("genre"_L1).toString());
            co_return answer;
        }
        // Tested before the content refusal, so a 409 means a missing slot whatever its body
        // holds.
        if (r.statusCode == 409) {
            throw SlotLimitReachedException(serverErrorMessage(r, u"You have no free chat slot."_s));
        }
        if (auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        // Carries the raw body for diagnosis; a 500 without one reads "Failed to create chat: 500
        // - No error details".
        throw Exception::http(r.statusCode, u"Failed to create chat: %1 - %2"_s.arg(r.statusCode)
                                                .arg(r.body.isEmpty() ? u"No error details"_s : r.body));
    } catch (...) {
        rethrowGuarded<SlotLimitReachedException, ContentRefusalException>(u"Failed to create chat: "_s);
    }
}

// Builds the body from the fields that are set; an unset optional is left out of the request. Text
// fields are trimmed, the others go out as given.
QCoro::Task<QJsonObject> ChatService::updateChat(QString chatId, ChatUpdate update) {
    try {
        QJsonObject body;
        // Unlike the description and the story, a title can't be cleared: a blank one is dropped
        // here as if it had not been given.
        if (update.title && !update.title->trimmed().isEmpty()) {
            body.insert("title"_L1, update.title->trimmed());
        }
        if (update.description) {
            body.insert("description"_L1, update.description->trimmed());
        }
        // A blank story is sent as "" so that it can be cleared; an absent one is no change.
        if (update.background) {
            body.insert("background"_L1, update.background->trimmed());
        }
        if (update.thumbnail) {
            body.insert("thumbnail"_L1, *update.thumbnail);
        }
        if (update.backgroundImages) {
            body.insert("background_images"_L1, QJsonArray::fromStringList(*update.backgroundImages));
        }
        if (update.settings) {
            body.insert("settings"_L1, *update.settings);
        }
        if (update.selectedBackgroundIndex) {
            body.insert("selected_background_index"_L1, *update.selectedBackgroundIndex);
        }
        // The opacity travels inside "settings", so this has to come after the settings were
        // inserted, which would otherwise overwrite it. It is added to what is there: a genre plus
        // an opacity of 0.5 sends both. Without settings, `toObject` starts from an empty object
        // and the opacity goes alone.
        if (update.backgroundOpacity) {
            QJsonObject settings = body.value("settings"_L1).toObject();
            settings.insert("background_opacity"_L1, *update.backgroundOpacity);
            body.insert("settings"_L1, settings);
        }
        // Also reached by an update whose only field is a blank title; it fails here before any
        // request is sent.
        if (body.isEmpty()) {
            throw Exception(u"No fields provided to update chat"_s);
        }
        const HttpResponse r = co_await http_.put(url(chatPath(chatId)), body);
        if (r.statusCode == 200) {
            co_return decodeObject(r);
        }
        if (auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        failStatus(u"Failed to update chat: "_s, r.statusCode);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to update chat: "_s);
    }
}

QCoro::Task<void> ChatService::deleteChat(QString chatId) {
    try {
        const HttpResponse r = co_await http_.del(url(chatPath(chatId)));
        // The body is not read, so a 204, which has none, is as good as a 200.
        if (r.statusCode != 200 && r.statusCode != 204) {
            failStatus(u"Failed to delete chat: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete chat: "_s);
    }
}

QCoro::Task<QJsonObject> ChatService::joinChat(QString chatId) {
    try {
        // Makes the request body an empty JSON object and not a JSON null.
        const QJsonValue empty = QJsonObject();
        const HttpResponse r = co_await http_.put(url(chatPath(chatId) + u"/join"_s), empty);
        // Thrown with the status as a type of its own, so the caller can tell why joining failed
        // without reading the text.
        if (r.statusCode != 200) {
            throw JoinChatException(r.statusCode);
        }
        co_return decodeObject(r);
    } catch (...) {
        rethrowGuarded<JoinChatException>(u"Failed to join chat: "_s);
    }
}

QCoro::Task<void> ChatService::leaveChat(QString chatId) {
    try {
        const HttpResponse r = co_await http_.del(url(chatPath(chatId) + u"/leave"_s));
        if (r.statusCode == 200 || r.statusCode == 204) {
            co_return;
        }
        // The text for an answer that explains nothing; a text from the service replaces it below,
        // and the status stays in the exception either way.
        QString message = u"Failed to leave chat: %1"_s.arg(r.statusCode);
        if (const auto body = chatwire::tryObject(r)) {
            // "error" goes before "message", and the first that is a non-empty string wins. A
            // value of another type reads as an empty string and is passed over.
            for (auto key : {"error"_L1, "message"_L1}) {
                const QString text = body->value(key).toString();
                if (!text.isEmpty()) {
                    message = text;
                    break;
                }
            }
        }
        throw Exception::http(r.statusCode, message);
    } catch (...) {
        rethrowGuarded<>(u"Failed to leave chat: "_s);
    }
}

// There is no catch here, so transport and decoding failures reach the caller as they were thrown.
// The request id is the caller's, who can send the same one again when repeating an attempt.
QCoro::Task<QJsonObject> ChatService::duplicateChat(QString chatId, QString requestId, QString title) {
    const QJsonObject body{{"title"_L1, title}, {"request_id"_L1, requestId}};
    const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/duplicate"_s), body);
    if (r.statusCode == 200 || r.statusCode == 201) {
        co_return decodeObject(r);
    }
    // Both statuses become the same exception, so the caller handles one case; the text is the
    // service's or the sentence given here.
    if (r.statusCode == 402 || r.statusCode == 409) {
        throw SlotLimitReachedException(serverErrorMessage(r, u"You have no free chat slot."_s));
    }
    failStatus(u"Failed to duplicate chat: "_s, r.statusCode);
}

// Only the request stands inside the try. The status check and the decoding come after it, so
// their exceptions are not mistaken for transport failures; the optional carries the answer out of
// the block.
QCoro::Task<SlotInfo> ChatService::getChatSlots() {
    const QString action = u"load chat slots"_s;
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http_.get(url(u"/chats/slots"_s));
    } catch (...) {
        throw slotTransportException(std::current_exception(), action);
    }
    if (answer->statusCode != 200) {
        throw slotExceptionFor(*answer, action);
    }
    co_return SlotInfo::fromJson(decodeObject(*answer));
}

QCoro::Task<SlotPurchaseResult> ChatService::purchaseChatSlot(int expectedCost, int packs) {
    const QString action = u"add a chat slot"_s;
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http_.post(url(u"/chats/slots"_s), slotPurchaseBody(expectedCost, packs));
    } catch (...) {
        throw slotTransportException(std::current_exception(), action);
    }
    if (answer->statusCode != 200 && answer->statusCode != 201) {
        throw slotExceptionFor(*answer, action);
    }
    const SlotPurchaseResult result = SlotPurchaseResult::fromJson(decodeObject(*answer));
    // Counts what the answer says was spent, not `expectedCost`, and only once the answer has been
    // decoded.
    Analytics::creditsSpent(CreditItem::chatSlot, result.creditsSpent);
    co_return result;
}

// Reads the saved value on first use and keeps it in memory. `getFeatures` overwrites the copy
// whenever the service settles the question, so a later failure falls back to the newest known
// value.
bool ChatService::lastGames() {
    if (!lastGames_) {
        lastGames_ = RememberedSwitches::games(preferences_);
    }
    return *lastGames_;
}

// Works like `lastGames`, for the push switch.
bool ChatService::lastRichPush() {
    if (!lastRichPush_) {
        lastRichPush_ = RememberedSwitches::richPush(preferences_);
    }
    return *lastRichPush_;
}

// The flags are passed by position and in another order than `getFeatures` fills them, so take
// care when adding one. Returns its argument so that a caller can save and return in one step.
ChatFeatures ChatService::remember(const ChatFeatures& f) {
    RememberedSwitches::remember(preferences_, f.channels, f.games, f.richPush, f.sessions, f.threads);
    return f;
}

QCoro::Task<ChatFeatures> ChatService::getFeatures() {
    // Monotonic time keeps a changed wall clock from stretching or cutting the fresh period. Only
    // a readable 200 fills `features_`, so after a 404 or a failure the next call asks again.
    if (features_ && clock_.monotonicMs() - featuresReadAtMs_ < kFeaturesFreshMs) {
        co_return *features_;
    }
    // Prepared before the request for every answer that settles nothing: games and push as last
    // known, the rest off. Returning it leaves the process-wide switches and the saved values as
    // they were.
    ChatFeatures fallback;
    fallback.threads = false;
    fallback.games = lastGames();
    fallback.channels = false;
    fallback.richPush = lastRichPush();
    fallback.sessions = false;
    try {
        const HttpResponse r = co_await http_.get(url(u"/chats/features"_s));
        // Taken as a definite answer, unlike other failures: the switches are turned off, games
        // stay on, and the result is saved for later starts.
        if (r.statusCode == 404) {
            ThreadsSwitch::on().setValue(false);
            ChannelsSwitch::on().setValue(false);
            SessionsSwitch::on().setValue(false);
            RolesSwitch::on().setValue(false);
            lastGames_ = true;
            lastRichPush_ = false;
            ChatFeatures none;
            none.games = true;
            co_return remember(none);
        }
        const std::optional<QJsonObject> body = chatwire::tryObject(r);
        if (r.statusCode != 200 || !body) {
            co_return fallback;
        }
        ChatFeatures f;
        f.threads = wire::isTrue(body->value("threads"_L1));
        // Games are judged the other way round: a value that is neither true nor false leaves them
        // on, while it leaves the other features off.
        f.games = !wire::isFalse(body->value("games"_L1));
        f.channels = wire::isTrue(body->value("channels"_L1));
        f.richPush = wire::isTrue(body->value("rich_push"_L1));
        f.sessions = wire::isTrue(body->value("sessions"_L1));
        features_ = f;
        // Taken after the answer arrived, so a slow request doesn't use up part of the fresh
        // period.
        featuresReadAtMs_ = clock_.monotonicMs();
        lastGames_ = f.games;
        ThreadsSwitch::on().setValue(f.threads);
        ChannelsSwitch::on().setValue(f.channels);
        SessionsSwitch::on().setValue(f.sessions);
        // Roles go to their switch only; they are neither part of the returned features nor saved
        // by `remember`.
        RolesSwitch::on().setValue(wire::isTrue(body->value("roles"_L1)));
        remember(f);
        lastRichPush_ = f.richPush;
        co_return f;
    } catch (...) {
        // Transport failures end here too, so the caller gets usable features and never learns
        // that the request failed.
        co_return fallback;
    }
}

// Matches by user id and walks every list, since one user can be in several chats. The lists are
// changed before the signal, so a listener finds the new name there; the stored cache is written
// in a detached task that may still be running then.
void ChatService::handleUsernameUpdate(const QString& newUsername, const QString&, const QString& userId) {
    for (QList<ChatParticipant>& list : participantsByChat_) {
        for (ChatParticipant& p : list) {
            if (p.userId == userId) {
                p.username = newUsername;
            }
        }
    }
    async::detach(participantCache_.updateUsername(userId, newUsername), u"ChatService"_s);
    Q_EMIT usernameUpdates(UsernameUpdateEvent{userId});
}

void ChatService::handleProfilePictureUpdate(const QString& pictureUrl, const QString& userId,
                                             const QString& username) {
    for (QList<ChatParticipant>& list : participantsByChat_) {
        for (ChatParticipant& p : list) {
            if (p.userId == userId) {
                p.profilePicture = pictureUrl;
                // An empty name means that none came with the picture, so the known one is kept.
                // The picture itself is taken over even when empty.
                if (!username.isEmpty()) {
                    p.username = username;
                }
            }
        }
    }
    async::detach(participantCache_.updateProfilePicture(userId, pictureUrl), u"ChatService"_s);
    // The event names only the user; listeners have to look up the new picture themselves, which
    // works because the lists were updated first.
    Q_EMIT profilePictureUpdates(ProfilePictureUpdateEvent{userId});
}

}  // namespace zt
