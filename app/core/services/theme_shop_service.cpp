/*
 * Tracks which paid themes the account owns and what they cost, and buys them with credits.
 * Ownership starts from the preferences and prices from the catalog; a refresh or an unlock then
 * writes the service's owned list through one function that updates the preferences, the set in
 * memory and the listeners together. Two counters, one raised at sign-out and one at each
 * ownership write, let a refresh recognise that its answer was overtaken while it waited.
 * Reconciling builds on a refresh: it puts a selected theme back to automatic only after an answer
 * was applied in full.
 */
#include "core/services/theme_shop_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/errors/error_messages.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/theme/theme_cubit.h"
#include "features/chat/domain/json_values.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcThemeShop, "zt.themes.shop")

namespace {

// Whole credits within 64 bits; a fraction, a number out of range or another type is a fault of the
// answer.
qint64 wholeCredits(const QJsonValue& value) {
    const std::optional<qint64> n = wire::wholeNumber(value);
    if (!n) {
        throw std::runtime_error("a number has a wrong type");
    }
    return *n;
}

// A price: whole credits from 0 up within 32 bits.
int price(const QJsonValue& value) {
    const std::optional<int> n = wire::countInt(value);
    if (!n) {
        throw std::runtime_error("a price has a wrong type");
    }
    return *n;
}

// Missing and null both read as an empty list, which callers store as owning nothing; another
// type, or one element that is not a text, throws before anything is stored.
QStringList idsOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isArray()) {
        throw std::runtime_error("\"owned\" is not a list");
    }
    QStringList ids;
    for (const QJsonValue& id : value.toArray()) {
        if (!id.isString()) {
            throw std::runtime_error("an owned id is not a text");
        }
        ids.append(id.toString());
    }
    return ids;
}

// The service's "error", else "message", when the body is an object holding one as text.
std::optional<QString> messageOf(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    for (const char* key : {"error", "message"}) {
        const QJsonValue value = document.object().value(QLatin1String(key));
        if (value.isString()) {
            return value.toString();
        }
    }
    return std::nullopt;
}

}  // namespace

