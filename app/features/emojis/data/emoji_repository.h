#pragma once
// The user's own custom emojis on the sticker interface: the list, the recent and favourite ids,
// the three steps of an upload (address, bytes, record), renames and deletes. `EmojiRepositoryImpl`
// keeps the emoji service's stored list in step with every load and delete.
//
//     const EmojiUploadInfo slot = co_await repository.getUploadUrl(bytes.size(), u"image/png"_s);
//     co_await repository.uploadFile(slot.uploadUrl, bytes, u"image/png"_s);
//     const CustomEmoji made = co_await repository.createEmoji(slot.emojiId, false, name, slot.cdnUrl);
//
// Requests go out directly on the given network manager with exactly two headers, Authorization
// (a token fetched afresh for each request) and Content-Type "application/json"; nothing is retried
// or re-sent after a 401. A signed-out account fails the token and so the request. A failed answer
// throws Exception with the operation's text and the answer's body ("Failed to delete emoji: …");
// a 409 for an upload address or a new emoji throws SlotLimitReachedException; transport failures
// throw NetworkException. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "features/emojis/domain/custom_emoji.h"

class QNetworkAccessManager;

namespace zt {

class EmojiService;

class EmojiRepository {
public:
    virtual ~EmojiRepository() = default;

    virtual QCoro::Task<QList<CustomEmoji>> getUserEmojis() = 0;
    // The emoji service's list when it has one, else the last list fetched here, else none.
    virtual std::optional<QList<CustomEmoji>> getCachedUserEmojis() const = 0;
    // Sign-out: the last fetched list is someone else's from now on.
    virtual void forgetCachedUserEmojis() = 0;
    virtual QCoro::Task<UserEmojiPrefs> getEmojiPreferences() = 0;
    virtual QCoro::Task<UserEmojiPrefs> markRecentlyUsed(QString emojiId) = 0;
    virtual QCoro::Task<UserEmojiPrefs> addFavorite(QString emojiId) = 0;
    virtual QCoro::Task<UserEmojiPrefs> removeFavorite(QString emojiId) = 0;
    virtual QCoro::Task<EmojiUploadInfo> getUploadUrl(qint64 size, QString contentType) = 0;
    // The PUT of the bytes to a pre-signed address: only Content-Type, no authorization. Anything
    // but 200 fails with "Failed to upload file: " and the status.
    virtual QCoro::Task<void> uploadFile(QString uploadUrl, QByteArray bytes, QString contentType) = 0;
    virtual QCoro::Task<CustomEmoji> createEmoji(QString emojiId, bool animated, QString name,
                                                 QString url) = 0;
    // Sends the name only (no slug).
    virtual QCoro::Task<CustomEmoji> updateEmoji(QString emojiId, QString name) = 0;
    // Succeeds on 200 only (a 204 is a failure too).
    virtual QCoro::Task<void> deleteEmoji(QString emojiId) = 0;
};

class EmojiRepositoryImpl : public EmojiRepository {
public:
    using TokenSupplier = std::function<QCoro::Task<QString>()>;

    static constexpr int kTransferTimeoutMs = 60000;

    EmojiRepositoryImpl(QString baseUrl, TokenSupplier token, QNetworkAccessManager& client,
                        EmojiService& emojis);

    const QString& baseUrl() const { return baseUrl_; }

    QCoro::Task<QList<CustomEmoji>> getUserEmojis() override;
    std::optional<QList<CustomEmoji>> getCachedUserEmojis() const override;
    void forgetCachedUserEmojis() override { last_.reset(); }
    QCoro::Task<UserEmojiPrefs> getEmojiPreferences() override;
    QCoro::Task<UserEmojiPrefs> markRecentlyUsed(QString emojiId) override;
    QCoro::Task<UserEmojiPrefs> addFavorite(QString emojiId) override;
    QCoro::Task<UserEmojiPrefs> removeFavorite(QString emojiId) override;
    QCoro::Task<EmojiUploadInfo> getUploadUrl(qint64 size, QString contentType) override;
    QCoro::Task<void> uploadFile(QString uploadUrl, QByteArray bytes, QString contentType) override;
    QCoro::Task<CustomEmoji> createEmoji(QString emojiId, bool animated, QString name, QString url) override;
    QCoro::Task<CustomEmoji> updateEmoji(QString emojiId, QString name) override;
    QCoro::Task<void> deleteEmoji(QString emojiId) override;

private:
    struct Answer {
        int status = 0;
        QString body;
    };
    QCoro::Task<Answer> send(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<UserEmojiPrefs> changePreferences(QJsonObject body, QString failure);

    QString baseUrl_;
    TokenSupplier token_;
    QNetworkAccessManager& client_;
    EmojiService& emojis_;
    std::optional<QList<CustomEmoji>> last_;
};

}  // namespace zt
