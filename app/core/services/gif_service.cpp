/*
 * Fetches trending and searched GIFs from the KLIPY service and keeps the recent searches and
 * favourites of one account at a time. Both queries go through fetch(), which builds the address,
 * sends it and turns each kind of failure into an exception with the caller's prefix; readPage()
 * then makes results of the answer. The first trending page is kept in memory and reused while it
 * is fresh and the content filter and locale are unchanged. useAccount() has to be called before
 * recent searches are stored, as their key contains the account id.
 */
#include "core/services/gif_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <cmath>
#include <limits>

#include "core/content_filter/content_filter_service.h"
#include "core/errors/app_exception.h"
#include "core/services/network_transfer.h"
#include "core/storage/account_prefs.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcGifs, "zt.gifs")

namespace {

const QString kCustomerIdKey = u"klipy_customer_id"_s;
const QString kRecentKey = u"gif_recent_searches"_s;
const QString kFavoritesKey = u"gif_favorites"_s;

// "<list>_<account>", the account id encoded as in every per-account key (an id of letters, digits
// and dashes reads as it is).
QString accountKey(const QString& list, const QString& account) {
    return prefs::key(QString(list + u'_'), account);
}
const QString kNotConfigured =
    u"KLIPY API key not configured. Add KLIPY_API_KEY_ANDROID / KLIPY_API_KEY_IOS to .env"_s;

// A variant counts only as an object with a non-empty "url".
std::optional<QJsonObject> variant(const QJsonObject& file, const char* size, const char* format) {
    // The variants are nested by size and then format, as in file["sm"]["webp"]. A missing level
    // or one of the wrong type counts as no variant, so firstOf() moves on to its next choice.
    const QJsonValue sized = file.value(QLatin1String(size));
    if (!sized.isObject())
        return std::nullopt;
    const QJsonValue entry = sized.toObject().value(QLatin1String(format));
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const QJsonValue url = object.value("url"_L1);
    if (!url.isString() || url.toString().isEmpty())
        return std::nullopt;
    return object;
}

std::optional<QJsonObject> firstOf(const QJsonObject& file,
                                   std::initializer_list<std::pair<const char*, const char*>> order) {
    for (const auto& [size, format] : order)
        if (std::optional<QJsonObject> found = variant(file, size, format))
            return found;
    return std::nullopt;
}

int wholeOf(const std::optional<QJsonObject>& variant, const char* key) {
    if (!variant)
        return 0;
    // A size is a whole number from 0 up within 32 bits; anything else reads as not given.
    return wire::countInt(variant->value(QLatin1String(key))).value_or(0);
}

QString urlOf(const std::optional<QJsonObject>& variant) {
    return variant ? variant->value("url"_L1).toString() : QString();
}

QString firstNonEmpty(std::initializer_list<QString> texts) {
    for (const QString& text : texts)
        if (!text.isEmpty())
            return text;
    return {};
}

// Missing text, broken JSON and JSON that is not a list all give nullopt, on which useAccount()
// leaves the list empty.
std::optional<QJsonArray> arrayIn(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

}  // namespace

// Reads a search result leniently and never fails: what is missing stays empty or 0, and
// readPage() drops results without a preview. Each use has its own order of choice. With just a
// "md" GIF, full and preview both take it, no thumbnail variant is found, and the thumbnail
// address falls back to the preview's.
GifResult GifResult::fromKlipyJson(const QJsonObject& item) {
    const QJsonObject file = item.value("file"_L1).toObject();
    const std::optional<QJsonObject> full = firstOf(file, {{"hd", "gif"}, {"md", "gif"}, {"sm", "gif"}});
    const std::optional<QJsonObject> preview =
        firstOf(file, {{"sm", "webp"}, {"sm", "gif"}, {"md", "webp"}, {"md", "gif"}});
    const std::optional<QJsonObject> thumbnail =
        firstOf(file, {{"xs", "webp"}, {"xs", "gif"}, {"sm", "webp"}, {"sm", "gif"}});
    GifResult gif;
    const QJsonValue slug = item.value("slug"_L1);
    const QJsonValue id = item.value("id"_L1);
    // The slug is preferred as the id. A numeric id is turned into text, because fromJson()
    // accepts only a string when a stored GIF is read back.
    if (slug.isString())
        gif.id = slug.toString();
    else if (id.isString())
        gif.id = id.toString();
    else if (id.isDouble())
        gif.id = wire::textForm(id);
    gif.title = item.value("title"_L1).toString();
    gif.url = firstNonEmpty({urlOf(full), urlOf(preview)});
    gif.previewUrl = firstNonEmpty({urlOf(preview), urlOf(full)});
    gif.thumbnailUrl = firstNonEmpty({urlOf(thumbnail), urlOf(preview)});
    gif.width = wholeOf(full, "width");
    gif.height = wholeOf(full, "height");
    gif.previewWidth = wholeOf(preview, "width");
    gif.previewHeight = wholeOf(preview, "height");
    if (full)
        gif.fileSize =
            wire::wholeNumberIn(full->value("size"_L1), 0, std::numeric_limits<qint64>::max()).value_or(0);
    return gif;
}

// Reads an entry written by toJson(), more strictly than fromKlipyJson(): a missing or null field
// keeps its default, but a field of the wrong type rejects the whole entry. Only the id is
// required.
std::optional<GifResult> GifResult::fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value("id"_L1);
    if (!id.isString())
        return std::nullopt;
    GifResult gif;
    gif.id = id.toString();
    const auto text = [&](const char* key, QString& into) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return false;
        into = value.toString();
        return true;
    };
    const auto whole = [&](const char* key, int& into) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return true;
        const std::optional<int> n = wire::countInt(value);
        if (!n)
            return false;
        into = *n;
        return true;
    };
    QString source = gif.source;
    if (!text("title", gif.title) || !text("url", gif.url) || !text("preview_url", gif.previewUrl) ||
        !text("thumbnail_url", gif.thumbnailUrl) || !whole("width", gif.width) ||
        !whole("height", gif.height) || !whole("preview_width", gif.previewWidth) ||
        !whole("preview_height", gif.previewHeight) || !text("source", source))
        return std::nullopt;
    gif.source = source;
    const QJsonValue size = json.value("file_size"_L1);
    // The order of the checks separates "not given" from "wrong": null leaves the size unset,
    // while -5 is outside the range, is not null either, and rejects the entry.
    if (const std::optional<qint64> bytes = wire::wholeNumberIn(size, 0, std::numeric_limits<qint64>::max()))
        gif.fileSize = *bytes;
    else if (!size.isUndefined() && !size.isNull())
        return std::nullopt;
    const QJsonValue duration = json.value("duration"_L1);
    if (duration.isDouble())
        gif.duration = duration.toDouble();
    else if (!duration.isUndefined() && !duration.isNull())
        return std::nullopt;
    return gif;
}

