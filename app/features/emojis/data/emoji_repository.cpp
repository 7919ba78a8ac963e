/*
 * Talks to the emoji endpoints over HTTP and turns their JSON answers into domain values. The API
 * calls go through send, which fetches the token, builds the request and returns whatever status
 * the server gave; each operation then decides which statuses count as success and throws
 * otherwise. uploadFile alone bypasses send, since its address is absolute and takes no token. A
 * loaded list is kept both in last_ and in the emoji service, and a delete updates both.
 */
#include "features/emojis/data/emoji_repository.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include "core/errors/app_exception.h"
#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/network_transfer.h"
#include "core/services/slot_limit_reached_exception.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Throws on malformed JSON and also on valid JSON of another kind, such as an array, so the
// fromJson calls receive a real object.
QJsonObject objectOf(const QString& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(u"Expected a JSON object"_s);
    return document.object();
}

// Does not throw, unlike objectOf, because it runs while another error is being reported: a body
// that is not JSON parses to an empty object and yields the default text. An "error" of " Full "
// gives "Full", and a blank or non-string one gives the default too.
QString slotLimitText(const QString& body) {
    const QJsonValue error = QJsonDocument::fromJson(body.toUtf8()).object().value("error"_L1);
    const QString text = error.isString() ? error.toString().trimmed() : QString();
    return text.isEmpty() ? u"You have no free emoji slot."_s : text;
}

// Rejects an address before anything is sent. With an empty base URL, "/emojis/me" has neither
// scheme nor host and throws here.
QUrl checkedUrl(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http"_L1 && url.scheme() != "https"_L1) || url.host().isEmpty())
        throw Exception(u"Not a web address: "_s + address);
    return url;
}

TransferRequest requestFor(QByteArray method, const QString& address) {
    TransferRequest request;
    request.method = std::move(method);
    request.url = checkedUrl(address);
    request.transferTimeoutMs = EmojiRepositoryImpl::kTransferTimeoutMs;
    return request;
}

}  // namespace

EmojiRepositoryImpl::EmojiRepositoryImpl(QString baseUrl, TokenSupplier token, QNetworkAccessManager& client,
                                         EmojiService& emojis)
    : baseUrl_(std::move(baseUrl)), token_(std::move(token)), client_(client), emojis_(emojis) {}

// Returns an Answer for any HTTP status, 404 and 500 included, and throws only when no status
// arrived, the token failed or the address was refused. The path is appended to baseUrl_ as it
// stands, so paths begin with a slash.
QCoro::Task<EmojiRepositoryImpl::Answer> EmojiRepositoryImpl::send(QByteArray method, QString path,
                                                                   std::optional<QJsonObject> body) {
    QCoro::Task<QString> tokening = token_();
    // The token comes first: if fetching it throws, no request goes out.
    const QString token = co_await std::move(tokening);
    TransferRequest request = requestFor(std::move(method), baseUrl_ + path);
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    QCoro::Task<TransferAnswer> sending = transfer(client_, std::move(request));
    const TransferAnswer answer = co_await std::move(sending);
    if (!answer.status)
        throw NetworkException(answer.errorString, answer.timedOut);
    co_return Answer{*answer.status, QString::fromUtf8(answer.body)};
}

QCoro::Task<QList<CustomEmoji>> EmojiRepositoryImpl::getUserEmojis() {
    QCoro::Task<Answer> asking = send("GET", u"/emojis/me"_s);
    const Answer answer = co_await std::move(asking);
    if (answer.status != 200)
        throw Exception(u"Failed to get user emojis: "_s + answer.body);
    QList<CustomEmoji> emojis = customEmojisFromJson(answer.body.toUtf8());
    // Reached only after a 200, so a refused load leaves the earlier list in place in both stores.
    last_ = emojis;
    emojis_.updateUserEmojisCache(emojis);
    co_return emojis;
}

std::optional<QList<CustomEmoji>> EmojiRepositoryImpl::getCachedUserEmojis() const {
    // A stored list that is empty still counts as a list; last_ is used only when the service
    // holds none.
    if (emojis_.userEmojis())
        return emojis_.userEmojis();
    return last_;
}

QCoro::Task<UserEmojiPrefs> EmojiRepositoryImpl::getEmojiPreferences() {
    QCoro::Task<Answer> asking = send("GET", u"/emoji-preferences"_s);
    const Answer answer = co_await std::move(asking);
    if (answer.status != 200)
        throw Exception(u"Failed to get emoji preferences: "_s + answer.body);
    co_return UserEmojiPrefs::fromJson(objectOf(answer.body));
}

