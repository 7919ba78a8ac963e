/*
 * Turns calls about characters into HTTP requests against one configured base address and hands
 * back mostly raw JSON objects, leaving it to the caller to read them as characters. The basic
 * calls run inside a try block whose catch adds a fixed prefix to a failure and lets the listed
 * typed exceptions through, while cosmetics, slots and portraits map failures to exception types
 * of their own. Reads of many ids go through a batch route first and fall back to single reads; a
 * process-wide flag remembers when that route is not offered. Avatar and banner changes end by
 * calling the balance callback, if one was given.
 */
#include "features/character/data/services/character_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/cosmetics/appearance.h"
#include "core/errors/error_messages.h"
#include "core/errors/picture_exceptions.h"
#include "core/services/chat_service_wire.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/utils/file_utils.h"
#include "core/utils/picked_file.h"
#include "features/character/data/character_log.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::decodeObject;
using chatwire::rethrowGuarded;

namespace {

// Shared by all service objects in the process. It starts on, and goes off for the rest of the
// process once the batch route has answered 404 or 405.
bool batchOn = true;

// Runs while the service is being constructed, so a missing or blank address fails there and not
// at the first request. The address is joined as it stands with paths that begin with a slash, so
// it should be configured without a trailing one.
QString characterApiUrlOrThrow() {
    const QString base = dotenv::env().get(u"CHARACTER_API_URL"_s, QString()).trimmed();
    if (base.isEmpty()) {
        throw Exception(
            u"CHARACTER_API_URL not found in environment variables. Please add CHARACTER_API_URL to your "
            ".env file. Example: CHARACTER_API_URL=https://characters.example.com"_s);
    }
    return base;
}

// Being marked noreturn lets a coroutine end with this call and need no co_return after it. Prefix
// "Failed to load character: " and status 500 give "Failed to load character: 500".
[[noreturn]] void failWith(const QString& prefix, int status) {
    throw Exception::http(status, prefix + QString::number(status));
}

// Keeps the first occurrence of each id and the given order: a, b, x, a becomes a, b, x. Chunks
// are cut from this list, so a repeated id neither takes up a place nor causes a second read.
QStringList distinct(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Used for creating, where an empty text is the same as no text and the key is left out.
void putNonEmpty(QJsonObject& body, QLatin1StringView key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) {
        body.insert(key, *value);
    }
}

// Used for edits, where none and empty differ: none leaves the key out, while an empty text is
// sent as a value.
void putGiven(QJsonObject& body, QLatin1StringView key, const std::optional<QString>& value) {
    if (value) {
        body.insert(key, *value);
    }
}

// The two positions travel together: either both keys are in the body or neither is.
void putPositions(QJsonObject& body, const std::optional<ProsePositions>& positions) {
    if (positions) {
        body.insert("personality_position"_L1, positions->personalityPosition);
        body.insert("background_position"_L1, positions->backgroundPosition);
    }
}

std::optional<int> optionalCount(const QJsonObject& json, QLatin1StringView key) {
    return wire::wholeInt(json.value(key));
}

// Takes the exception pointer instead of rethrowing, so that it can be called from any catch
// block. A network error becomes offline, anything else generic, and both keep the failure's text.
AppearanceException appearanceFailure(const std::exception_ptr& failure) {
    return AppearanceException(
        ErrorMessages::isNetworkError(failure) ? AppearanceFailure::offline : AppearanceFailure::generic,
        failureText(failure));
}

}  // namespace

// ---- Values ----

PortraitPrice PortraitPrice::fromJson(const QJsonObject& json) {
    // Only the plain price has a default. The detailed price and the balance stay none when they
    // are not given, so a caller can tell an unknown balance from a balance of 0.
    return {optionalCount(json, "credits"_L1).value_or(kDefaultCredits),
            optionalCount(json, "detailed_credits"_L1), optionalCount(json, "balance"_L1)};
}

// The original price is left untouched, and passing none clears the balance in the copy.
PortraitPrice PortraitPrice::withBalance(std::optional<int> newBalance) const {
    PortraitPrice copy = *this;
    copy.balance = newBalance;
    return copy;
}

