// The chat service's calls on what a chat has bought or arranged: channels, threads, seats, chat
// pictures (uploaded to pre-signed addresses) and the games history.

#include <QJsonArray>

#include "core/analytics/analytics.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_wire.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/utils/file_utils.h"
#include "features/character/data/services/picture_not_allowed_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::decodeObject;
using chatwire::rethrowGuarded;

namespace {

// Each id is turned into a segment of its own before joining, so an id cannot add levels to the
// route. Ids "c1" and "n2" give "/chats/c1/channels/n2". The result has no base address: callers
// append "/join", "/request" or "/members/..." and then pass it through url().
QString channelPath(const QString& chatId, const QString& channelId) {
    return u"/chats/"_s + HttpService::pathSegment(chatId) + u"/channels/"_s +
           HttpService::pathSegment(channelId);
}

QString threadPath(const QString& chatId, const QString& threadId) {
    return u"/chats/"_s + HttpService::pathSegment(chatId) + u"/threads/"_s +
           HttpService::pathSegment(threadId);
}

// Passes on the first listed status and throws for everything else, so with {200, 201} even a 204
// counts as a refusal. Callers run it before they read the body, because the exception is built
// from the whole answer.
void requireStatus(const HttpResponse& r, std::initializer_list<int> good) {
    for (int status : good) {
        if (r.statusCode == status) {
            return;
        }
    }
    throw ChannelException::of(r);
}

// Thread calls fail with a plain http Exception rather than a ChannelException, and 200 is the
// only status that passes. `fallback` is the wording handed on for an answer that brings no text
// of its own.
void requireThreadStatus(const HttpResponse& r, const QString& fallback) {
    if (r.statusCode != 200) {
        throw Exception::http(r.statusCode, chatwire::errorMessage(r, fallback));
    }
}

}  // namespace

QCoro::Task<ChannelListing> ChatService::getChannels(QString chatId) {
    const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/channels"_s));
    requireStatus(r, {200});
    co_return ChannelListing::fromJson(decodeObject(r));
}

QCoro::Task<QJsonObject> ChatService::createChannel(QString chatId, QString name, ChannelAccess access,
                                                    int expectedCost, bool mature, QString requestId) {
    QJsonObject body{{"name"_L1, name},
                     {"access"_L1, channelAccessName(access)},
                     {"request_id"_L1, requestId},
                     {"expected_cost"_L1, expectedCost}};
    // The key is left out for an ordinary channel instead of being sent as false. updateChannel
    // differs: there false is a change and has to be sent.
    if (mature) {
        body.insert("mature"_L1, true);
    }
    const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/channels"_s), body);
    requireStatus(r, {200, 201});
    // A missing "chat" key reads as an undefined value, which fails the object test just as a
    // wrong type does. The exception then carries the good status, 200 or 201, so its status alone
    // does not tell a caller that the service refused.
    const QJsonValue chat = decodeObject(r).value("chat"_L1);
    if (!chat.isObject()) {
        throw ChannelException(ChannelErrorKind::other, r.statusCode);
    }
    co_return chat.toObject();
}

QCoro::Task<void> ChatService::updateChannel(QString chatId, QString channelId, std::optional<QString> name,
                                             std::optional<ChannelAccess> access,
                                             std::optional<bool> mature) {
    // A key is present only for an argument that was given. With none given the PUT still goes out
    // with an empty object; there is no early return here.
    QJsonObject body;
    if (name) {
        body.insert("name"_L1, *name);
    }
    if (access) {
        body.insert("access"_L1, channelAccessName(*access));
    }
    // Tests whether a value was given, not what it is: an optional holding false must still reach
    // the body, or a channel could never be switched back.
    if (mature) {
        body.insert("mature"_L1, *mature);
    }
    const HttpResponse r = co_await http_.put(url(channelPath(chatId, channelId)), body);
    requireStatus(r, {200});
}

