#pragma once
// The client's store and service client for custom emojis. It keeps the signed-in user's own list
// in memory and in the preferences store (so pickers and message rows have it before any answer),
// fetches other users' emojis one id at a time for the message rows, keeps the recently used ids,
// and renames, copies and counts emoji slots for the emoji screens.
//
//     co_await emojis.initializeCaches();              // once, before the first screen
//     if (auto e = emojis.getEmojiById(id)) draw(*e);
//     else detach(emojis.fetchEmojiById(id));          // announced on emojiLoadUpdates
//
// Preference keys are installation-wide: "user_emojis_cache" (the user's list, removed at sign-out),
// "recent_emojis" (at most 30 ids, removed at sign-out) and "failed_emoji_ids" (kept).
// A fetch remembers an id as failed for good only when the service says it is gone or refused
// (403, 404, 410) or answers 200 with something unreadable; a lost connection or a 5xx marks it
// failed for this run only, so it is asked again after a restart. Fetched emojis and failed ids
// survive sign-out.
// One request per id is in flight at a time. Ids compare without letter case. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "features/emojis/domain/custom_emoji.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;

class EmojiService : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kUserEmojisKey = "user_emojis_cache";
    static constexpr const char* kRecentKey = "recent_emojis";
    static constexpr const char* kFailedKey = "failed_emoji_ids";
    static constexpr int kMaxRecent = 30;

    // `baseUrl`: the sticker interface (STICKER_API_URL, else MEDIA_API_URL); "" fetches nothing.
    EmojiService(HttpService& http, prefs::Preferences& preferences, QString baseUrl = {});

    const QString& baseUrl() const { return baseUrl_; }

    // Reads the stored list of the user's emojis; a stored text that is not such a list is ignored.
    QCoro::Task<void> initializeCaches();

    // The user's own emojis; none while nothing is loaded.
    const std::optional<QList<CustomEmoji>>& userEmojis() const { return userEmojis_; }
    // The user's emoji of that id, else a fetched one, else none; never fetches.
    std::optional<CustomEmoji> getEmojiById(const QString& emojiId) const;
    // Asks "/emojis/" + id unless the id is loading, known, or failed (and this is no retry).
    // True only when this call fetched it; the id is announced when the request ends either way.
    QCoro::Task<bool> fetchEmojiById(QString emojiId, bool isRetry = false);
    bool isLoading(const QString& emojiId) const;
    bool hasFailed(const QString& emojiId) const;
    // For a failed id only: forgets the failure and fetches it again.
    QCoro::Task<void> retryFailedId(QString emojiId);
    void clearFailedStatus(const QString& emojiId);

    // Most recent first.
    const QStringList& recentIds() const { return recent_; }
    void addToRecent(const QString& emojiId);

    // The list (empty when absent) without that id, the emoji appended; saved.
    void addEmojiToCache(const CustomEmoji& emoji);
    // Drops the id from the list (when present) and from the recent ids; saved.
    void removeEmojiFromCache(const QString& emojiId);
    void updateUserEmojisCache(QList<CustomEmoji> emojis);
    // GET "/emojis/me" into the list; every failure reaches the caller.
    QCoro::Task<void> refreshCache();
    // Sign-out: the list absent, no recent ids; fetched emojis and failed ids stay.
    void clearUserData();

    // PATCH with the name and its slug; the user's emoji of that id is replaced in place.
    // Fails with "Failed to update emoji: " and the status or the error.
    QCoro::Task<CustomEmoji> updateEmoji(QString emojiId, QString name);
    // POST ".../copy" with {"name"} or {}; the copy joins the user's list. 409 throws
    // SlotLimitReachedException (the service's "error" text, else "You have no free emoji slot.");
    // other failures "Failed to copy emoji: ".
    QCoro::Task<CustomEmoji> copyEmoji(QString emojiId, std::optional<QString> name = std::nullopt);
    QCoro::Task<SlotInfo> getEmojiSlots();
    QCoro::Task<SlotPurchaseResult> purchaseEmojiSlots(int expectedCost, int packs);

Q_SIGNALS:
    // The id (as asked, lower case) of a fetch that ended, found or failed.
    void emojiLoadUpdates(const QString& emojiId);

private:
    QString emojiPath(const QString& emojiId) const;
    void saveUserEmojis();
    void saveRecent();
    void saveFailed();

    HttpService& http_;
    prefs::Preferences& preferences_;
    QString baseUrl_;
    std::optional<QList<CustomEmoji>> userEmojis_;
    QHash<QString, CustomEmoji> fetched_;  // lower-case id
    QSet<QString> loading_;
    QSet<QString> failed_;         // kept in the preferences store
    QSet<QString> failedThisRun_;  // failures that may pass (offline, 5xx)
    QStringList recent_;
};

}  // namespace zt