CharacterPortrait CharacterPortrait::fromJson(const QJsonObject& json) {
    // The id and address of the picture are required and throw when absent, whereas a missing
    // charge or balance is read as 0.
    return {wire::requireText(json, "image_id"_L1), wire::requireText(json, "cdn_url"_L1),
            optionalCount(json, "credits_charged"_L1).value_or(0),
            optionalCount(json, "balance"_L1).value_or(0)};
}

QString qualityOf(PortraitTier tier) {
    return tier == PortraitTier::detailed ? u"detailed"_s : u"standard"_s;
}

// ---- The service ----

CharacterService::CharacterService(BalanceRefresher refreshBalance, HttpService& http, async::Clock* clock)
    : refreshBalance_(std::move(refreshBalance)),
      http_(http),
      clock_(clock ? *clock : async::defaultClock()),
      baseUrl_(characterApiUrlOrThrow()) {}

// Read again for each chunk in getCharactersByIds, so a switch-off takes effect in the middle of a
// long request.
bool CharacterService::batchRouteAvailable() {
    return batchOn;
}

void CharacterService::switchBatchRouteOff() {
    batchOn = false;
}

// The flag outlives a service object, so a test that switched the route off would otherwise change
// how later tests in the same process read.
void CharacterService::resetBatchRouteForTests() {
    batchOn = true;
}

// Waits grow by half each time up to a ceiling: attempts 0 to 3 give 1000, 1500, 2250 and 3375 ms,
// and attempt 4 would give 5063 but is held at 4000. The comparison is made on the double, before
// the cast, so a very large attempt number cannot overflow the integer.
qint64 CharacterService::bannerRetryDelayMs(int attempt) {
    const double ms = std::round(1000.0 * std::pow(1.5, attempt));
    return ms >= 4000 ? 4000 : static_cast<qint64>(ms);
}

QString CharacterService::url(const QString& path) const {
    return baseUrl_ + path;
}

// Only the id goes through pathSegment; the rest is appended as it is. A caller that puts a second
// id into the rest has to pass it through pathSegment itself, as deleteAvatarImage does.
QString CharacterService::characterUrl(const QString& id, const QString& rest) const {
    return baseUrl_ + u"/characters/"_s + HttpService::pathSegment(id) + rest;
}

// Strict about shape: one entry that is not an object fails the whole list. The fields inside each
// object are not checked here.
QCoro::Task<QList<QJsonObject>> CharacterService::getCharacters() {
    try {
        characterLog(u"📤 Fetching characters from "_s + baseUrl_ + u"/characters"_s);
        const HttpResponse r = co_await http_.get(url(u"/characters"_s));
        characterLog(u"📥 Get characters response: "_s + QString::number(r.statusCode));
        if (r.statusCode != 200) {
            failWith(u"Failed to load characters: "_s, r.statusCode);
        }
        const QJsonValue list = decodeObject(r).value("characters"_L1);
        // An absent list is accepted and gives an empty result, because toArray() on such a value
        // is an empty array. A value of another type is an error and not an empty list.
        if (!wire::isAbsent(list) && !list.isArray()) {
            wire::typeError("characters"_L1, "a list");
        }
        QList<QJsonObject> characters;
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isObject()) {
                wire::typeError("characters"_L1, "a list of objects");
            }
            characters.append(item.toObject());
        }
        co_return characters;
    } catch (...) {
        characterLog(u"❌ Get characters exception: "_s + failureText(std::current_exception()));
        // The failures thrown inside the try block above arrive here too, not only those of the
        // HTTP call.
        rethrowGuarded<>(u"Failed to load characters: "_s);
    }
}

// The id is taken by value because the coroutine still uses it after the first suspension, when
// the caller's string may be gone.
QCoro::Task<QJsonObject> CharacterService::getCharacter(QString id) {
    try {
        characterLog(u"🌐 Fetching character "_s + id + u" from CharacterService"_s);
        const HttpResponse r = co_await http_.get(characterUrl(id));
        characterLog(u"📥 Get character response: "_s + QString::number(r.statusCode));
        if (r.statusCode == 200) {
            co_return decodeObject(r);
        }
        // Only 404 may become CharacterGoneException. The repository remembers a gone id for the
        // whole process, so mapping a passing failure such as 500 or 401 to it would hide a living
        // character until restart.
        if (r.statusCode == 404) {
            throw CharacterGoneException(id);
        }
        if (r.statusCode == 401) {
            characterLog(u"❌ Authentication failed for character "_s + id + u" - token may be expired"_s);
            failWith(u"Authentication failed: "_s, r.statusCode);
        }
        characterLog(u"❌ Failed to load character "_s + id + u": "_s + QString::number(r.statusCode));
        failWith(u"Failed to load character: "_s, r.statusCode);
    } catch (...) {
        characterLog(u"❌ Get character "_s + id + u" exception: "_s + failureText(std::current_exception()));
        // CharacterGoneException is listed so that it keeps its type; with the prefix added,
        // callers could no longer tell gone from failed.
        rethrowGuarded<CharacterGoneException>(u"Failed to load character: "_s);
    }
}