QCoro::Task<void> ChatService::reorderChannels(QString chatId, QStringList order) {
    // The ids go out in list order, and the PUT is addressed to the whole collection rather than
    // to one channel.
    const QJsonObject body{{"order"_L1, QJsonArray::fromStringList(order)}};
    const HttpResponse r = co_await http_.put(url(chatPath(chatId) + u"/channels"_s), body);
    requireStatus(r, {200});
}

QCoro::Task<QJsonObject> ChatService::joinChannel(QString chatId, QString channelId) {
    const HttpResponse r = co_await http_.post(url(channelPath(chatId, channelId) + u"/join"_s));
    requireStatus(r, {200, 201});
    // tryObject yields none where decodeObject would throw, so an unreadable body after a good
    // status still reaches the caller as a ChannelException and not as a JSON error.
    const std::optional<QJsonObject> answer = chatwire::tryObject(r);
    if (!answer) {
        throw ChannelException(ChannelErrorKind::other, r.statusCode);
    }
    co_return *answer;
}

QCoro::Task<void> ChatService::requestChannel(QString chatId, QString channelId) {
    const HttpResponse r = co_await http_.post(url(channelPath(chatId, channelId) + u"/request"_s));
    requireStatus(r, {200, 201});
}

QCoro::Task<void> ChatService::addChannelMember(QString chatId, QString channelId, QString userId) {
    const HttpResponse r = co_await http_.put(
        url(channelPath(chatId, channelId) + u"/members/"_s + HttpService::pathSegment(userId)));
    requireStatus(r, {200});
    // The cached list is keyed by the channel's own id, so that entry is dropped and the one of
    // `chatId` stays. It happens only after a 200; a refused addition leaves the cache as it was.
    invalidateParticipantsCache(channelId);
}

QCoro::Task<void> ChatService::setChannelBackgrounds(QString chatId, QString channelId,
                                                     std::optional<ChannelBackgrounds> backgrounds) {
    // A default QJsonValue is JSON null, so none sends the key with null instead of leaving it
    // out. Leaving it out would not ask for removal.
    const QJsonObject body{
        {"backgrounds"_L1, backgrounds ? QJsonValue(backgrounds->toJson()) : QJsonValue()}};
    const HttpResponse r = co_await http_.put(url(channelPath(chatId, channelId)), body);
    // Has to come before requireStatus, which would turn the same answer into a general
    // ChannelException.
    if (PictureNotAllowedException::isIn(r)) {
        throw PictureNotAllowedException();
    }
    requireStatus(r, {200});
}

QCoro::Task<void> ChatService::setChannelBackdrop(QString chatId, QString channelId,
                                                  std::optional<QString> backdropId) {
    // Only the absence of a value becomes null; an optional holding "" sends "". The two have
    // different effects, so this must not be reduced to an emptiness test.
    const QJsonObject body{{"nameplate"_L1, backdropId ? QJsonValue(*backdropId) : QJsonValue()}};
    const HttpResponse r = co_await http_.put(url(channelPath(chatId, channelId)), body);
    requireStatus(r, {200});
}

QCoro::Task<QList<ThreadSummary>> ChatService::getThreads(QString chatId) {
    const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/threads"_s));
    requireThreadStatus(r, u"Failed to load threads"_s);
    QList<ThreadSummary> threads;
    // A missing or non-array "threads" reads as an empty array and gives an empty list. Entries
    // that tryFromJson declines are dropped one by one: three entries with one unreadable give two
    // threads, in the order of the answer.
    for (const QJsonValue& v : decodeObject(r).value("threads"_L1).toArray()) {
        if (auto thread = ThreadSummary::tryFromJson(v)) {
            threads.append(*thread);
        }
    }
    co_return threads;
}

QCoro::Task<void> ChatService::reorderThreads(QString chatId, QStringList order) {
    const QJsonObject body{{"order"_L1, QJsonArray::fromStringList(order)}};
    const HttpResponse r = co_await http_.put(url(chatPath(chatId) + u"/threads"_s), body);
    requireThreadStatus(r, u"Failed to order the threads"_s);
}

