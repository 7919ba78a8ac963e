/*
 * Looks up single emojis by id over HTTP and remembers the outcome: found ones in memory, failed
 * ids also in the preferences, so that they are not asked for again after a restart. Ids are
 * lower-cased on every way in, which makes lookups independent of case. A fetch that gets past the
 * first check ends with emojiLoadUpdates, whether it found the emoji or not; getEmojiById then
 * gives the result.
 */
#include "features/emojis/emoji_services.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/services/http_service.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"

namespace zt {

EmojiService::EmojiService(HttpService& http, prefs::Preferences& preferences, QString baseUrl)
    : http_(http), preferences_(preferences), baseUrl_(std::move(baseUrl)) {
    for (const QString& id :
         preferences_.getStringList(QString::fromLatin1(kFailedKey)).value_or(QStringList()))
        failed_.insert(id.toLower());
}

// False means that this call added nothing, which includes an id already known or already on its
// way. The id is taken by value because the coroutine still needs it after the request.
QCoro::Task<bool> EmojiService::fetchEmojiById(QString emojiId, bool isRetry) {
    const QString id = emojiId.toLower();
    if (id.isEmpty() || loading_.contains(id) || (!isRetry && failed_.contains(id)) || known_.contains(id))
        co_return false;
    // Marked before the first suspension, so a second call for the same id made during the request
    // returns at once and sends nothing.
    loading_.insert(id);
    bool found = false;
    if (!baseUrl_.isEmpty()) {
        try {
            const HttpResponse response =
                co_await http_.get(baseUrl_ + QStringLiteral("/emojis/") + HttpService::pathSegment(id));
            if (response.statusCode == 200) {
                const QJsonObject body = QJsonDocument::fromJson(response.body.toUtf8()).object();
                CustomEmoji emoji;
                emoji.id = id;
                emoji.name = body.value(QStringLiteral("name")).toString();
                emoji.url = body.value(QStringLiteral("url")).toString();
                // An emoji without an address counts as not found, even with status 200. A body
                // that is not a JSON object ends here too, as its fields read as empty.
                if (!emoji.url.isEmpty()) {
                    known_.insert(id, emoji);
                    found = true;
                }
            }
        } catch (const std::exception&) {
            found = false;
        }
    }
    // Cleared before the signal, so a listener that asks again is not turned away as still
    // loading.
    loading_.remove(id);
    if (!found) {
        failed_.insert(id);
        preferences_.setStringList(QString::fromLatin1(kFailedKey),
                                   QStringList(failed_.cbegin(), failed_.cend()));
    }
    Q_EMIT emojiLoadUpdates(id);
    co_return found;
}

// Forgets the stored failure first, then asks again without waiting; the outcome arrives through
// emojiLoadUpdates. Preferences are written only if the id was recorded as failed.
void EmojiService::retryFailedId(const QString& emojiId) {
    const QString id = emojiId.toLower();
    if (failed_.remove(id))
        preferences_.setStringList(QString::fromLatin1(kFailedKey),
                                   QStringList(failed_.cbegin(), failed_.cend()));
    async::detach(fetchEmojiById(id, true), QStringLiteral("Emoji"));
}

QCoro::Task<void> EmojiService::initializeCaches() {
    co_return;
}

QCoro::Task<void> EmojiService::refreshCache() {
    co_return;
}

std::optional<CustomEmoji> EmojiService::getEmojiById(const QString& emojiId) const {
    const auto it = known_.constFind(emojiId.toLower());
    if (it == known_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

EmojiRepository::EmojiRepository(QString baseUrl, TokenSupplier token, QNetworkAccessManager&, EmojiService&)
    : baseUrl_(std::move(baseUrl)), token_(std::move(token)) {}

EmojiBloc::EmojiBloc(EmojiRepository&, QObject* parent) : Bloc(EmojiState{}, parent) {
    on<LoadUserEmojis>([](const LoadUserEmojis&, Emitter&) {});
    on<LoadEmojiPreferences>([](const LoadEmojiPreferences&, Emitter& emit) { emit(EmojiState{true}); });
    on<ResetEmojis>([](const ResetEmojis&, Emitter& emit) { emit(EmojiState{}); });
}

}  // namespace zt
