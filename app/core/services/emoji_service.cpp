/*
 * Answers emoji lookups from memory and sends requests for what is missing or has to change on the
 * server. The constructor restores the recent and failed ids, and initializeCaches adds the user's
 * own list, which lookups consult before the fetched emojis. Each single fetch moves an id from
 * the loading set into either the fetched table or one of two failure sets, then announces it.
 * Methods that change the own list, the recent ids or the lasting failures write the matching
 * preference straight away, so memory and store stay in step.
 */
#include "core/services/emoji_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QStringList storedIds(const prefs::Preferences& preferences, const char* name) {
    // The client writes JSON lists of texts there (earlier versions a typed list); anything else
    // counts as none.
    if (const std::optional<QStringList> list = preferences.getStringList(key(name)))
        return *list;
    const std::optional<QString> text = preferences.getString(key(name));
    if (!text)
        return {};
    // Text that is not JSON, or JSON that is not an array, gives an empty array here, so the loop
    // adds nothing and no error is raised.
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    QStringList ids;
    for (const QJsonValue& v : document.array())
        if (v.isString())
            ids.append(v.toString());
    return ids;
}

QString idsText(const QStringList& ids) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// Stricter than calling object() directly, which would turn a broken body into an empty object.
// Throwing lets the callers treat such an answer as a failure.
QJsonObject objectOf(const HttpResponse& response) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(u"Expected a JSON object"_s);
    return document.object();
}

// A 403, 404 or 410 says the emoji is gone or not for us: asking again will not help.
bool failsForGood(int status) {
    return status == 403 || status == 404 || status == 410;
}

QString slotLimitText(const HttpResponse& response) {
    // A body that is no JSON object becomes an empty one, so a missing, non-text or blank error
    // all end in the fallback sentence.
    const QJsonObject body = QJsonDocument::fromJson(response.body.toUtf8()).object();
    const QJsonValue error = body.value("error"_L1);
    const QString text = error.isString() ? error.toString().trimmed() : QString();
    return text.isEmpty() ? u"You have no free emoji slot."_s : text;
}

}  // namespace

EmojiService::EmojiService(HttpService& http, prefs::Preferences& preferences, QString baseUrl)
    : http_(http), preferences_(preferences), baseUrl_(std::move(baseUrl)) {
    recent_ = storedIds(preferences_, kRecentKey);
    // Lower-cased on loading because the lookups in this set use lower-case ids.
    for (const QString& id : storedIds(preferences_, kFailedKey))
        failed_.insert(id.toLower());
}

QString EmojiService::emojiPath(const QString& emojiId) const {
    // Ids come from other users' messages: one path segment, whatever they hold.
    return baseUrl_ + u"/emojis/"_s + HttpService::pathSegment(emojiId);
}

QCoro::Task<void> EmojiService::initializeCaches() {
    const std::optional<QString> stored = preferences_.getString(key(kUserEmojisKey));
    if (stored) {
        try {
            userEmojis_ = customEmojisFromJson(stored->toUtf8());
        } catch (const std::exception&) {
            // An unreadable copy is ignored; the next load replaces it.
        }
    }
    // Nothing above suspends; this statement is what makes the function a coroutine and lets it
    // return a Task.
    co_return;
}

std::optional<CustomEmoji> EmojiService::getEmojiById(const QString& emojiId) const {
    if (userEmojis_) {
        for (const CustomEmoji& emoji : *userEmojis_)
            if (emoji.id.compare(emojiId, Qt::CaseInsensitive) == 0)
                return emoji;
    }
    // The table is keyed by lower-case id, so one hash lookup is enough, while the own list keeps
    // ids as received and has to be compared one by one.
    const auto it = fetched_.constFind(emojiId.toLower());
    if (it != fetched_.constEnd())
        return *it;
    return std::nullopt;
}

bool EmojiService::isLoading(const QString& emojiId) const {
    return loading_.contains(emojiId.toLower());
}

bool EmojiService::hasFailed(const QString& emojiId) const {
    const QString id = emojiId.toLower();
    return failed_.contains(id) || failedThisRun_.contains(id);
}