QCoro::Task<void> ChatService::addToThread(QString chatId, QString threadId, QString userId) {
    const HttpResponse r = co_await http_.put(
        url(threadPath(chatId, threadId) + u"/members/"_s + HttpService::pathSegment(userId)));
    // Picked out before the general check, which would otherwise report a full thread as a plain
    // http failure.
    if (r.statusCode == 409) {
        throw ChatFullException(chatwire::errorMessage(r, u"This thread is full"_s));
    }
    requireThreadStatus(r, u"Failed to add to the thread"_s);
    Analytics::threadMemberAdded();
    invalidateParticipantsCache(threadId);
}

QCoro::Task<void> ChatService::renameThread(QString chatId, QString threadId, std::optional<QString> name) {
    // None, "" and "   " all end up as null, while "  Inn " is sent as "Inn". Unlike the channel
    // backdrop, an empty text has no meaning of its own here.
    const QString trimmed = name ? name->trimmed() : QString();
    const QJsonObject body{{"name"_L1, trimmed.isEmpty() ? QJsonValue() : QJsonValue(trimmed)}};
    const HttpResponse r = co_await http_.put(url(threadPath(chatId, threadId)), body);
    requireThreadStatus(r, u"Failed to rename the thread"_s);
}

QCoro::Task<SeatOffer> ChatService::getSeatOffer(QString chatId) {
    // The optional carries the answer out of the try block, which encloses the request alone. A
    // status failure thrown below is therefore not caught and converted a second time as a
    // transport failure.
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http_.get(url(chatPath(chatId) + u"/seats"_s));
    } catch (...) {
        throw seatTransportException(std::current_exception());
    }
    if (answer->statusCode != 200) {
        throw seatExceptionFor(*answer, u"load seats"_s);
    }
    co_return SeatOffer::fromJson(decodeObject(*answer));
}

QCoro::Task<SeatPurchaseResult> ChatService::purchaseSeats(QString chatId, int expectedCost,
                                                           std::optional<int> seats) {
    QJsonObject body{{"expected_cost"_L1, expectedCost}};
    if (seats) {
        body.insert("seats"_L1, *seats);
    }
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http_.post(url(chatPath(chatId) + u"/seats"_s), body);
    } catch (...) {
        throw seatTransportException(std::current_exception());
    }
    if (answer->statusCode != 200 && answer->statusCode != 201) {
        throw seatExceptionFor(*answer, u"add seats"_s);
    }
    const SeatPurchaseResult result = SeatPurchaseResult::fromJson(decodeObject(*answer));
    // Reports what the answer says was spent, not `expectedCost`. It runs after decoding, so an
    // answer that cannot be read reports nothing.
    Analytics::creditsSpent(CreditItem::seats, result.creditsSpent);
    co_return result;
}

QCoro::Task<ChatBatchImageUploadResponse> ChatService::getChatImageUploadUrls(int count, QString chatId,
                                                                              bool includeThumbnail) {
    try {
        const QJsonObject body{{"include_thumbnail"_L1, includeThumbnail}, {"background_count"_L1, count}};
        const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/images/upload-url"_s), body);
        if (r.statusCode != 200) {
            chatwire::failStatus(u"Failed to get upload URLs: "_s, r.statusCode);
        }
        co_return ChatBatchImageUploadResponse::fromJson(decodeObject(r));
    } catch (...) {
        // The empty list lets no typed failure through unchanged. The status failure above is
        // thrown inside the same try, so a 500 carries the prefix twice: "Failed to get upload
        // URLs: Exception: Failed to get upload URLs: 500".
        rethrowGuarded<>(u"Failed to get upload URLs: "_s);
    }
}

QCoro::Task<void> ChatService::uploadFileToS3(QString uploadUrl, PickedFile file) {
    try {
        // The address carries the permission: no identity token goes with the bytes.
        co_await FileUtils::uploadToUrl(uploadUrl, file, u"image/jpeg"_s);
    } catch (...) {
        rethrowGuarded<>(u"Failed to upload file to S3: "_s);
    }
}

