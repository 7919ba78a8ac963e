#pragma once
// Which cosmetics the signed-in account owns, what the shop offers at what price, and unlocking
// single items and packs for credits.
//
//     shop.isOwned("border.aurora");  shop.priceOf("border.aurora");
//     co_await shop.unlock("border.aurora");                 // CosmeticUnlockException
//     co_await shop.unlockPack("pack.winter", quote.price);  // PackUnlockException
//
// The last shop answer ("cosmetics_shop"), the offered ids ("offered_cosmetics") and the owned ids
// ("owned_cosmetics") are kept device-wide, so prices, offers and ownership are known at once after
// a restart; offered picture items are handed to the catalogue. `refresh` never fails: it keeps what
// was known and writes a debug line. Ids placed into paths go through HttpService::pathSegment.
// UI thread only; overlapping refreshes each apply their answer as it arrives.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CosmeticsCatalog;
class CreditsService;
class HttpService;

// A text that parses as an ISO 8601 date or date and time → local midnight of that calendar day (in
// UTC when the text names a zone or offset); anything else gives none. Plain dates whose year is not
// four digits ("10000-01-01") read too, so that every day shopDateText writes reads back.
std::optional<QDateTime> parseShopDate(const QJsonValue& value);
// "2025-01-31"; a year past 9999 or before 1 with its own digits and sign ("10000-01-01").
QString shopDateText(const QDateTime& date);

struct ShopOffer {
    QString id;
    int credits = 0;
    std::optional<QString> kind;
    std::optional<QString> name;
    bool still = false;
    std::optional<QDateTime> until;
    std::optional<QDateTime> added;
    std::optional<int> owners;

    QJsonObject toJson() const;
    bool operator==(const ShopOffer&) const = default;
};

struct PackQuote {
    QStringList missing;
    int singleTotal = 0;
    int price = 0;
    // False when the rest of the pack costs more than a price can say: nothing is asked for then.
    bool priced = true;
    bool complete() const { return missing.isEmpty(); }
    bool operator==(const PackQuote&) const = default;
};

struct ShopPack {
    QString id;
    QString name;
    QStringList items;
    int discountPercent = 30;
    QSet<QString> owned;  // as the service saw it
    int creditsSingle = 0;
    int credits = 0;
    int creditsAll = 0;
    std::optional<QDateTime> until;

    // The price of the rest of the pack: the service's figures while the account's ownership of the
    // pack is as the service saw it, else computed (the discounted sum rounded to a multiple of 5).
    PackQuote quote(const QSet<QString>& ownedIds, const std::function<int(const QString&)>& priceOf) const;
    QJsonObject toJson() const;
    bool operator==(const ShopPack&) const = default;
};

struct CosmeticsShop {
    bool shop = false;
    std::map<QString, ShopOffer> offersById;
    QStringList offerOrder;  // answer order
    QList<ShopPack> packs;

    QList<ShopOffer> offers() const;
    // Throws FormatException for a key of a wrong type.
    static CosmeticsShop fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CosmeticsShop&) const = default;
};

enum class CosmeticUnlockFailure { insufficientCredits, notForSale, offline, generic };
enum class PackUnlockFailure { insufficientCredits, notForSale, priceChanged, offline, generic };

class CosmeticUnlockException : public std::exception {
public:
    explicit CosmeticUnlockException(CosmeticUnlockFailure failure,
                                     std::optional<QString> detail = std::nullopt);
    CosmeticUnlockFailure failure() const { return failure_; }
    const std::optional<QString>& detail() const { return detail_; }
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    CosmeticUnlockFailure failure_;
    std::optional<QString> detail_;
    QByteArray what_;
};

class PackUnlockException : public std::exception {
public:
    PackUnlockException(PackUnlockFailure failure, std::optional<int> credits = std::nullopt,
                        std::optional<QString> detail = std::nullopt);
    PackUnlockFailure failure() const { return failure_; }
    const std::optional<int>& credits() const { return credits_; }
    const std::optional<QString>& detail() const { return detail_; }
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    PackUnlockFailure failure_;
    std::optional<int> credits_;
    std::optional<QString> detail_;
    QByteArray what_;
};

class CosmeticsShopService : public QObject {
    Q_OBJECT

public:
    static inline const QString kOwnedKey = QStringLiteral("owned_cosmetics");
    static inline const QString kOfferedKey = QStringLiteral("offered_cosmetics");
    static inline const QString kShopKey = QStringLiteral("cosmetics_shop");

    // The base URL is the credit service's.
    CosmeticsShopService(CosmeticsCatalog& catalog, CreditsService& credits, HttpService& http,
                         prefs::Preferences& preferences, QObject* parent = nullptr);

    QCoro::Task<void> refresh();
    QCoro::Task<void> unlock(QString id);
    // Answers the ids granted.
    QCoro::Task<QStringList> unlockPack(QString packId, int expectedCost);

    // The offered price, else the catalogue's, else 0.
    int priceOf(const QString& id) const;
    bool isOwned(const QString& id) const { return owned_.contains(id); }
    void signedOut();

    const QSet<QString>& owned() const { return owned_; }
    const QHash<QString, int>& prices() const { return prices_; }
    const CosmeticsShop& shop() const { return shop_; }
    // The catalogue the prices fall back to (the shop screens list its items).
    CosmeticsCatalog& catalog() const { return catalog_; }
    // None until an offer list was ever received (or restored).
    const std::optional<QSet<QString>>& offeredIds() const { return offeredIds_; }

Q_SIGNALS:
    void ownedChanged();
    void pricesChanged();
    void shopChanged();

private:
    void setOwned(const QJsonValue& ids);
    QString url(const QString& path) const;

    CosmeticsCatalog& catalog_;
    CreditsService& credits_;
    HttpService& http_;
    prefs::Preferences& preferences_;
    QSet<QString> owned_;
    QHash<QString, int> prices_;
    CosmeticsShop shop_;
    std::optional<QSet<QString>> offeredIds_;
};

}  // namespace zt
