/*
 * Turns the catalogue, the owned set, a price function and the shop answer into a fixed listing,
 * then serves rows, packs and browse results as copies of it. The build collects items kind by
 * kind and indexes them by id first, because packs are then assembled from the items already
 * listed. The row and newest lists filter those items and sort them. Browse filters items and
 * packs together, gathers the facts its sorts need and orders positions rather than entries. The
 * comparators return a negative number when the first argument goes first, and ties fall back to
 * one steady order.
 */
#include "features/shop/domain/shop_listing.h"

#include <algorithm>
#include <numeric>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_decoration.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/utils/display_text.h"

namespace zt {

namespace {

// Local midnight of the calendar day of `date`.
QDateTime midnightOf(const QDateTime& date) {
    return QDateTime(date.date(), QTime(0, 0));
}

// An owned item whose offer has ended has no offer here, so it counts as undated and sorts behind
// dated ones.
std::optional<QDateTime> addedOf(const ShopItemEntry& entry) {
    return entry.offer ? entry.offer->added : std::nullopt;
}

// A pack has no day of its own: it takes the latest day among its pieces. Pieces added 10 and 2
// days ago give 2 days ago; undated pieces are skipped, and a pack with none dated is undated.
std::optional<QDateTime> addedOf(const ShopEntry& entry) {
    if (const auto* item = std::get_if<ShopItemEntry>(&entry)) {
        return addedOf(*item);
    }
    std::optional<QDateTime> latest;
    for (const ShopItemEntry& piece : std::get<ShopPackEntry>(entry).pieces) {
        const std::optional<QDateTime> added = addedOf(piece);
        if (added && (!latest || *added > *latest)) {
            latest = added;
        }
    }
    return latest;
}

// An unknown owner count reads as 0 and so ties with a real 0.
int ownersOf(const ShopItemEntry& entry) {
    return entry.offer ? entry.offer->owners.value_or(0) : 0;
}

// Takes 64 bits because date differences are in milliseconds: 30 days are 2,592,000,000, more than
// a 32-bit int holds. Reducing to -1, 0 or 1 before returning an int keeps the sign right.
int sign(qint64 value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Later dates first; undated after dated; two undated tie.
int compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a && !b) {
        return 0;
    }
    if (!a) {
        return 1;
    }
    if (!b) {
        return -1;
    }
    // b minus a, so a later `a` gives a negative result and goes first.
    return sign(b->toMSecsSinceEpoch() - a->toMSecsSinceEpoch());
}

// A pack counts as owned only when no piece is missing; a partly owned pack is treated as not
// owned.
bool ownedEntry(const ShopEntry& entry) {
    if (const auto* item = std::get_if<ShopItemEntry>(&entry)) {
        return item->owned;
    }
    return std::get<ShopPackEntry>(entry).owned();
}

// What every sort reads of one entry, worked out once per browse.
struct SortFacts {
    bool pack = false;
    int packPosition = 0;
    int kindRank = 0;
    // Restarts at 0 for each kind, so it means something only between entries of equal kindRank.
    int order = 0;
    bool seasonal = false;
    std::optional<QDateTime> added;
    // Stays 0 for packs, so under mostOwned they tie with items nobody is known to own and the
    // steady order puts them ahead of those.
    int owners = 0;
    int price = 0;
    QString key;  // aToZ only
};

// The last tie-breaker: packs before items, packs by position, items by kind and then by order.
// Those values are unique within one listing, so two different entries never compare equal.
int steady(const SortFacts& a, const SortFacts& b) {
    if (a.pack != b.pack) {
        return a.pack ? -1 : 1;
    }
    if (a.pack) {
        return sign(a.packPosition - b.packPosition);
    }
    if (a.kindRank != b.kindRank) {
        return sign(a.kindRank - b.kindRank);
    }
    return sign(a.order - b.order);
}

// Compares by the chosen sort alone; 0 leaves the decision to steady().
int primary(const SortFacts& a, const SortFacts& b, ShopSort sort) {
    switch (sort) {
        case ShopSort::featured:
            if (a.pack && b.pack) {
                return a.seasonal == b.seasonal ? 0 : (a.seasonal ? -1 : 1);
            }
            if (!a.pack && !b.pack) {
                const int added = compareDates(a.added, b.added);
                // With the same added day the item with more owners leads: of two items added 10
                // days ago, one with 50 owners comes before one with 5.
                return added != 0 ? added : sign(b.owners - a.owners);
            }
            // A pack against an item is left to steady(), which puts the pack first.
            return 0;
        case ShopSort::newest:
            return compareDates(a.added, b.added);
        case ShopSort::mostOwned:
            return sign(b.owners - a.owners);
        case ShopSort::priceLow:
            return sign(a.price - b.price);
        case ShopSort::priceHigh:
            return sign(b.price - a.price);
        case ShopSort::aToZ:
            return sign(a.key.compare(b.key));
    }
    return 0;
}

}  // namespace