// Reads one chunk and leaves failures unwrapped, since getCharactersByIds tells them apart by
// type.
QCoro::Task<CharacterBatch> CharacterService::getCharacterBatch(QStringList ids) {
    const QJsonObject body{{"ids"_L1, QJsonArray::fromStringList(ids)}};
    const HttpResponse r = co_await http_.post(url(u"/characters/batch"_s), body);
    // Here these codes speak about the route and not about a character, so they get a type of
    // their own and must not be taken as gone ids.
    if (r.statusCode == 404 || r.statusCode == 405) {
        throw CharacterBatchUnsupported::instance();
    }
    if (r.statusCode != 200) {
        failWith(u"Failed to load characters: "_s, r.statusCode);
    }
    const QJsonObject json = decodeObject(r);
    CharacterBatch batch;
    // Lenient, unlike getCharacters: an entry of the wrong type is skipped. Its id then turns up
    // neither among the characters nor among the missing, which makes getCharactersByIds read it
    // singly.
    for (const QJsonValue& item : json.value("characters"_L1).toArray()) {
        if (item.isObject()) {
            batch.characters.append(item.toObject());
        }
    }
    for (const QJsonValue& item : json.value("missing"_L1).toArray()) {
        if (item.isString()) {
            batch.missing.insert(item.toString());
        }
    }
    co_return batch;
}

// Collects characters in two passes: batches first, one after the other, then single reads for
// whatever the batches did not settle. An id that is missing or could not be read has no key in
// the result, and its failure is only logged, so the map alone does not say which of the two it
// was.
QCoro::Task<QMap<QString, QJsonObject>> CharacterService::getCharactersByIds(QStringList ids) {
    const QStringList wanted = distinct(ids);
    QMap<QString, QJsonObject> found;
    QStringList singly;
    for (qsizetype from = 0; from < wanted.size(); from += kChunk) {
        // With chunks of 50, 120 ids are cut into 50, 50 and 20, as mid() shortens the last one.
        // For 51 ids the second chunk holds one id and goes to the single reads.
        const QStringList chunk = wanted.mid(from, kChunk);
        if (chunk.size() < 2 || !batchRouteAvailable()) {
            singly.append(chunk);
            continue;
        }
        std::optional<CharacterBatch> batch;
        try {
            batch = co_await getCharacterBatch(chunk);
        } catch (const CharacterBatchUnsupported&) {
            // Later chunks see the flag and skip the batch call. If the first of three chunks gets
            // here, all 120 ids from the example end up as single reads.
            switchBatchRouteOff();
        } catch (...) {
            // Any other failure leaves the flag on, so only this chunk is read singly and the next
            // one tries the batch route again.
            characterWarning(u"⚠️ Character batch failed, reading one by one: "_s +
                             failureText(std::current_exception()));
        }
        if (!batch) {
            singly.append(chunk);
            continue;
        }
        for (const QJsonObject& object : batch->characters) {
            // Objects are filed under the id they carry, not by their position. One without a text
            // id is dropped here, and the loop below then picks up its id as unanswered.
            const QJsonValue id = object.value("character_id"_L1);
            if (id.isString()) {
                found.insert(id.toString(), object);
            }
        }
        for (const QString& id : chunk) {
            // An id the service listed as missing is settled and costs no further request. Only an
            // id it said nothing about is read singly.
            if (!found.contains(id) && !batch->missing.contains(id)) {
                singly.append(id);
            }
        }
    }
    // Every single read starts before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<QJsonObject>> reads;
    reads.reserve(singly.size());
    for (const QString& id : singly) {
        reads.push_back(getCharacter(id));
    }
    // Each task is awaited once and has its own try block, so one failed read does not keep the
    // others from being collected.
    for (qsizetype i = 0; i < singly.size(); ++i) {
        try {
            const QJsonObject object = co_await std::move(reads[i]);
            found.insert(singly[i], object);
        } catch (...) {
            characterLog(u"Failed to load character "_s + singly[i] + u": "_s +
                         failureText(std::current_exception()));
        }
    }
    co_return found;
}

