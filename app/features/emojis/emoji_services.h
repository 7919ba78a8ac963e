#pragma once
// Custom emojis and GIF search as the shell builds, loads and resets them. Until the emoji layer
// fills them in there are no custom emojis and no GIF favourites.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "libs/bloc/bloc.h"

class QNetworkAccessManager;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class ContentFilterService;
class HttpService;

class GifService {
public:
    GifService(ContentFilterService&, prefs::Preferences&) {}

    // Switches favourites and recent searches to the account (none: signed out).
    void useAccount(const std::optional<QString>& userId) { account_ = userId; }
    const std::optional<QString>& account() const { return account_; }
    // "<language>_<COUNTRY>", sent with trending requests.
    void setLocale(const QString& locale) { locale_ = locale; }
    const QString& locale() const { return locale_; }

private:
    std::optional<QString> account_;
    QString locale_;
};

// A custom emoji as the message views read it.
struct CustomEmoji {
    QString id;
    QString name;
    QString url;
    bool operator==(const CustomEmoji&) const = default;
};

class EmojiService : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFailedKey = "failed_emoji_ids";

    // `baseUrl`: the sticker interface (STICKER_API_URL, else MEDIA_API_URL); "" fetches nothing.
    EmojiService(HttpService& http, prefs::Preferences& preferences, QString baseUrl = {});

    // The known emoji of an id (any letter case), or none; never waits.
    std::optional<CustomEmoji> getEmojiById(const QString& emojiId) const;
    // Makes an emoji known (the emoji layer fills them from the service).
    void remember(const CustomEmoji& emoji) { known_.insert(emoji.id.toLower(), emoji); }
    // The user's own custom emojis; none until they were loaded.
    const std::optional<QList<CustomEmoji>>& userEmojis() const { return userEmojis_; }
    void setUserEmojis(std::optional<QList<CustomEmoji>> emojis) { userEmojis_ = std::move(emojis); }

    // Loads the user's own emojis cached in the preferences store; a broken cache is ignored.
    QCoro::Task<void> initializeCaches();
    // Reloads the user's custom emojis.
    QCoro::Task<void> refreshCache();
    // Drops them and their preferences.
    void clearUserData() {
        known_.clear();
        userEmojis_.reset();
    }

    // Whether fetching this custom emoji failed before (remembered across starts).
    bool hasFailed(const QString& emojiId) const { return failed_.contains(emojiId.toLower()); }
    bool isLoading(const QString& emojiId) const { return loading_.contains(emojiId.toLower()); }
    // Asks the emoji interface for another user's emoji ("/emojis/" + id), unless it is loading,
    // known, or failed before (and this is no retry). Found: it becomes known; any failure (404
    // included): the id is remembered as failed. Either way the id is announced on emojiLoadUpdates.
    // True when the emoji was fetched.
    QCoro::Task<bool> fetchEmojiById(QString emojiId, bool isRetry = false);
    // Forgets the failure and asks for the emoji again.
    void retryFailedId(const QString& emojiId);

Q_SIGNALS:
    // The id (lower case) of an emoji whose loading finished, found or failed.
    void emojiLoadUpdates(const QString& emojiId);

private:
    HttpService& http_;
    prefs::Preferences& preferences_;
    QString baseUrl_;
    QSet<QString> failed_;
    QSet<QString> loading_;
    QHash<QString, CustomEmoji> known_;
    std::optional<QList<CustomEmoji>> userEmojis_;
};

class GifRepository {
public:
    explicit GifRepository(GifService&) {}
};

class EmojiRepository {
public:
    using TokenSupplier = std::function<QCoro::Task<QString>()>;

    EmojiRepository(QString baseUrl, TokenSupplier token, QNetworkAccessManager& client,
                    EmojiService& emojis);

    const QString& baseUrl() const { return baseUrl_; }

private:
    QString baseUrl_;
    TokenSupplier token_;
};

struct EmojiState {
    bool preferencesLoaded = false;
    bool operator==(const EmojiState&) const = default;
};

struct LoadUserEmojis {};
struct LoadEmojiPreferences {};
struct ResetEmojis {};

using EmojiEvent = std::variant<LoadUserEmojis, LoadEmojiPreferences, ResetEmojis>;

class EmojiBloc : public bloc::Bloc<EmojiEvent, EmojiState> {
public:
    explicit EmojiBloc(EmojiRepository& repository, QObject* parent = nullptr);
};

}  // namespace zt