QString toString(ThemeUnlockFailure failure) {
    switch (failure) {
        case ThemeUnlockFailure::insufficientCredits:
            return QStringLiteral("ThemeUnlockFailure.insufficientCredits");
        case ThemeUnlockFailure::notForSale:
            return QStringLiteral("ThemeUnlockFailure.notForSale");
        case ThemeUnlockFailure::offline:
            return QStringLiteral("ThemeUnlockFailure.offline");
        case ThemeUnlockFailure::generic:
            return QStringLiteral("ThemeUnlockFailure.generic");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

// The text for what_ is built by toString(), which reads failure_ and message_, so both must be
// declared before what_ in the class.
ThemeUnlockException::ThemeUnlockException(ThemeUnlockFailure failure, std::optional<QString> message)
    : failure_(failure), message_(std::move(message)), what_(toString().toUtf8()) {}

QString ThemeUnlockException::toString() const {
    return QStringLiteral("ThemeUnlockException(%1, %2)")
        .arg(zt::toString(failure_), message_.value_or(QStringLiteral("null")));
}

ThemeShopService::ThemeShopService(ThemeCatalog catalog, CreditsService& credits, HttpService& http,
                                   prefs::Preferences& preferences, ThemeCubit& cubit, QObject* parent)
    : QObject(parent),
      catalog_(std::move(catalog)),
      credits_(credits),
      http_(http),
      preferences_(preferences),
      cubit_(cubit) {
    // Catalog prices stand until a refresh brings offers.
    for (const ThemeSpec& spec : catalog_.paid()) {
        prices_.insert(spec.id, int(spec.price));
    }
    // The stored list lets isOwned() answer before the first refresh, and without a network.
    const QStringList stored = preferences_.getStringList(kOwnedKey).value_or(QStringList());
    owned_ = QSet<QString>(stored.begin(), stored.end());
}

bool ThemeShopService::isOwned(const QString& themeId) const {
    // The catalog is asked first, so an id it doesn't know is not owned even when the service
    // listed it. Such ids still stay in the stored list.
    const ThemeSpec* spec = catalog_.byId(themeId);
    if (!spec) {
        return false;
    }
    return spec->isFree() || owned_.contains(themeId);
}

int ThemeShopService::priceOf(const QString& themeId) const {
    // Offers replace the whole price table, so a theme they leave out falls through to its catalog
    // price; an id unknown to both costs 0.
    const auto price = prices_.constFind(themeId);
    if (price != prices_.cend()) {
        return *price;
    }
    const ThemeSpec* spec = catalog_.byId(themeId);
    return spec ? int(spec->price) : 0;
}

QString ThemeShopService::baseUrl() const {
    return credits_.baseUrl();
}

void ThemeShopService::storeOwned(const QStringList& ids) {
    // Counted even when the ids turn out to be the same, since a refresh compares only the count.
    ++ownedWrites_;
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // std::unique drops only neighbouring duplicates, hence the sort before it: b, a, b becomes a,
    // b.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const QSet<QString> next(sorted.begin(), sorted.end());
    preferences_.setStringList(kOwnedKey, sorted);
    const bool changed = next != owned_;
    // Set before the signal, so that listeners calling isOwned() see the new ownership.
    owned_ = next;
    if (changed) {
        Q_EMIT ownedThemesChanged();
    }
}

QCoro::Task<bool> ThemeShopService::refresh() {
    const QString base = baseUrl();
    if (base.isEmpty()) {
        co_return false;
    }
    QPointer<ThemeShopService> self(this);
    // Both counts are taken before the request leaves. If ownedWrites_ is 3 here and an unlock
    // stores its list during the wait, it is 4 on return and this answer is dropped.
    const int generation = generation_;
    const int writes = ownedWrites_;
    try {
        QCoro::Task<HttpResponse> request = http_.get(base + QStringLiteral("/themes"));
        const HttpResponse response = co_await std::move(request);
        // The service may have been destroyed during the wait; no member may be touched before
        // this check.
        if (!self) {
            co_return false;
        }
        if (response.statusCode != 200) {
            qCInfo(lcThemeShop).noquote() << "⚠️ Themes: GET /themes →" << response.statusCode;
            co_return false;
        }
        // A sign-out came in between, so the answer belongs to the account that left.
        if (generation_ != generation) {
            co_return false;
        }
        if (ownedWrites_ != writes) {
            // An unlock (or another answer) wrote ownership after this request left: this answer
            // may not know of it yet.
            co_return false;
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
        if (!document.isObject()) {
            throw std::runtime_error("the answer is not a JSON object");
        }
        const QJsonObject body = document.object();
        storeOwned(idsOf(body.value(QStringLiteral("owned"))));
        const QJsonValue offers = body.value(QStringLiteral("offers"));
        if (!offers.isUndefined() && !offers.isNull() && !offers.isArray()) {
            throw std::runtime_error("\"offers\" is not a list");
        }
        // A missing or empty list keeps the current prices.
        if (!offers.toArray().isEmpty()) {
            // Filled aside and swapped in whole, so a malformed offer throws with prices_
            // untouched. An id offered twice takes its last price.
            QHash<QString, int> next;
            for (const QJsonValue& offer : offers.toArray()) {
                const QJsonObject object = offer.toObject();
                const QJsonValue id = object.value(QStringLiteral("id"));
                if (!offer.isObject() || !id.isString()) {
                    throw std::runtime_error("an offer has a wrong type");
                }
                next.insert(id.toString(), price(object.value(QStringLiteral("credits"))));
            }
            if (next != prices_) {
                prices_ = next;
                Q_EMIT pricesChanged();
            }
        }
        const QJsonValue balance = body.value(QStringLiteral("balance"));
        if (!balance.isUndefined() && !balance.isNull()) {
            credits_.applyBalance(wholeCredits(balance));
        }
        co_return true;
    } catch (const std::exception& e) {
        qCInfo(lcThemeShop).noquote() << "⚠️ Themes: could not refresh ownership:" << e.what();
        co_return false;
    }
}

// The id is taken by value because it is read again after the waits, when a caller's reference
// might be gone.
QCoro::Task<void> ThemeShopService::unlock(QString themeId) {
    QPointer<ThemeShopService> self(this);
    HttpResponse response;
    try {
        const QString url = baseUrl() + QStringLiteral("/themes/") + HttpService::pathSegment(themeId) +
                            QStringLiteral("/unlock");
        QCoro::Task<HttpResponse> request = http_.post(url);
        response = co_await std::move(request);
    } catch (const std::exception& e) {
        throw ThemeUnlockException(
            ErrorMessages::isNetworkError(e) ? ThemeUnlockFailure::offline : ThemeUnlockFailure::generic,
            QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return;
    }
    switch (response.statusCode) {
        case 200: {
            const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
            if (!document.isObject()) {
                throw std::runtime_error("the unlock answer is not a JSON object");
            }
            const QJsonObject body = document.object();
            storeOwned(idsOf(body.value(QStringLiteral("owned"))));
            const QJsonValue balance = body.value(QStringLiteral("new_balance"));
            if (!balance.isUndefined() && !balance.isNull()) {
                credits_.applyBalance(wholeCredits(balance));
            }
            // Without a usable "credits_spent" the known price is reported instead.
            Analytics::creditsSpent(CreditItem::appTheme,
                                    wire::wholeNumber(body.value(QStringLiteral("credits_spent")))
                                        .value_or(qint64(priceOf(themeId))));
            co_return;
        }
        case 402:
            throw ThemeUnlockException(ThemeUnlockFailure::insufficientCredits, messageOf(response.body));
        case 404:
            throw ThemeUnlockException(ThemeUnlockFailure::notForSale, messageOf(response.body));
        case 409: {
            // A conflict may mean the theme is already owned, so ownership is fetched again and
            // decides: owned now counts as success. The refresh result is not needed, as isOwned()
            // also sees a list that another answer stored meanwhile.
            QCoro::Task<bool> refreshing = refresh();
            co_await std::move(refreshing);
            if (self && isOwned(themeId)) {
                co_return;
            }
            throw ThemeUnlockException(ThemeUnlockFailure::generic);
        }
        default:
            throw ThemeUnlockException(ThemeUnlockFailure::generic,
                                       QStringLiteral("HTTP %1").arg(response.statusCode));
    }
}

QCoro::Task<void> ThemeShopService::reconcile() {
    QPointer<ThemeShopService> self(this);
    const int generation = generation_;
    QCoro::Task<bool> refreshing = refresh();
    const bool fresh = co_await std::move(refreshing);
    // A failed refresh leaves the selection alone, so being offline doesn't take a theme away. The
    // generation is compared again because listeners run during the refresh and may sign out.
    if (!self || !fresh || generation_ != generation) {
        co_return;
    }
    // Read after the wait, so a theme picked meanwhile is the one judged.
    const QString selected = cubit_.state().selectedId;
    if (selected != ThemeState::kAuto && !isOwned(selected)) {
        qCInfo(lcThemeShop).noquote() << "🎨 Themes:" << selected << "is not owned by this account, reverting";
        QCoro::Task<void> selecting = cubit_.select(ThemeState::kAuto);
        co_await std::move(selecting);
    }
}

void ThemeShopService::signedOut() {
    // Raised before the store, so a refresh that a listener starts from ownedThemesChanged already
    // counts for the new generation.
    ++generation_;
    storeOwned({});
}

}  // namespace zt