QJsonObject GifResult::toJson() const {
    QJsonObject json;
    json.insert("id"_L1, id);
    json.insert("title"_L1, title);
    json.insert("url"_L1, url);
    json.insert("preview_url"_L1, previewUrl);
    json.insert("thumbnail_url"_L1, thumbnailUrl);
    json.insert("width"_L1, width);
    json.insert("height"_L1, height);
    json.insert("preview_width"_L1, previewWidth);
    json.insert("preview_height"_L1, previewHeight);
    // An unknown size or duration is written as null, which fromJson() reads back as unset. JSON
    // numbers are doubles, so sizes are exact up to 2^53 bytes.
    json.insert("file_size"_L1, fileSize ? QJsonValue(double(*fileSize)) : QJsonValue(QJsonValue::Null));
    json.insert("duration"_L1, duration ? QJsonValue(*duration) : QJsonValue(QJsonValue::Null));
    json.insert("source"_L1, source);
    return json;
}

// The filter is captured by reference and asked anew for each request, so a changed setting takes
// effect at once, and the ContentFilterService has to outlive this object.
GifService::GifService(ContentFilterService& filter, prefs::Preferences& preferences)
    : GifService([&filter] { return filter.enabled(); }, preferences,
                 Config{dotenv::env().get(u"KLIPY_API_URL"_s, QString()),
                        dotenv::env().get(u"KLIPY_API_KEY_ANDROID"_s, QString())},
                 nullptr, async::defaultClock()) {}