// Shared by the three preference edits, each of which sends a single key naming the change. The
// result is read from the server's answer, not computed here, and `failure` is the prefix put
// before the answer's body in the error.
QCoro::Task<UserEmojiPrefs> EmojiRepositoryImpl::changePreferences(QJsonObject body, QString failure) {
    QCoro::Task<Answer> asking = send("PATCH", u"/emoji-preferences"_s, body);
    const Answer answer = co_await std::move(asking);
    if (answer.status != 200)
        throw Exception(failure + answer.body);
    co_return UserEmojiPrefs::fromJson(objectOf(answer.body));
}

QCoro::Task<UserEmojiPrefs> EmojiRepositoryImpl::markRecentlyUsed(QString emojiId) {
    return changePreferences(QJsonObject{{"add_recent"_L1, emojiId}}, u"Failed to mark recently used: "_s);
}

QCoro::Task<UserEmojiPrefs> EmojiRepositoryImpl::addFavorite(QString emojiId) {
    return changePreferences(QJsonObject{{"add_favorite"_L1, emojiId}}, u"Failed to add favorite: "_s);
}

QCoro::Task<UserEmojiPrefs> EmojiRepositoryImpl::removeFavorite(QString emojiId) {
    return changePreferences(QJsonObject{{"remove_favorite"_L1, emojiId}}, u"Failed to remove favorite: "_s);
}

QCoro::Task<EmojiUploadInfo> EmojiRepositoryImpl::getUploadUrl(qint64 size, QString contentType) {
    QCoro::Task<Answer> asking = send("POST", u"/emojis/upload-url"_s,
                                      QJsonObject{{"file_type"_L1, contentType}, {"file_size"_L1, size}});
    const Answer answer = co_await std::move(asking);
    // Tested before the general check, which would otherwise turn a full account into a plain
    // Exception.
    if (answer.status == 409)
        throw SlotLimitReachedException(slotLimitText(answer.body));
    if (answer.status != 200)
        throw Exception(u"Failed to get upload URL: "_s + answer.body);
    co_return EmojiUploadInfo::fromJson(objectOf(answer.body));
}

QCoro::Task<void> EmojiRepositoryImpl::uploadFile(QString uploadUrl, QByteArray bytes, QString contentType) {
    TransferRequest request = requestFor("PUT", uploadUrl);
    request.headers = {{"Content-Type", contentType.toUtf8()}};
    request.body = std::move(bytes);
    QCoro::Task<TransferAnswer> sending = transfer(client_, std::move(request));
    const TransferAnswer answer = co_await std::move(sending);
    // The status is optional and may be read only after this check; without one the transfer
    // itself failed.
    if (!answer.status)
        throw NetworkException(answer.errorString, answer.timedOut);
    if (*answer.status != 200)
        throw Exception(u"Failed to upload file: "_s + QString::number(*answer.status));
}

QCoro::Task<CustomEmoji> EmojiRepositoryImpl::createEmoji(QString emojiId, bool animated, QString name,
                                                          QString url) {
    const QJsonObject body{{"emoji_id"_L1, emojiId},
                           {"name"_L1, name},
                           {"url"_L1, url},
                           {"type"_L1, animated ? u"animated"_s : u"static"_s}};
    QCoro::Task<Answer> asking = send("POST", u"/emojis"_s, body);
    const Answer answer = co_await std::move(asking);
    if (answer.status == 409)
        throw SlotLimitReachedException(slotLimitText(answer.body));
    // Accepts 201 as well as 200, unlike the other operations. The new emoji is not added to last_
    // or to the service here, so the cached lists lack it until they are loaded again.
    if (answer.status != 200 && answer.status != 201)
        throw Exception(u"Failed to create emoji: "_s + answer.body);
    co_return CustomEmoji::fromJson(objectOf(answer.body));
}

// As with createEmoji, the cached lists are not touched: the new name is in the returned emoji
// only.
QCoro::Task<CustomEmoji> EmojiRepositoryImpl::updateEmoji(QString emojiId, QString name) {
    QCoro::Task<Answer> asking =
        send("PATCH", u"/emojis/"_s + HttpService::pathSegment(emojiId), QJsonObject{{"name"_L1, name}});
    const Answer answer = co_await std::move(asking);
    if (answer.status != 200)
        throw Exception(u"Failed to update emoji: "_s + answer.body);
    co_return CustomEmoji::fromJson(objectOf(answer.body));
}

QCoro::Task<void> EmojiRepositoryImpl::deleteEmoji(QString emojiId) {
    QCoro::Task<Answer> asking = send("DELETE", u"/emojis/"_s + HttpService::pathSegment(emojiId));
    const Answer answer = co_await std::move(asking);
    if (answer.status != 200)
        throw Exception(u"Failed to delete emoji: "_s + answer.body);
    // Both stores change only after the server confirmed, so a failed delete keeps the emoji
    // listed. last_ has to lose it too, because getCachedUserEmojis falls back to it.
    if (last_)
        last_->removeIf([&](const CustomEmoji& e) { return e.id == emojiId; });
    emojis_.removeEmojiFromCache(emojiId);
}

}  // namespace zt