QCoro::Task<bool> EmojiService::fetchEmojiById(QString emojiId, bool isRetry) {
    const QString id = emojiId.toLower();
    // An id that is already in flight, marked failed or known ends here without a request and
    // without a signal. A retry skips only the failure check.
    if (id.isEmpty() || loading_.contains(id) || (!isRetry && hasFailed(id)) || getEmojiById(id))
        co_return false;
    // Marked before the first suspension, so a second call for the same id made while this one
    // waits returns false instead of sending another request.
    loading_.insert(id);
    std::optional<CustomEmoji> found;
    bool forGood = false;
    try {
        if (baseUrl_.isEmpty())
            throw Exception(u"No sticker interface"_s);
        QCoro::Task<HttpResponse> asking = http_.get(emojiPath(id));
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode == 200) {
            // Set before parsing on purpose: a 200 with the body [] makes objectOf throw, and the
            // handler then leaves this true, so the id goes to the lasting failures. An exception
            // from the request itself, or an empty base URL, arrives with it still false and
            // counts for this run only.
            forGood = true;  // an unreadable answer stays unreadable
            found = CustomEmoji::fromJson(objectOf(response));
        } else {
            forGood = failsForGood(response.statusCode);
        }
    } catch (const std::exception&) {
        found.reset();
    }
    loading_.remove(id);
    if (found) {
        fetched_.insert(id, *found);
    } else if (forGood) {
        failed_.insert(id);
        saveFailed();
    } else {
        failedThisRun_.insert(id);
    }
    // Emitted after the sets are updated, so a receiver that calls isLoading, hasFailed or
    // getEmojiById sees the outcome.
    Q_EMIT emojiLoadUpdates(id);
    co_return found.has_value();
}

QCoro::Task<void> EmojiService::retryFailedId(QString emojiId) {
    const QString id = emojiId.toLower();
    if (!hasFailed(id))
        co_return;
    // The marks are removed here because fetchEmojiById never removes one, and an id left in
    // either set would still be reported as failed after a successful retry.
    if (failed_.remove(id))
        saveFailed();
    failedThisRun_.remove(id);
    QCoro::Task<bool> fetching = fetchEmojiById(id, true);
    co_await std::move(fetching);
}

void EmojiService::clearFailedStatus(const QString& emojiId) {
    const QString id = emojiId.toLower();
    failedThisRun_.remove(id);
    if (failed_.remove(id))
        saveFailed();
}

void EmojiService::addToRecent(const QString& emojiId) {
    recent_.removeAll(emojiId);
    recent_.prepend(emojiId);
    // A loop and not a single removal, because the constructor takes the stored list uncut: 35
    // stored ids plus a new one make 36, and six are dropped from the old end.
    while (recent_.size() > kMaxRecent)
        recent_.removeLast();
    saveRecent();
}

void EmojiService::addEmojiToCache(const CustomEmoji& emoji) {
    // An emoji that replaces one with the same id moves to the end of the list.
    QList<CustomEmoji> list = userEmojis_.value_or(QList<CustomEmoji>());
    list.removeIf([&](const CustomEmoji& e) { return e.id == emoji.id; });
    list.append(emoji);
    userEmojis_ = std::move(list);
    saveUserEmojis();
}

void EmojiService::removeEmojiFromCache(const QString& emojiId) {
    // With no list loaded nothing is written, since saveUserEmojis would store an empty list over
    // the saved one.
    if (userEmojis_) {
        userEmojis_->removeIf([&](const CustomEmoji& e) { return e.id == emojiId; });
        saveUserEmojis();
    }
    if (recent_.removeAll(emojiId) > 0)
        saveRecent();
}

void EmojiService::updateUserEmojisCache(QList<CustomEmoji> emojis) {
    userEmojis_ = std::move(emojis);
    saveUserEmojis();
}

QCoro::Task<void> EmojiService::refreshCache() {
    QCoro::Task<HttpResponse> asking = http_.get(baseUrl_ + u"/emojis/me"_s);
    const HttpResponse response = co_await std::move(asking);
    // Both this check and the parsing come before the list is touched, so a failed refresh keeps
    // the previous emojis.
    if (response.statusCode != 200)
        throw Exception::http(response.statusCode,
                              u"Failed to fetch emojis: "_s + QString::number(response.statusCode));
    updateUserEmojisCache(customEmojisFromJson(response.body.toUtf8()));
}

void EmojiService::clearUserData() {
    // Reset to absent, not to an empty list, which would mean a loaded list without emojis.
    userEmojis_.reset();
    recent_.clear();
    preferences_.remove(key(kUserEmojisKey));
    preferences_.remove(key(kRecentKey));
}