QCoro::Task<QStringList> ChatService::uploadChatBackgrounds(QString chatId, QList<PickedFile> files) {
    QStringList addresses;
    if (files.isEmpty()) {
        co_return addresses;
    }
    const ChatBatchImageUploadResponse slots =
        co_await getChatImageUploadUrls(int(files.size()), chatId, false);
    for (int i = 0; i < files.size(); ++i) {
        // Slots are found by file position: the first file takes "background_0". A file without a
        // slot is skipped silently, so the result can be shorter than `files`: three files with no
        // "background_1" give the addresses of the first and third.
        const auto slot = slots.uploads.constFind(u"background_%1"_s.arg(i));
        if (slot == slots.uploads.cend()) {
            continue;
        }
        co_await uploadFileToS3(slot->uploadUrl, files[i]);
        addresses.append(slot->cdnUrl);
    }
    co_return addresses;
}

QCoro::Task<void> ChatService::uploadChatImages(QList<std::optional<PickedFile>> backgrounds, QString chatId,
                                                QStringList existingBackgroundImages,
                                                std::optional<QJsonObject> settings,
                                                std::optional<PickedFile> thumbnail) {
    try {
        QList<PickedFile> files;
        // Closes the gaps before anything is counted, so slot numbers follow the packed list: {A,
        // none, B} asks for two slots, and B takes "background_1", not "background_2".
        for (const std::optional<PickedFile>& file : backgrounds) {
            if (file) {
                files.append(*file);
            }
        }
        const ChatBatchImageUploadResponse slots =
            co_await getChatImageUploadUrls(int(files.size()), chatId, thumbnail.has_value());
        std::optional<QString> newThumbnail;
        if (thumbnail) {
            if (const std::optional<ChatImageUploadInfo> slot = slots.thumbnail()) {
                co_await uploadFileToS3(slot->uploadUrl, *thumbnail);
                newThumbnail = slot->cdnUrl;
            }
        }
        QStringList uploaded;
        for (int i = 0; i < files.size(); ++i) {
            const auto slot = slots.uploads.constFind(u"background_%1"_s.arg(i));
            if (slot != slots.uploads.cend()) {
                co_await uploadFileToS3(slot->uploadUrl, files[i]);
                uploaded.append(slot->cdnUrl);
            }
        }
        // Settings alone do not cause a change: without at least one finished upload they are not
        // sent.
        if (!newThumbnail && uploaded.isEmpty()) {
            co_return;
        }
        ChatUpdate update;
        // With only a new thumbnail the list stays unset and the chat's backgrounds are not sent.
        // Otherwise the existing ones come first: {a} plus uploads {b, c} sends {a, b, c}.
        if (!uploaded.isEmpty()) {
            update.backgroundImages = existingBackgroundImages + uploaded;
        }
        update.settings = settings;
        update.thumbnail = newThumbnail;
        // Comes after every upload, so a failed upload throws before the chat is touched, even if
        // earlier files have already been stored.
        co_await updateChat(chatId, update);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to upload images: "_s);
    }
}

QCoro::Task<GameHistoryPage> ChatService::getGameHistory(QString chatId, std::optional<qint64> before) {
    QString path = chatPath(chatId) + u"/games?limit=20"_s;
    if (before) {
        path += u"&before="_s + QString::number(*before);
    }
    const HttpResponse r = co_await http_.get(url(path));
    if (r.statusCode != 200) {
        chatwire::failStatus(u"Failed to load games: "_s, r.statusCode);
    }
    const QJsonObject answer = decodeObject(r);
    GameHistoryPage page;
    page.games = chatwire::objectsUnder(answer, u"games"_s);
    const QJsonValue next = answer.value("next_before"_L1);
    // True for any JSON number. A missing or null cursor leaves `nextBefore` empty; a given one is
    // what the caller passes as `before` to get the next page.
    if (next.isDouble()) {
        page.nextBefore = wire::wholeNumber(next);
    }
    co_return page;
}

}  // namespace zt