// Name and tag are always in the body, as empty text when not set, while the other fields are left
// out when they are none or empty.
QCoro::Task<QJsonObject> CharacterService::createCharacter(CharacterFields fields) {
    try {
        QJsonObject body{{"name"_L1, fields.name.value_or(QString())}};
        putPositions(body, fields.prosePositions);
        putNonEmpty(body, "description"_L1, fields.description);
        putNonEmpty(body, "personality"_L1, fields.personality);
        putNonEmpty(body, "background"_L1, fields.background);
        if (fields.profileSections && !fields.profileSections->isEmpty()) {
            body.insert("profile_sections"_L1, ProfileSection::listToJson(*fields.profileSections));
        }
        body.insert("tag"_L1, fields.tag.value_or(QString()));
        characterLog(u"📤 Creating character with body: "_s +
                     QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        const HttpResponse r = co_await http_.post(url(u"/characters"_s), body);
        characterLog(u"📥 Create character response: "_s + QString::number(r.statusCode));
        characterLog(u"📥 Response body: "_s + r.body);
        if (r.statusCode == 200 || r.statusCode == 201) {
            QJsonObject created = decodeObject(r);
            // Comes after the decoding, so a creation whose answer cannot be read is not counted.
            Analytics::characterCreated();
            co_return created;
        }
        // A 409 is taken as a full slot count before the body is looked at for a content refusal.
        if (r.statusCode == 409) {
            throw SlotLimitReachedException(serverErrorMessage(r, u"You have no free character slot."_s));
        }
        if (const auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        characterLog(u"❌ Create character failed: "_s + QString::number(r.statusCode) + u" - "_s + r.body);
        // Unlike the other calls, this failure carries the response body as well as the status,
        // with a fixed text in place of an empty body.
        throw Exception::http(r.statusCode, u"Failed to create character: "_s +
                                                QString::number(r.statusCode) + u" - "_s +
                                                (r.body.isEmpty() ? u"No error details"_s : r.body));
    } catch (...) {
        characterLog(u"❌ Create character exception: "_s + failureText(std::current_exception()));
        // Both listed types keep their own type and text, so a screen can react to a full slot
        // count or refused content.
        rethrowGuarded<SlotLimitReachedException, ContentRefusalException>(u"Failed to create character: "_s);
    }
}

// Sends only the fields that were given, so an untouched field is not part of the request.
QCoro::Task<QJsonObject> CharacterService::updateCharacter(QString id, CharacterFields fields) {
    try {
        QJsonObject body;
        putPositions(body, fields.prosePositions);
        putGiven(body, "name"_L1, fields.name);
        putGiven(body, "description"_L1, fields.description);
        putGiven(body, "personality"_L1, fields.personality);
        putGiven(body, "background"_L1, fields.background);
        // An empty list of sections is sent, whereas createCharacter leaves it out: here it is a
        // given value, there it equals no sections.
        if (fields.profileSections) {
            body.insert("profile_sections"_L1, ProfileSection::listToJson(*fields.profileSections));
        }
        putGiven(body, "tag"_L1, fields.tag);
        const HttpResponse r = co_await http_.put(characterUrl(id), body);
        if (r.statusCode == 200) {
            co_return decodeObject(r);
        }
        // Tested before the general failure, which would keep only the status and lose the reason
        // for the refusal.
        if (const auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        failWith(u"Failed to update character: "_s, r.statusCode);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to update character: "_s);
    }
}

QCoro::Task<void> CharacterService::deleteCharacter(QString id) {
    try {
        const HttpResponse r = co_await http_.del(characterUrl(id));
        // Either 200 or 204 counts as deleted, and the body is not read. A 404 is a failure here
        // like any other status.
        if (r.statusCode != 200 && r.statusCode != 204) {
            failWith(u"Failed to delete character: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete character: "_s);
    }
}

// Has no catch block, so transport and decoding failures reach the caller without a prefix. The
// request id goes into the body next to the new name.
QCoro::Task<QJsonObject> CharacterService::duplicateCharacter(QString id, QString name, QString requestId) {
    const QJsonObject body{{"name"_L1, name}, {"request_id"_L1, requestId}};
    const HttpResponse r = co_await http_.post(characterUrl(id, u"/duplicate"_s), body);
    if (r.statusCode == 200 || r.statusCode == 201) {
        co_return decodeObject(r);
    }
    // Two statuses mean a full slot count here, where createCharacter knows only 409.
    if (r.statusCode == 402 || r.statusCode == 409) {
        throw SlotLimitReachedException(serverErrorMessage(r, u"You have no free character slot."_s));
    }
    characterLog(u"❌ Duplicate character failed: "_s + QString::number(r.statusCode) + u" - "_s + r.body);
    failWith(u"Failed to duplicate character: "_s, r.statusCode);
}

QCoro::Task<QJsonObject> CharacterService::getAvatarUploadUrl(QString id, QString fileType) {
    try {
        characterLog(u"📤 Getting avatar upload URL for character: "_s + id);
        const QJsonObject body{{"file_type"_L1, fileType}};
        const HttpResponse r = co_await http_.post(characterUrl(id, u"/avatar/upload-url"_s), body);
        characterLog(u"📥 Upload URL response: "_s + QString::number(r.statusCode));
        // A 409 on this route is about the picture slots of this one character and not about the
        // number of characters.
        if (r.statusCode == 409) {
            throw SlotLimitReachedException(
                serverErrorMessage(r, u"This character has no free image slot."_s));
        }
        if (r.statusCode != 200) {
            failWith(u"Failed to get upload URL: "_s, r.statusCode);
        }
        const QJsonObject json = decodeObject(r);
        // Builds a fresh object with just three keys. Both addresses are checked here, while an
        // absent image id is passed on as null under its key and is left for the reader of the
        // object to judge.
        QJsonObject answer{{"upload_url"_L1, wire::requireText(json, "upload_url"_L1)},
                           {"cdn_url"_L1, wire::requireText(json, "cdn_url"_L1)}};
        answer.insert("image_id"_L1, wire::orNull(wire::optText(json, "image_id"_L1)));
        co_return answer;
    } catch (...) {
        rethrowGuarded<SlotLimitReachedException>(u"Failed to get avatar upload URL: "_s);
    }
}

QCoro::Task<void> CharacterService::setCharacterAvatar(QString id, QString imageId) {
    try {
        characterLog(u"📤 Setting character avatar: "_s + id + u" -> "_s + imageId);
        const QJsonObject body{{"image_id"_L1, imageId}};
        const HttpResponse r = co_await http_.put(characterUrl(id, u"/avatar"_s), body);
        characterLog(u"📥 Set avatar response: "_s + QString::number(r.statusCode));
        // Both typed cases come before the general status check, which would otherwise turn them
        // into a plain HTTP failure.
        if (r.statusCode == 402) {
            throw AnimatedPictureCreditsException();
        }
        if (PictureNotAllowedException::isIn(r)) {
            throw PictureNotAllowedException();
        }
        if (r.statusCode != 200) {
            failWith(u"Failed to set avatar: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<AnimatedPictureCreditsException, PictureNotAllowedException>(
            u"Failed to set character avatar: "_s);
    }
    // Stands outside the try block and is reached only on success, so a failure in the callback is
    // not reported as a failed avatar change. The callback is optional.
    if (refreshBalance_) {
        refreshBalance_();
    }
}

QCoro::Task<void> CharacterService::clearCharacterAvatar(QString id) {
    try {
        characterLog(u"📤 Clearing character avatar: "_s + id);
        const HttpResponse r = co_await http_.del(characterUrl(id, u"/avatar"_s));
        characterLog(u"📥 Clear avatar response: "_s + QString::number(r.statusCode));
        // As with deleting, 204 is as good as 200. No balance refresh follows.
        if (r.statusCode != 200 && r.statusCode != 204) {
            failWith(u"Failed to clear avatar: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to clear character avatar: "_s);
    }
}

QCoro::Task<QList<QJsonValue>> CharacterService::listAvatarHistory(QString id) {
    try {
        characterLog(u"📤 Fetching avatar history for character: "_s + id);
        const HttpResponse r = co_await http_.get(characterUrl(id, u"/avatars"_s));
        characterLog(u"📥 List avatar history response: "_s + QString::number(r.statusCode));
        if (r.statusCode != 200) {
            failWith(u"Failed to load avatar history: "_s, r.statusCode);
        }
        const QJsonValue images = decodeObject(r).value("images"_L1);
        if (!wire::isAbsent(images) && !images.isArray()) {
            wire::typeError("images"_L1, "a list");
        }
        QList<QJsonValue> list;
        // Entries are passed on as they are, even those that are not objects; only the list itself
        // must have the right type.
        for (const QJsonValue& item : images.toArray()) {
            list.append(item);
        }
        co_return list;
    } catch (...) {
        characterLog(u"❌ List avatar history exception: "_s + failureText(std::current_exception()));
        rethrowGuarded<>(u"Failed to load avatar history: "_s);
    }
}

QCoro::Task<void> CharacterService::deleteAvatarImage(QString id, QString imageId) {
    try {
        characterLog(u"📤 Deleting avatar image "_s + imageId + u" for character: "_s + id);
        const HttpResponse r =
            co_await http_.del(characterUrl(id, u"/avatars/"_s + HttpService::pathSegment(imageId)));
        characterLog(u"📥 Delete avatar image response: "_s + QString::number(r.statusCode));
        if (r.statusCode != 200 && r.statusCode != 204) {
            failWith(u"Failed to delete avatar image: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete avatar image: "_s);
    }
}

// ---- Worn cosmetics and banner ----

QCoro::Task<QJsonObject> CharacterService::style(QString method, QString address, QJsonObject body) {
    // Declared outside the try block so that the status checks can follow it. Inside, the notOwned
    // exception would be caught by the same catch and come out as generic.
    HttpResponse r;
    try {
        // Any method other than PUT or POST ends up as a delete, and the body is then ignored.
        QCoro::Task<HttpResponse> call = method == "PUT"_L1    ? http_.put(address, body)
                                         : method == "POST"_L1 ? http_.post(address, body)
                                                               : http_.del(address);
        r = co_await std::move(call);
    } catch (...) {
        throw appearanceFailure(std::current_exception());
    }
    if (r.statusCode == 403) {
        throw AppearanceException(AppearanceFailure::notOwned);
    }
    // Only 200 will do, even for a delete, because the answer has to contain the updated
    // character.
    if (r.statusCode != 200) {
        throw AppearanceException(AppearanceFailure::generic, u"HTTP "_s + QString::number(r.statusCode));
    }
    // Has its own try block so that an unreadable answer also reaches the caller as an
    // AppearanceException.
    try {
        co_return decodeObject(r);
    } catch (...) {
        throw appearanceFailure(std::current_exception());
    }
}

// Sends only the parts of the look that were given; an empty text counts as given.
QCoro::Task<QJsonObject> CharacterService::updateCharacterStyle(QString id, CharacterStyleChange change) {
    QJsonObject body;
    putGiven(body, "border"_L1, change.border);
    putGiven(body, "avatar_effect"_L1, change.avatarEffect);
    putGiven(body, "profile_effect"_L1, change.profileEffect);
    if (change.bannerFraming) {
        body.insert("banner_framing"_L1, change.bannerFraming->toJson());
    }
    // Tests whether a value was given, not whether it is true: a given false is sent as false, and
    // none leaves the key out.
    if (change.bannerHidden) {
        body.insert("banner_hidden"_L1, *change.bannerHidden);
    }
    putGiven(body, "card_frame"_L1, change.cardFrame);
    putGiven(body, "bubble"_L1, change.bubble);
    putGiven(body, "nameplate"_L1, change.nameplate);
    QJsonObject updated = co_await style(u"PUT"_s, characterUrl(id), body);
    co_return updated;
}

QCoro::Task<QJsonObject> CharacterService::uploadCharacterBanner(QString id, PickedFile file,
                                                                 std::optional<BannerFraming> framing) {
    // The type the picker (or the screen that looked at the bytes) named; a file without one goes as JPEG.
    const QString contentType =
        file.mimeType().value_or(QString()).isEmpty() ? u"image/jpeg"_s : *file.mimeType();
    const QJsonObject askBody{{"file_type"_L1, contentType}};
    // First of three steps: ask for an upload address, send the bytes there, then attach the
    // picture by its id. The content type named here is used again for the upload.
    const QJsonObject target = co_await style(u"POST"_s, characterUrl(id, u"/banner/upload-url"_s), askBody);
    const QString uploadUrl = wire::requireText(target, "upload_url"_L1);
    const QString imageId = wire::requireText(target, "image_id"_L1);
    // Not wrapped here, so a failed upload leaves with whatever type uploadToUrl throws. Nothing
    // has been attached to the character at that point.
    co_await FileUtils::uploadToUrl(uploadUrl, file, contentType);

    QJsonObject attach{{"image_id"_L1, imageId}};
    if (framing) {
        attach.insert("framing"_L1, framing->toJson());
    }
    const QString address = characterUrl(id, u"/banner"_s);
    // The window starts after the upload, so a slow upload does not use up the time allowed for
    // processing. A monotonic clock keeps changes of the system time out of the measurement.
    const qint64 started = clock_.monotonicMs();
    for (int attempt = 0;; ++attempt) {
        // Only an answered 400 leads to another try; an exception from the request itself ends the
        // upload at once.
        const HttpResponse r = co_await http_.put(address, attach);
        if (r.statusCode == 200) {
            QJsonObject updated = decodeObject(r);
            if (refreshBalance_) {
                refreshBalance_();
            }
            co_return updated;
        }
        if (r.statusCode == 402) {
            throw AnimatedPictureCreditsException();
        }
        // Has to come before the status test below, which would either retry the refusal or turn
        // it into a generic failure.
        if (PictureNotAllowedException::isIn(r)) {
            throw PictureNotAllowedException();
        }
        // The service answers 400 while the uploaded picture is still being processed.
        if (r.statusCode != 400 || clock_.monotonicMs() - started > kBannerWindowMs) {
            // Reached by any other status at once, and by 400 only when the window has passed.
            throw AppearanceException(AppearanceFailure::generic, u"HTTP "_s + QString::number(r.statusCode));
        }
        // The window is checked before the wait, so the last try can start up to one delay, at
        // most 4000 ms, after the window has ended.
        co_await async::sleep(clock_, bannerRetryDelayMs(attempt));
    }
}

QCoro::Task<QJsonObject> CharacterService::clearCharacterBanner(QString id) {
    // The empty body is only there to fill the parameter, as style does not send one with a
    // delete.
    QJsonObject updated = co_await style(u"DELETE"_s, characterUrl(id, u"/banner"_s), QJsonObject());
    co_return updated;
}

// ---- Slots ----

QCoro::Task<SlotInfo> CharacterService::slotInfo(QString address, QString label) {
    HttpResponse r;
    try {
        r = co_await http_.get(address);
    } catch (...) {
        // Only a request that got no answer is mapped here. A refusing status goes through
        // slotExceptionFor below, outside the try block, so it is not mapped twice.
        throw slotTransportException(std::current_exception(), label);
    }
    if (r.statusCode != 200) {
        throw slotExceptionFor(r, label);
    }
    co_return SlotInfo::fromJson(decodeObject(r));
}

// Shared by both kinds of slots: the address selects what is bought, the label names the action in
// errors, and the item says under what the spending is recorded.
QCoro::Task<SlotPurchaseResult> CharacterService::buySlots(QString address, QString label, CreditItem item,
                                                           int expectedCost, int packs) {
    HttpResponse r;
    try {
        const QJsonObject body = slotPurchaseBody(expectedCost, packs);
        r = co_await http_.post(address, body);
    } catch (...) {
        characterLog(u"❌ "_s + label + u" failed: "_s + failureText(std::current_exception()));
        throw slotTransportException(std::current_exception(), label);
    }
    if (r.statusCode != 200 && r.statusCode != 201) {
        throw slotExceptionFor(r, label);
    }
    const SlotPurchaseResult result = SlotPurchaseResult::fromJson(decodeObject(r));
    // Records the amount the service says it spent and not the expected cost, and only once the
    // answer has been read.
    Analytics::creditsSpent(item, result.creditsSpent);
    co_return result;
}

QCoro::Task<SlotInfo> CharacterService::getImageSlots(QString id) {
    SlotInfo info = co_await slotInfo(characterUrl(id, u"/image-slots"_s), u"load image slots"_s);
    co_return info;
}

// Posts to the same address that getImageSlots reads.
QCoro::Task<SlotPurchaseResult> CharacterService::purchaseImageSlot(QString id, int expectedCost, int packs) {
    SlotPurchaseResult result = co_await buySlots(characterUrl(id, u"/image-slots"_s), u"add an image slot"_s,
                                                  CreditItem::imageSlot, expectedCost, packs);
    co_return result;
}

// The path holds no character id: these are the slots for characters themselves, not for the
// pictures of one character.
QCoro::Task<SlotInfo> CharacterService::getCharacterSlots() {
    SlotInfo info = co_await slotInfo(url(u"/characters/slots"_s), u"load character slots"_s);
    co_return info;
}

QCoro::Task<SlotPurchaseResult> CharacterService::purchaseCharacterSlots(int expectedCost, int packs) {
    SlotPurchaseResult result = co_await buySlots(url(u"/characters/slots"_s), u"add character slots"_s,
                                                  CreditItem::characterSlot, expectedCost, packs);
    co_return result;
}

// ---- Portraits ----

QCoro::Task<PortraitPrice> CharacterService::getPortraitPrice(QString id) {
    const HttpResponse r = co_await http_.get(characterUrl(id, u"/portrait"_s));
    if (r.statusCode != 200) {
        // A refused price request gives the default price instead of an error. A request that
        // fails outright or an answer that cannot be read still throws.
        co_return PortraitPrice{};
    }
    co_return PortraitPrice::fromJson(decodeObject(r));
}

// Asks for a portrait under a time limit and maps each refusal to its own exception type. The
// expected cost is not sent; it only goes into the exception for insufficient credits.
QCoro::Task<CharacterPortrait> CharacterService::createPortrait(QString id,
                                                                std::optional<QString> description,
                                                                std::optional<QString> note,
                                                                std::optional<QString> personality,
                                                                int expectedCost, PortraitTier tier) {
    QJsonObject body;
    // A note of nothing but spaces counts as none. Any other note is sent untrimmed.
    if (note && !note->trimmed().isEmpty()) {
        body.insert("note"_L1, *note);
    }
    // These two keys are always present, as null when there is no text, unlike the note and the
    // quality, which are left out.
    body.insert("description"_L1, wire::orNull(description));
    body.insert("personality"_L1, wire::orNull(personality));
    if (tier != PortraitTier::standard) {
        body.insert("quality"_L1, qualityOf(tier));
    }
    // Shared because the timer's callback and the request both use it; the callback keeps its own
    // reference.
    auto abort = std::make_shared<HttpAbort>();
    const std::unique_ptr<async::Timer> limit = clock_.createTimer([abort] { abort->abort(); });
    // Started before the request, so the limit covers all of it. Leaving through an exception
    // destroys the timer along with the frame.
    limit->startSingleShot(kPortraitLimitMs);
    HttpResponse r;
    try {
        const QString address = characterUrl(id, u"/portrait"_s);
        r = co_await http_.post(address, body, abort);
    } catch (...) {
        // The flag is true when the limit ran out or the network failed, and false for any other
        // failure. The abort is asked about separately because it need not look like a network
        // error.
        throw PortraitFailed(abort->isAborted() || ErrorMessages::isNetworkError(std::current_exception()));
    }
    // The answer is in, so the limit must no longer abort anything.
    limit->cancel();
    switch (r.statusCode) {
        case 200:
        case 201:
            co_return CharacterPortrait::fromJson(decodeObject(r));
        // One status covers several refusals, which are told apart by the opening words of the
        // service's message. These texts must match the service's wording exactly; a changed or
        // absent message falls through to PortraitFailed.
        case 400: {
            const QString message = serverErrorMessage(r, QString());
            if (message.startsWith("Describe the character first"_L1)) {
                throw PortraitNothingToDraw();
            }
            if (message.startsWith("Couldn't paint a portrait from that"_L1)) {
                throw PortraitRefused();
            }
            if (message.startsWith("Portraits can't show real people"_L1)) {
                throw PortraitRealPerson();
            }
            throw PortraitFailed(false);
        }
        case 402:
            throw PortraitInsufficientCredits(expectedCost);
        case 409:
            throw PortraitNoFreeSlot();
        case 429:
            throw PortraitRateLimited();
        default:
            // Only statuses without a case of their own are logged, since the exception thrown
            // next does not carry the code.
            characterWarning(u"⚠️ Portrait → "_s + QString::number(r.statusCode));
            throw PortraitFailed(false);
    }
}

}  // namespace zt