QCoro::Task<CustomEmoji> EmojiService::updateEmoji(QString emojiId, QString name) {
    std::optional<CustomEmoji> updated;
    QString failure;
    try {
        const QJsonObject body{{"name"_L1, name}, {"slug"_L1, CustomEmoji::generateSlug(name)}};
        QCoro::Task<HttpResponse> asking = http_.patch(emojiPath(emojiId), body);
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode == 200)
            updated = CustomEmoji::fromJson(objectOf(response));
        else
            failure = QString::number(response.statusCode);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Thrown outside the try so that a bad status and a caught exception share one form, for
    // example "Failed to update emoji: 404".
    if (!updated)
        throw Exception(u"Failed to update emoji: "_s + failure);
    // Looked up only after the answer, because the list may have been replaced or cleared while
    // the request was waiting.
    if (userEmojis_) {
        const auto at = std::find_if(userEmojis_->begin(), userEmojis_->end(),
                                     [&](const CustomEmoji& e) { return e.id == emojiId; });
        if (at != userEmojis_->end()) {
            *at = *updated;
            saveUserEmojis();
        }
    }
    co_return *updated;
}

QCoro::Task<CustomEmoji> EmojiService::copyEmoji(QString emojiId, std::optional<QString> name) {
    std::optional<CustomEmoji> copy;
    QString failure;
    // Declared outside the try so that the 409 check below can still read the status and body.
    std::optional<HttpResponse> response;
    try {
        const QJsonObject body = name ? QJsonObject{{"name"_L1, *name}} : QJsonObject{};
        QCoro::Task<HttpResponse> asking = http_.post(emojiPath(emojiId) + u"/copy"_s, body);
        response = co_await std::move(asking);
        if (response->statusCode == 200 || response->statusCode == 201)
            copy = CustomEmoji::fromJson(objectOf(*response));
        else if (response->statusCode != 409)
            failure = QString::number(response->statusCode);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Kept out of the try above, whose handler could otherwise turn it into the general copy
    // failure.
    if (response && response->statusCode == 409)
        throw SlotLimitReachedException(slotLimitText(*response));
    if (!copy)
        throw Exception(u"Failed to copy emoji: "_s + failure);
    QList<CustomEmoji> list = userEmojis_.value_or(QList<CustomEmoji>());
    list.append(*copy);
    userEmojis_ = std::move(list);
    saveUserEmojis();
    co_return *copy;
}

QCoro::Task<SlotInfo> EmojiService::getEmojiSlots() {
    const QString action = u"load emoji slots"_s;
    std::optional<HttpResponse> answer;
    try {
        QCoro::Task<HttpResponse> asking = http_.get(baseUrl_ + u"/emojis/slots"_s);
        answer = co_await std::move(asking);
    } catch (...) {
        // Only exceptions from the request are converted here; an answer with a bad status goes
        // through slotExceptionFor below.
        throw slotTransportException(std::current_exception(), action);
    }
    if (answer->statusCode != 200)
        throw slotExceptionFor(*answer, action);
    co_return SlotInfo::fromJson(QJsonDocument::fromJson(answer->body.toUtf8()).object());
}

QCoro::Task<SlotPurchaseResult> EmojiService::purchaseEmojiSlots(int expectedCost, int packs) {
    const QString action = u"add emoji slots"_s;
    std::optional<HttpResponse> answer;
    try {
        QCoro::Task<HttpResponse> asking =
            http_.post(baseUrl_ + u"/emojis/slots"_s, slotPurchaseBody(expectedCost, packs));
        answer = co_await std::move(asking);
    } catch (...) {
        throw slotTransportException(std::current_exception(), action);
    }
    if (answer->statusCode != 200 && answer->statusCode != 201)
        throw slotExceptionFor(*answer, action);
    const SlotPurchaseResult result =
        SlotPurchaseResult::fromJson(QJsonDocument::fromJson(answer->body.toUtf8()).object());
    // Reported only after a successful answer, and with the amount the service says was spent, not
    // the expected cost.
    Analytics::creditsSpent(CreditItem::emojiSlot, result.creditsSpent);
    co_return result;
}

void EmojiService::saveUserEmojis() {
    preferences_.setString(key(kUserEmojisKey),
                           QString::fromUtf8(customEmojisToJson(userEmojis_.value_or(QList<CustomEmoji>()))));
}

void EmojiService::saveRecent() {
    preferences_.setString(key(kRecentKey), idsText(recent_));
}

void EmojiService::saveFailed() {
    QStringList ids(failed_.cbegin(), failed_.cend());
    // A QSet has no fixed order, so sorting makes the same ids give the same stored text.
    ids.sort();
    preferences_.setString(key(kFailedKey), idsText(ids));
}

}  // namespace zt