// Without a network from the caller the service creates its own, and network_ then refers to it.
// That needs ownNetwork_ to be declared before network_ in the class, since members are
// initialised in that order. A network passed in stays the caller's and has to outlive the
// service.
GifService::GifService(std::function<bool()> filterOn, prefs::Preferences& preferences, Config config,
                       QNetworkAccessManager* network, async::Clock& clock)
    : filterOn_(std::move(filterOn)),
      preferences_(preferences),
      config_(std::move(config)),
      ownNetwork_(network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      network_(network ? *network : *ownNetwork_),
      clock_(clock) {
    const std::optional<QString> kept = preferences_.getString(kCustomerIdKey);
    if (kept && !kept->isEmpty()) {
        customerId_ = *kept;
    } else {
        // Created once and stored, so later starts send the same customer id; an empty stored
        // value counts as none.
        customerId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences_.setString(kCustomerIdKey, customerId_);
    }
}

GifService::~GifService() = default;

// Takes the last piece after an underscore: "en_GB" gives "gb" and "zh_Hant_TW" gives "tw". "en",
// "en-GB" and "en_" have no such piece and give "us".
QString GifService::countryCode(const QString& locale) {
    const QStringList pieces = locale.split(u'_');
    if (pieces.size() < 2)
        return u"us"_s;
    const QString last = pieces.last();
    return last.isEmpty() ? u"us"_s : last.toLower();
}

void GifService::setLocale(const QString& locale) {
    if (locale == locale_)
        return;
    locale_ = locale;
    // The kept page does not record its locale, so it has to go here; otherwise the old region's
    // GIFs would be served until they expired.
    trending_.reset();
}

QString GifService::contentFilterValue() const {
    return filterOn_ && filterOn_() ? u"medium"_s : u"off"_s;
}

// The API key is part of the request address, which error texts may quote. Texts from outside pass
// through here before they are logged or thrown.
QString GifService::withoutKey(QString text) const {
    // An empty search text would match between all characters and fill the message with
    // placeholders.
    if (!config_.apiKey.isEmpty()) {
        text.replace(config_.apiKey, u"<key>"_s);
        // Qt may quote the address percent-encoded.
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(config_.apiKey));
        if (encoded != config_.apiKey)
            text.replace(encoded, u"<key>"_s);
    }
    return text;
}

// Only a body that is not a JSON object is an error. The results lie under "data" within "data",
// and if either level is missing the page is simply empty.
GifPage GifService::readPage(const QByteArray& body, int askedPage) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(u"The answer is not a JSON object"_s, FailureKind::service);
    const QJsonObject data = document.object().value("data"_L1).toObject();
    GifPage page;
    for (const QJsonValue& element : data.value("data"_L1).toArray()) {
        if (!element.isObject())
            continue;
        GifResult gif = GifResult::fromKlipyJson(element.toObject());
        if (!gif.previewUrl.isEmpty())
            page.results.append(std::move(gif));
    }
    const QJsonValue current = data.value("current_page"_L1);
    // An answer without a usable page number is taken to be the page asked for, and one without
    // "has_next" to be the last.
    page.page = wire::wholeInt(current).value_or(askedPage);
    page.hasNext = data.value("has_next"_L1).toBool(false);
    return page;
}

