#pragma once
// The shop at one moment: what is on sale today, what the account owns, what each pack costs it
// now, what is new, and every order the shop screens show things in. Screens never read the shop
// answer directly; they read a listing built from the catalogue, the owned set, the price function
// and the answer.
//
//     const ShopListing listing = ShopListing::build(catalog, shop.owned(), priceOf, shop.shop());
//     listing.rowOf(CosmeticKind::border);                  // live offers, most owned first
//     listing.browse(ShopMotion::any, ShopOwnership::any, u"frost"_s, ShopShelf::all(), ShopSort::aToZ);
//
// A listing is a value: it is never changed after it is built (copies share their lists). Dates
// are calendar days at local midnight; "today" is read when the listing is built. Name fonts and
// name frames are never listed.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"

namespace zt {

// The six kinds the shop sells, in the shop's order (card frames before chat bubbles).
const QList<CosmeticKind>& shopKindOrder();
// The position of `kind` in the shop's order; 6 for a kind the shop does not sell.
int shopKindRank(CosmeticKind kind);

// Today at local midnight.
QDateTime shopToday();
// Whether the painter registry of the item's kind has a painter for its id.
bool shopDraws(const CosmeticItem& item);

struct ShopItemEntry {
    CosmeticItem item;
    std::optional<ShopOffer> offer;  // the live offer; none when not on sale today
    int price = 0;                   // the answer's offer credits when there is an offer, else priceOf
    bool owned = false;
    int order = 0;  // among the listed items of the same kind

    // A live offer with an `added` day less than 60 calendar days before `day` (a later day counts).
    bool isNewOn(const QDateTime& day) const;
    bool still() const { return offer && offer->still; }
    bool operator==(const ShopItemEntry&) const = default;
};

struct ShopPackEntry {
    ShopPack pack;
    PackQuote quote;
    QList<ShopItemEntry> pieces;  // in pack order
    int position = 0;             // in the listing's pack list

    bool owned() const { return quote.missing.isEmpty(); }
    int ownedCount() const { return int(pieces.size() - quote.missing.size()); }
    // What the browse price sorts read: the quote while pieces are missing, else `credits_all`.
    int shownPrice() const { return owned() ? pack.creditsAll : quote.price; }
    bool operator==(const ShopPackEntry&) const = default;
};

using ShopEntry = std::variant<ShopItemEntry, ShopPackEntry>;

// One shelf of the browse screen: all, packs, or one kind.
struct ShopShelf {
    std::optional<CosmeticKind> kind;
    bool packs = false;

    static ShopShelf all() { return {}; }
    static ShopShelf packShelf() { return {std::nullopt, true}; }
    static ShopShelf of(CosmeticKind kind) { return {kind, false}; }
    // "all", "packs" or the kind's wire name.
    QString key() const;
    bool operator==(const ShopShelf&) const = default;
};

enum class ShopSort { featured, newest, mostOwned, priceLow, priceHigh, aToZ };
enum class ShopMotion { any, animated, still };
enum class ShopOwnership { any, notOwned, owned };

// "featured", "newest", …: the value's name.
QString nameOf(ShopSort sort);
QString nameOf(ShopMotion motion);
QString nameOf(ShopOwnership ownership);

class ShopListing {
public:
    using PriceOf = std::function<int(const QString&)>;
    using Draws = std::function<bool(const CosmeticItem&)>;

    ShopListing() = default;

    static ShopListing build(const CosmeticsCatalog& catalog, const QSet<QString>& owned,
                             const PriceOf& priceOf, const CosmeticsShop& shop);
    // With the painter test and today given (tests, benchmarks).
    static ShopListing build(const CosmeticsCatalog& catalog, const QSet<QString>& owned,
                             const PriceOf& priceOf, const CosmeticsShop& shop, const Draws& draws,
                             const QDateTime& today);

    const QList<ShopItemEntry>& items() const { return items_; }
    const QList<ShopPackEntry>& packs() const { return packs_; }
    const QDateTime& today() const { return today_; }

    // The entry of that item id, or none.
    std::optional<ShopItemEntry> operator[](const QString& itemId) const;
    bool isEmpty() const { return items_.isEmpty() && packs_.isEmpty(); }

    // Live offers without an end day that are new today, newest first.
    QList<ShopItemEntry> newest() const;
    // The first pack with an end day, or none.
    std::optional<ShopPackEntry> seasonal() const;
    // The packs without an end day, in pack order.
    QList<ShopPackEntry> yearRound() const;
    // The live offers of the kind, most owned first.
    QList<ShopItemEntry> rowOf(CosmeticKind kind) const;
    std::optional<ShopPackEntry> pack(const QString& id) const;
    QList<ShopPackEntry> packsHolding(const QString& itemId) const;

    // The filtered and sorted entries of the browse screen.
    QList<ShopEntry> browse(ShopMotion motion, ShopOwnership ownership, const QString& query,
                            const ShopShelf& shelf, ShopSort sort) const;

    // The comparators the orders above are made of (negative: `a` first).
    static int steadyItems(const ShopItemEntry& a, const ShopItemEntry& b);
    static int compareAdded(const ShopEntry& a, const ShopEntry& b);
    static int byNewest(const ShopItemEntry& a, const ShopItemEntry& b);
    static int byMostOwned(const ShopItemEntry& a, const ShopItemEntry& b);

private:
    QList<ShopItemEntry> items_;
    QList<ShopPackEntry> packs_;
    QHash<QString, qsizetype> byId_;
    QDateTime today_;
};

const QString& nameOf(const ShopEntry& entry);
bool isPack(const ShopEntry& entry);

}  // namespace zt