// This order drives the build, the ranks and every tie between kinds, so moving a kind here moves
// it in all of them. A kind left out is never visited by the build.
const QList<CosmeticKind>& shopKindOrder() {
    static const QList<CosmeticKind> order{CosmeticKind::border,        CosmeticKind::avatarEffect,
                                           CosmeticKind::profileEffect, CosmeticKind::cardFrame,
                                           CosmeticKind::bubble,        CosmeticKind::nameplate};
    return order;
}

// An absent kind ranks one past the last, so it would sort behind those sold.
int shopKindRank(CosmeticKind kind) {
    const qsizetype at = shopKindOrder().indexOf(kind);
    return at < 0 ? int(shopKindOrder().size()) : int(at);
}

QDateTime shopToday() {
    return midnightOf(QDateTime::currentDateTime());
}

// The painter test used by the shorter build(). Borders and avatar effects share one class but
// have separate checks.
bool shopDraws(const CosmeticItem& item) {
    switch (item.kind) {
        case CosmeticKind::border:
            return cosmetics::AvatarDecoration::drawsBorder(item.id);
        case CosmeticKind::avatarEffect:
            return cosmetics::AvatarDecoration::drawsEffect(item.id);
        case CosmeticKind::profileEffect:
            return cosmetics::ProfileEffectLayer::draws(item.id);
        case CosmeticKind::cardFrame:
            return cosmetics::CardFrameDecoration::draws(item.id);
        case CosmeticKind::bubble:
            return cosmetics::BubbleDecoration::draws(std::optional<QString>(item.id));
        case CosmeticKind::nameplate:
            return NameplateDecoration::draws(item.id);
        case CosmeticKind::nameFont:
        case CosmeticKind::nameFrame:
            return false;
    }
    return false;
}

// Without a live offer nothing is new, even an owned item added yesterday. Added on 1 March, an
// item is new on 29 April (59 days) but not on 30 April (60 days).
bool ShopItemEntry::isNewOn(const QDateTime& day) const {
    if (!offer || !offer->added) {
        return false;
    }
    // Calendar days, not elapsed time: across a spring clock change two midnights 60 days apart
    // are an hour short of 60 × 24 hours.
    return offer->added->date().daysTo(day.date()) < 60;
}

QString ShopShelf::key() const {
    if (packs) {
        return QStringLiteral("packs");
    }
    return kind ? wireName(*kind) : QStringLiteral("all");
}

QString nameOf(ShopSort sort) {
    switch (sort) {
        case ShopSort::featured:
            return QStringLiteral("featured");
        case ShopSort::newest:
            return QStringLiteral("newest");
        case ShopSort::mostOwned:
            return QStringLiteral("mostOwned");
        case ShopSort::priceLow:
            return QStringLiteral("priceLow");
        case ShopSort::priceHigh:
            return QStringLiteral("priceHigh");
        case ShopSort::aToZ:
            return QStringLiteral("aToZ");
    }
    return {};
}

QString nameOf(ShopMotion motion) {
    switch (motion) {
        case ShopMotion::any:
            return QStringLiteral("any");
        case ShopMotion::animated:
            return QStringLiteral("animated");
        case ShopMotion::still:
            return QStringLiteral("still");
    }
    return {};
}

QString nameOf(ShopOwnership ownership) {
    switch (ownership) {
        case ShopOwnership::any:
            return QStringLiteral("any");
        case ShopOwnership::notOwned:
            return QStringLiteral("notOwned");
        case ShopOwnership::owned:
            return QStringLiteral("owned");
    }
    return {};
}

// The reference points into `entry` and lives only as long as it does. Passing a bare
// ShopItemEntry or ShopPackEntry creates a temporary variant, so the name must then be copied
// within the same expression.
const QString& nameOf(const ShopEntry& entry) {
    if (const auto* item = std::get_if<ShopItemEntry>(&entry)) {
        return item->item.name;
    }
    return std::get<ShopPackEntry>(entry).pack.name;
}

bool isPack(const ShopEntry& entry) {
    return std::holds_alternative<ShopPackEntry>(entry);
}

// The day is fixed here: a listing kept past midnight goes on showing the old day's offers until a
// new one is built.
ShopListing ShopListing::build(const CosmeticsCatalog& catalog, const QSet<QString>& owned,
                               const PriceOf& priceOf, const CosmeticsShop& shop) {
    return build(catalog, owned, priceOf, shop, shopDraws, shopToday());
}