// The texts are taken by value, since the coroutine still uses them after it has been suspended
// and the caller's temporaries may be gone.
QCoro::Task<GifPage> GifService::fetch(QString endpoint, std::optional<QString> query, int page,
                                       QString failurePrefix) {
    QUrl url(config_.apiBase + u'/' + QString::fromUtf8(QUrl::toPercentEncoding(config_.apiKey)) + endpoint);
    QUrlQuery parameters;
    // Values are encoded before they are added because QUrlQuery leaves a "+" as it is, and
    // servers commonly read that as a space. A search for "a+b" thus goes out as "a%2Bb".
    const auto add = [&parameters](const QString& name, const QString& value) {
        parameters.addQueryItem(name, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    if (query)
        add(u"q"_s, *query);
    add(u"page"_s, QString::number(page));
    add(u"per_page"_s, QString::number(kPerPage));
    add(u"customer_id"_s, customerId_);
    add(u"locale"_s, countryCode(locale_));
    add(u"content_filter"_s, contentFilterValue());
    add(u"format_filter"_s, u"gif,webp"_s);
    // Taking the query fully encoded and setting it in strict mode keeps the escapes made above,
    // with no second round of decoding.
    url.setQuery(parameters.query(QUrl::FullyEncoded), QUrl::StrictMode);
    TransferRequest request;
    request.method = "GET";
    request.url = url;
    request.transferTimeoutMs = config_.transferTimeoutMs;
    TransferAnswer answer;
    try {
        // Thrown inside the try so that a bad base address gets the same prefix, key removal and
        // log entry as a failed transfer.
        if (!url.isValid() || (url.scheme() != "https"_L1 && url.scheme() != "http"_L1))
            throw Exception(u"The GIF service's address is not a web address"_s);
        QCoro::Task<TransferAnswer> sending = transfer(network_, std::move(request));
        answer = co_await std::move(sending);
    } catch (const Exception& failure) {
        const QString text = failurePrefix + withoutKey(failure.message());
        qCWarning(lcGifs).noquote() << u"❌ "_s + text;
        // The kind of the failure is kept, so callers can still tell the causes apart behind the
        // prefixed text.
        throw Exception(text, failure.kind());
    }
    // No status means that no HTTP answer came at all, so this is reported as a network failure,
    // with a timeout marked as such.
    if (!answer.status) {
        const QString text = failurePrefix + withoutKey(answer.errorString);
        qCWarning(lcGifs).noquote() << u"❌ "_s + text;
        throw NetworkException(text, answer.timedOut);
    }
    // Only 200 is accepted; even a 204 is a failure, as there would be no page to read. The
    // message holds just the prefix and the number, so there is no key to remove.
    if (*answer.status != 200) {
        const QString text = failurePrefix + QString::number(*answer.status);
        qCWarning(lcGifs).noquote() << u"⚠️ "_s + text;
        throw Exception::http(*answer.status, text);
    }
    // From here on the service has answered, so an unreadable body counts as the service's failure
    // and not the network's.
    try {
        co_return readPage(answer.body, page);
    } catch (const Exception& failure) {
        const QString text = failurePrefix + withoutKey(failure.message());
        qCWarning(lcGifs).noquote() << u"⚠️ "_s + text;
        throw Exception(text, FailureKind::service);
    }
}

QCoro::Task<GifPage> GifService::getTrendingGifs(bool forceRefresh, int page) {
    if (!isConfigured())
        throw Exception(kNotConfigured);
    // Stored with the page later on. fetch() reads the setting itself before it first waits, so
    // both see the same value and the page is filed under the filter it was asked with.
    const QString filter = contentFilterValue();
    // Only page 1 is ever kept. The age is measured on the monotonic clock, so a change of the
    // system time neither prolongs nor ends it. A forced refresh skips the kept page but still
    // replaces it below.
    if (!forceRefresh && page == 1 && trending_ && trending_->filter == filter &&
        clock_.monotonicMs() - trending_->fetchedAtMs < kTrendingCacheMs) {
        co_return GifPage{trending_->gifs, 1, true};
    }
    const QString locale = locale_;
    QCoro::Task<GifPage> fetching =
        fetch(u"/gifs/trending"_s, std::nullopt, page, u"Failed to get trending GIFs: "_s);
    GifPage fetched = co_await std::move(fetching);
    // An answer that arrives after a locale change belongs to the old locale: not kept.
    if (page == 1 && locale == locale_)
        trending_ = Trending{fetched.results, clock_.monotonicMs(), filter};
    co_return fetched;
}

QCoro::Task<GifPage> GifService::searchGifs(QString query, int page) {
    if (!isConfigured())
        throw Exception(kNotConfigured);
    // A blank search gives an empty page without sending a request.
    if (query.trimmed().isEmpty())
        co_return GifPage{};
    QCoro::Task<GifPage> fetching = fetch(u"/gifs/search"_s, query, page, u"Failed to search GIFs: "_s);
    GifPage fetched = co_await std::move(fetching);
    co_return fetched;
}

QCoro::Task<void> GifService::addToRecentSearches(QString query) {
    // Trimming and lower case make repeats meet: with [cats, dogs] kept, adding " Dogs " gives
    // [dogs, cats] and no second entry.
    const QString cleaned = query.trimmed().toLower();
    if (cleaned.isEmpty())
        co_return;
    recentSearches_.removeAll(cleaned);
    recentSearches_.prepend(cleaned);
    while (recentSearches_.size() > kMaxRecentSearches)
        recentSearches_.removeLast();
    // Without an account the list lives in memory only, and the next change of account clears it.
    if (userId_) {
        const QJsonDocument document(QJsonArray::fromStringList(recentSearches_));
        preferences_.setString(accountKey(kRecentKey, *userId_),
                               QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    }
    co_return;
}

void GifService::useAccount(const std::optional<QString>& userId) {
    // Naming the current account again must not reload, or searches made so far would be replaced
    // by the stored copy.
    if (userId == userId_)
        return;
    userId_ = userId;
    // Cleared before anything is read, so the previous account's entries cannot show under the new
    // one, nor after sign-out, when the function ends here.
    recentSearches_.clear();
    favorites_.clear();
    if (!userId)
        return;
    for (const QString& key : {kRecentKey, kFavoritesKey}) {
        const QString own = accountKey(key, *userId);
        // Lists kept under the raw id (an id with characters the encoding changes) move over first,
        // then the device-wide lists from before they were kept per user.
        AccountPrefs::adopt(preferences_, own, key + u'_' + *userId);
        AccountPrefs::adopt(preferences_, own, key);
    }
    // Entries that are not strings are skipped, and the rest of the list is kept.
    if (const std::optional<QJsonArray> searches =
            arrayIn(preferences_.getString(accountKey(kRecentKey, *userId))))
        for (const QJsonValue& value : *searches)
            if (value.isString())
                recentSearches_.append(value.toString());
    // An entry that fromJson() rejects is dropped by itself, so one damaged favourite does not
    // cost the others.
    if (const std::optional<QJsonArray> favorites =
            arrayIn(preferences_.getString(accountKey(kFavoritesKey, *userId))))
        for (const QJsonValue& value : *favorites)
            if (value.isObject())
                if (std::optional<GifResult> gif = GifResult::fromJson(value.toObject()))
                    favorites_.append(std::move(*gif));
}

}  // namespace zt
