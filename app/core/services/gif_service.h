#pragma once
// The client of the outside GIF service: pages of trending GIFs and of search results, the first
// trending page kept in memory for five minutes, and per user the recent searches and the favourite
// GIFs in the preferences store.
//
//     GifService gifs(filter, preferences);
//     gifs.useAccount(u"u1"_s);
//     const GifPage page = co_await gifs.getTrendingGifs(false, 1);
//     for (const GifResult& gif : page.results) … gif.previewUrl …
//
// Requests go to "<KLIPY_API_URL>/<key>/gifs/trending" or ".../gifs/search" with no header of our
// own and no credential but the access key in the path. Because the key is in every address, request
// addresses are never logged, and every failure text has the key cut out before anyone sees it. A
// request that moves no data for `kTransferTimeoutMs` fails like a lost connection. Failures throw
// Exception (NetworkException for no answer) with "Failed to get trending GIFs: " or "Failed to
// search GIFs: " in front. Only the first page is ever asked for by the app.
//
// The trending cache is keyed by the content filter value it was fetched with and emptied by a new
// locale; "now" comes from the injectable clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class ContentFilterService;

struct GifResult {
    QString id;
    QString title;
    QString url;           // the full GIF
    QString previewUrl;    // a smaller animated picture
    QString thumbnailUrl;  // the smallest picture
    int width = 0;
    int height = 0;
    int previewWidth = 0;
    int previewHeight = 0;
    std::optional<qint64> fileSize;
    std::optional<double> duration;
    QString source = QStringLiteral("klipy");

    bool operator==(const GifResult&) const = default;

    // One GIF of the service's answer (its "file" member of sizes and formats).
    static GifResult fromKlipyJson(const QJsonObject& item);
    // The stored form; none when "id" is no text or a field has the wrong type.
    static std::optional<GifResult> fromJson(const QJsonObject& json);
    // All twelve keys in order, none values as null.
    QJsonObject toJson() const;
};

struct GifPage {
    QList<GifResult> results;
    int page = 1;
    bool hasNext = false;

    bool operator==(const GifPage&) const = default;
};

class GifService {
public:
    static constexpr qint64 kTrendingCacheMs = 300'000;
    static constexpr int kMaxRecentSearches = 20;
    static constexpr int kPerPage = 30;
    static constexpr int kTransferTimeoutMs = 60'000;

    struct Config {
        QString apiBase;  // ends in "/api/v1"
        QString apiKey;
        int transferTimeoutMs = kTransferTimeoutMs;
    };

    // The app's form: KLIPY_API_URL and KLIPY_API_KEY_ANDROID from the environment, its own network
    // manager, the default clock.
    GifService(ContentFilterService& filter, prefs::Preferences& preferences);
    // `filterOn` answers whether the user's mature-content filter is on, at each request; a null
    // `network` makes the service use a manager of its own.
    GifService(std::function<bool()> filterOn, prefs::Preferences& preferences, Config config,
               QNetworkAccessManager* network, async::Clock& clock);
    ~GifService();

    bool isConfigured() const { return !config_.apiKey.isEmpty(); }
    const QString& customerId() const { return customerId_; }

    QCoro::Task<GifPage> getTrendingGifs(bool forceRefresh = false, int page = 1);
    QCoro::Task<GifPage> searchGifs(QString query, int page = 1);

    QList<GifResult> favoriteGifs() const { return favorites_; }
    QStringList recentSearches() const { return recentSearches_; }
    // Trims and lower-cases the query, puts it first (once), keeps 20; stored for the current user.
    QCoro::Task<void> addToRecentSearches(QString query);

    // Switches the per-user lists (none: signed out); moves the lists kept before they were per user.
    void useAccount(const std::optional<QString>& userId);
    const std::optional<QString>& account() const { return userId_; }

    // "<language>_<COUNTRY>"; a different text empties the trending cache.
    void setLocale(const QString& locale);
    const QString& locale() const { return locale_; }
    // The "locale" parameter: the last piece of the locale after "_", lower-cased; "us" without one.
    static QString countryCode(const QString& locale);

    // Reads one answer body into a page (`askedPage` when it names none). Throws on a body that is
    // not a JSON object.
    static GifPage readPage(const QByteArray& body, int askedPage);
    // The text with every occurrence of the access key cut out.
    QString withoutKey(QString text) const;

private:
    QCoro::Task<GifPage> fetch(QString endpoint, std::optional<QString> query, int page,
                               QString failurePrefix);
    QString contentFilterValue() const;

    std::function<bool()> filterOn_;
    prefs::Preferences& preferences_;
    Config config_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    QNetworkAccessManager& network_;
    async::Clock& clock_;
    QString customerId_;
    QString locale_ = QStringLiteral("en_US");
    std::optional<QString> userId_;
    QStringList recentSearches_;
    QList<GifResult> favorites_;
    struct Trending {
        QList<GifResult> gifs;
        qint64 fetchedAtMs = 0;
        QString filter;
    };
    std::optional<Trending> trending_;
};

}  // namespace zt