ShopListing ShopListing::build(const CosmeticsCatalog& catalog, const QSet<QString>& owned,
                               const PriceOf& priceOf, const CosmeticsShop& shop, const Draws& draws,
                               const QDateTime& today) {
    ShopListing listing;
    listing.today_ = midnightOf(today);
    const QDate day = listing.today_.date();
    for (CosmeticKind kind : shopKindOrder()) {
        // Counts only items that are listed, so skipped ones leave no gaps: with the first of
        // three dropped, the others get 0 and 1.
        int counter = 0;
        for (const CosmeticItem& item : catalog.ofKind(kind)) {
            const auto found = shop.offersById.find(item.id);
            const ShopOffer* offer = found == shop.offersById.end() ? nullptr : &found->second;
            // An offer whose last day is today is still live.
            const bool live = offer && (!offer->until || offer->until->date() >= day);
            const bool isOwned = owned.contains(item.id);
            // Being owned stands in for a live offer, but nothing stands in for a painter.
            if ((!live && !isOwned) || !draws(item)) {
                continue;
            }
            ShopItemEntry entry;
            entry.item = item;
            // Only a live offer is copied, so an empty `offer` means not on sale. rowOf(),
            // newest() and browse() rely on this.
            if (live) {
                entry.offer = *offer;
            }
            // An expired offer of an owned item still names what it cost.
            entry.price = offer ? offer->credits : priceOf(item.id);
            entry.owned = isOwned;
            entry.order = counter++;
            // Must run before the append, while size() is still the index the entry is about to
            // get. Indexes, unlike pointers, stay valid when the list grows or the listing is
            // copied.
            listing.byId_.insert(item.id, listing.items_.size());
            listing.items_.append(std::move(entry));
        }
    }
    for (const ShopPack& pack : shop.packs) {
        if (pack.items.isEmpty() || (pack.until && pack.until->date() < day)) {
            continue;
        }
        ShopPackEntry entry;
        bool whole = true;
        for (const QString& id : pack.items) {
            // Looks among the listed items, not the offers, so an owned piece no longer sold keeps
            // its pack whole, while one unlisted piece drops the pack.
            const auto at = listing.byId_.constFind(id);
            if (at == listing.byId_.cend()) {
                whole = false;
                break;
            }
            entry.pieces.append(listing.items_.at(*at));
        }
        if (!whole) {
            continue;
        }
        entry.pack = pack;
        entry.quote = pack.quote(owned, priceOf);
        // Counts kept packs only, so packs dropped above leave no gaps in the positions.
        entry.position = int(listing.packs_.size());
        listing.packs_.append(std::move(entry));
    }
    return listing;
}

std::optional<ShopItemEntry> ShopListing::operator[](const QString& itemId) const {
    const auto at = byId_.constFind(itemId);
    if (at == byId_.cend()) {
        return std::nullopt;
    }
    return items_.at(*at);
}

QList<ShopItemEntry> ShopListing::newest() const {
    QList<ShopItemEntry> list;
    for (const ShopItemEntry& entry : items_) {
        if (entry.offer && !entry.offer->until && entry.isNewOn(today_)) {
            list.append(entry);
        }
    }
    // The comparator's negative result becomes the "less than" the sort expects.
    std::stable_sort(list.begin(), list.end(),
                     [](const ShopItemEntry& a, const ShopItemEntry& b) { return byNewest(a, b) < 0; });
    return list;
}

// First in the answer's order, which need not be the pack that ends soonest.
std::optional<ShopPackEntry> ShopListing::seasonal() const {
    for (const ShopPackEntry& entry : packs_) {
        if (entry.pack.until) {
            return entry;
        }
    }
    return std::nullopt;
}

QList<ShopPackEntry> ShopListing::yearRound() const {
    QList<ShopPackEntry> list;
    for (const ShopPackEntry& entry : packs_) {
        if (!entry.pack.until) {
            list.append(entry);
        }
    }
    return list;
}

QList<ShopItemEntry> ShopListing::rowOf(CosmeticKind kind) const {
    QList<ShopItemEntry> list;
    for (const ShopItemEntry& entry : items_) {
        // The offer check keeps out owned items that are no longer sold.
        if (entry.item.kind == kind && entry.offer) {
            list.append(entry);
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ShopItemEntry& a, const ShopItemEntry& b) { return byMostOwned(a, b) < 0; });
    return list;
}

std::optional<ShopPackEntry> ShopListing::pack(const QString& id) const {
    for (const ShopPackEntry& entry : packs_) {
        if (entry.pack.id == id) {
            return entry;
        }
    }
    return std::nullopt;
}

QList<ShopPackEntry> ShopListing::packsHolding(const QString& itemId) const {
    QList<ShopPackEntry> list;
    for (const ShopPackEntry& entry : packs_) {
        if (entry.pack.items.contains(itemId)) {
            list.append(entry);
        }
    }
    return list;
}

// The same order steady() gives two items; change both together, or rows and browse will break
// ties differently.
int ShopListing::steadyItems(const ShopItemEntry& a, const ShopItemEntry& b) {
    const int kinds = shopKindRank(a.item.kind) - shopKindRank(b.item.kind);
    return kinds != 0 ? sign(kinds) : sign(a.order - b.order);
}

// Works on whole entries, so packs compare by their latest piece. Unlike byNewest() it has no
// fallback and returns 0 on a tie.
int ShopListing::compareAdded(const ShopEntry& a, const ShopEntry& b) {
    return compareDates(addedOf(a), addedOf(b));
}

int ShopListing::byNewest(const ShopItemEntry& a, const ShopItemEntry& b) {
    const int added = compareDates(addedOf(a), addedOf(b));
    return added != 0 ? added : steadyItems(a, b);
}

int ShopListing::byMostOwned(const ShopItemEntry& a, const ShopItemEntry& b) {
    const int owners = ownersOf(b) - ownersOf(a);
    return owners != 0 ? sign(owners) : steadyItems(a, b);
}

// Filters first, then works out the sort facts, then sorts. Every filter must pass, and packs
// precede items in the unsorted result.
QList<ShopEntry> ShopListing::browse(ShopMotion motion, ShopOwnership ownership, const QString& query,
                                     const ShopShelf& shelf, ShopSort sort) const {
    const QString trimmed = query.trimmed();
    const auto passes = [&](const ShopEntry& entry) {
        // A query of blanks only is empty after trimming and filters nothing.
        if (!trimmed.isEmpty() && !matchesSearch(nameOf(entry), trimmed, true)) {
            return false;
        }
        if (ownership == ShopOwnership::owned && !ownedEntry(entry)) {
            return false;
        }
        if (ownership == ShopOwnership::notOwned && ownedEntry(entry)) {
            return false;
        }
        if (motion == ShopMotion::any) {
            return true;
        }
        const auto* item = std::get_if<ShopItemEntry>(&entry);
        if (!item) {
            return false;  // packs never pass a motion filter
        }
        // An item without a live offer is never still(), so owned items no longer sold pass as
        // animated.
        return (motion == ShopMotion::still) == item->still();
    };

    QList<ShopEntry> result;
    // A shelf for one kind leaves packs out and the pack shelf leaves items out; the "all" shelf
    // sets neither and gets both.
    if (!shelf.kind) {
        for (const ShopPackEntry& entry : packs_) {
            ShopEntry candidate(entry);
            if (passes(candidate)) {
                result.append(std::move(candidate));
            }
        }
    }
    if (!shelf.packs) {
        for (const ShopItemEntry& entry : items_) {
            if (shelf.kind && entry.item.kind != *shelf.kind) {
                continue;
            }
            // Owned items no longer sold show only under the owned filter.
            if (!entry.offer && ownership != ShopOwnership::owned) {
                continue;
            }
            ShopEntry candidate(entry);
            if (passes(candidate)) {
                result.append(std::move(candidate));
            }
        }
    }

    // Runs parallel to `result`: facts.at(i) describes result[i], so neither list may be reordered
    // before the sort is done.
    QList<SortFacts> facts;
    facts.reserve(result.size());
    for (const ShopEntry& entry : result) {
        SortFacts f;
        if (const auto* item = std::get_if<ShopItemEntry>(&entry)) {
            f.kindRank = shopKindRank(item->item.kind);
            f.order = item->order;
            f.added = addedOf(*item);
            f.owners = ownersOf(*item);
            f.price = item->price;
        } else {
            const ShopPackEntry& pack = std::get<ShopPackEntry>(entry);
            f.pack = true;
            f.packPosition = pack.position;
            f.seasonal = pack.pack.until.has_value();
            f.added = addedOf(entry);
            // A complete pack with a creditsAll of 35 therefore lands between items priced 30 and
            // 40.
            f.price = pack.shownPrice();
        }
        // The key is built only for the sort that reads it, and once per entry rather than in each
        // comparison.
        if (sort == ShopSort::aToZ) {
            f.key = sortKey(nameOf(entry));
        }
        facts.append(std::move(f));
    }
    // Sorts positions instead of entries, which keeps `facts` and `result` aligned and avoids
    // moving large entries about during the sort.
    QList<qsizetype> order(result.size());
    std::iota(order.begin(), order.end(), 0);
    // std::sort may reorder equal elements, but steady() leaves no two entries equal, so the
    // outcome is repeatable.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int first = primary(facts.at(a), facts.at(b), sort);
        return (first != 0 ? first : steady(facts.at(a), facts.at(b))) < 0;
    });
    QList<ShopEntry> sorted;
    sorted.reserve(result.size());
    for (qsizetype at : order) {
        // Each position occurs once in `order`, so no entry is moved from twice.
        sorted.append(std::move(result[at]));
    }
    return sorted;
}

}  // namespace zt
