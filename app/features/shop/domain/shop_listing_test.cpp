// The shop listing over an in-memory catalogue and shop answer: what is live (an end day of today
// and of yesterday), what an owned item no longer sold keeps, which packs drop (an unoffered piece,
// empty, expired), items without a painter, `order` per kind with new items first, the pack quote
// with the service's owned set and another, the rows and the newest list, and browse: the featured
// order, ties falling back to the steady order, the packs shelf under a motion filter, the ownership
// filters, blank and accented queries, the price sorts of a complete pack and A to Z. Newness counts
// calendar days, also across a clock change (Europe/Berlin).

#include "features/shop/domain/shop_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QDateTime kToday(QDate(2026, 12, 27), QTime(0, 0));

QDateTime daysFromToday(int days) {
    return kToday.addDays(days);
}

ShopOffer offer(const QString& id, int credits, std::optional<int> addedDaysAgo = std::nullopt,
                std::optional<int> owners = std::nullopt, std::optional<int> untilInDays = std::nullopt,
                bool still = false) {
    ShopOffer o;
    o.id = id;
    o.credits = credits;
    o.owners = owners;
    o.still = still;
    if (addedDaysAgo) {
        o.added = daysFromToday(-*addedDaysAgo);
    }
    if (untilInDays) {
        o.until = daysFromToday(*untilInDays);
    }
    return o;
}

ShopPack pack(const QString& id, const QString& name, const QStringList& items,
              std::optional<int> untilInDays = std::nullopt) {
    ShopPack p;
    p.id = id;
    p.name = name;
    p.items = items;
    if (untilInDays) {
        p.until = daysFromToday(*untilInDays);
    }
    return p;
}

class ShopListingTest : public ::testing::Test {
protected:
    ShopListingTest()
        : catalog_({{u"border.a"_s, CosmeticKind::border, u"Árbol"_s, 100},
                    {u"border.b"_s, CosmeticKind::border, u"Beacon"_s, 50},
                    {u"border.c"_s, CosmeticKind::border, u"Cinder"_s, 30},
                    {u"border.d"_s, CosmeticKind::border, u"Dune"_s, 40},
                    {u"bubble.a"_s, CosmeticKind::bubble, u"Aqua"_s, 20},
                    {u"card.a"_s, CosmeticKind::cardFrame, u"Gilded"_s, 80},
                    {u"font.bold"_s, CosmeticKind::nameFont, u"Bold"_s, 60}},
                   NewItems({{u"border"_s, {u"border.c"_s}}})) {}

    ShopListing build() const {
        const auto priceOf = [this](const QString& id) {
            const std::optional<CosmeticItem> item = catalog_.byId(id);
            return item ? item->price : 0;
        };
        return ShopListing::build(
            catalog_, owned_, priceOf, shop_,
            [this](const CosmeticItem& item) { return !undrawn_.contains(item.id); }, kToday);
    }
    void offerAll() {
        for (const CosmeticItem& item : catalog_.items()) {
            add(offer(item.id, item.price));
        }
    }
    void add(const ShopOffer& o) { shop_.offersById[o.id] = o; }

    static QStringList ids(const QList<ShopItemEntry>& entries) {
        QStringList list;
        for (const ShopItemEntry& entry : entries) {
            list.append(entry.item.id);
        }
        return list;
    }
    static QStringList ids(const QList<ShopEntry>& entries) {
        QStringList list;
        for (const ShopEntry& entry : entries) {
            list.append(isPack(entry) ? std::get<ShopPackEntry>(entry).pack.id
                                      : std::get<ShopItemEntry>(entry).item.id);
        }
        return list;
    }
    static QStringList packIds(const QList<ShopPackEntry>& entries) {
        QStringList list;
        for (const ShopPackEntry& entry : entries) {
            list.append(entry.pack.id);
        }
        return list;
    }

    CosmeticsCatalog catalog_;
    CosmeticsShop shop_;
    QSet<QString> owned_;
    QSet<QString> undrawn_;
};

TEST_F(ShopListingTest, AnOfferEndingTodayIsLiveAndOneEndedYesterdayListsOnlyWhatIsOwned) {
    add(offer(u"border.a"_s, 90, 3, 10, 0));   // last day today
    add(offer(u"border.b"_s, 45, 3, 10, -1));  // ended yesterday, owned
    add(offer(u"border.d"_s, 35, 3, 10, -1));  // ended yesterday, not owned
    owned_ = {u"border.b"_s};
    const ShopListing listing = build();

    ASSERT_TRUE(listing[u"border.a"_s]);
    EXPECT_TRUE(listing[u"border.a"_s]->offer.has_value());
    const std::optional<ShopItemEntry> expired = listing[u"border.b"_s];
    ASSERT_TRUE(expired);
    EXPECT_FALSE(expired->offer.has_value());
    EXPECT_EQ(expired->price, 45);  // the expired offer still names its credits
    EXPECT_FALSE(expired->isNewOn(kToday));
    EXPECT_FALSE(listing[u"border.d"_s]);
    // Not in the row or the newest list, and only under the owned filter.
    EXPECT_EQ(ids(listing.rowOf(CosmeticKind::border)), QStringList{u"border.a"_s});
    EXPECT_TRUE(listing.newest().isEmpty());  // border.a has an end day
    EXPECT_EQ(
        ids(listing.browse(ShopMotion::any, ShopOwnership::any, {}, ShopShelf::all(), ShopSort::featured)),
        QStringList{u"border.a"_s});
    EXPECT_EQ(
        ids(listing.browse(ShopMotion::any, ShopOwnership::owned, {}, ShopShelf::all(), ShopSort::featured)),
        QStringList{u"border.b"_s});
    EXPECT_TRUE(listing
                    .browse(ShopMotion::any, ShopOwnership::notOwned, u"Beacon"_s, ShopShelf::all(),
                            ShopSort::featured)
                    .isEmpty());
}

TEST_F(ShopListingTest, PacksDropWhenEmptyExpiredOrHoldingAnUnlistedPiece) {
    offerAll();
    shop_.offersById.erase(u"border.d"_s);
    undrawn_ = {u"card.a"_s};
    shop_.packs = {pack(u"p.whole"_s, u"Whole"_s, {u"border.a"_s, u"bubble.a"_s}),
                   pack(u"p.unoffered"_s, u"Unoffered"_s, {u"border.a"_s, u"border.d"_s}),
                   pack(u"p.undrawn"_s, u"Undrawn"_s, {u"border.a"_s, u"card.a"_s}),
                   pack(u"p.empty"_s, u"Empty"_s, {}),
                   pack(u"p.expired"_s, u"Expired"_s, {u"border.a"_s}, -1),
                   pack(u"p.today"_s, u"Today"_s, {u"border.b"_s}, 0)};
    const ShopListing listing = build();
    EXPECT_EQ(packIds(listing.packs()), (QStringList{u"p.whole"_s, u"p.today"_s}));
    EXPECT_FALSE(listing[u"card.a"_s]);     // no painter: never listed, even offered
    EXPECT_FALSE(listing[u"font.bold"_s]);  // name fonts are not sold here
    EXPECT_EQ(listing.seasonal()->pack.id, u"p.today"_s);
    EXPECT_EQ(packIds(listing.yearRound()), QStringList{u"p.whole"_s});
    EXPECT_EQ(packIds(listing.packsHolding(u"border.a"_s)), QStringList{u"p.whole"_s});
    EXPECT_EQ(listing.pack(u"p.today"_s)->pieces.size(), 1);
    EXPECT_FALSE(listing.pack(u"p.expired"_s));
}

TEST_F(ShopListingTest, OrderCountsListedItemsPerKindWithNewItemsFirst) {
    offerAll();
    shop_.offersById.erase(u"border.a"_s);
    const ShopListing listing = build();
    QStringList seen;
    for (const ShopItemEntry& entry : listing.items()) {
        seen.append(entry.item.id + u":"_s + QString::number(entry.order));
    }
    // Kinds in the shop's order (card frames before bubbles), border.c new first, border.a skipped.
    EXPECT_EQ(seen, (QStringList{u"border.c:0"_s, u"border.b:1"_s, u"border.d:2"_s, u"card.a:0"_s,
                                 u"bubble.a:0"_s}));
}

TEST_F(ShopListingTest, ThePackQuoteFollowsTheOwnedSet) {
    offerAll();
    ShopPack p = pack(u"p"_s, u"Trio"_s, {u"border.a"_s, u"border.b"_s, u"border.c"_s});
    p.owned = {u"border.a"_s};
    p.creditsSingle = 80;
    p.credits = 55;
    p.creditsAll = 125;
    shop_.packs = {p};

    owned_ = {u"border.a"_s};  // as the service saw it: its own figures
    ShopPackEntry seen = build().packs().first();
    EXPECT_EQ(seen.quote.price, 55);
    EXPECT_EQ(seen.quote.singleTotal, 80);
    EXPECT_EQ(seen.ownedCount(), 1);

    owned_ = {u"border.a"_s, u"border.b"_s};  // bought one since: computed, rounded to 5
    seen = build().packs().first();
    EXPECT_EQ(seen.quote.missing, QStringList{u"border.c"_s});
    EXPECT_EQ(seen.quote.singleTotal, 30);
    EXPECT_EQ(seen.quote.price, 20);  // 70 % of 30 = 21 → 20
    EXPECT_EQ(seen.ownedCount(), 2);

    owned_ = {u"border.a"_s, u"border.b"_s, u"border.c"_s};
    seen = build().packs().first();
    EXPECT_TRUE(seen.owned());
    EXPECT_EQ(seen.shownPrice(), 125);  // a complete pack sorts by credits_all
}

TEST_F(ShopListingTest, FeaturedPutsSeasonalPacksFirstThenPacksThenItemsByAddedThenOwners) {
    add(offer(u"border.a"_s, 100, std::nullopt, 900));
    add(offer(u"border.b"_s, 50, 10, 5));
    add(offer(u"border.c"_s, 30, 2, 1));
    add(offer(u"border.d"_s, 40, 10, 50));
    add(offer(u"bubble.a"_s, 20, std::nullopt, 900));
    shop_.packs = {pack(u"p.year"_s, u"Year"_s, {u"border.a"_s}),
                   pack(u"p.season"_s, u"Season"_s, {u"border.b"_s}, 5)};
    const ShopListing listing = build();
    EXPECT_EQ(
        ids(listing.browse(ShopMotion::any, ShopOwnership::any, {}, ShopShelf::all(), ShopSort::featured)),
        (QStringList{u"p.season"_s, u"p.year"_s, u"border.c"_s, u"border.d"_s, u"border.b"_s, u"border.a"_s,
                     u"bubble.a"_s}));
    // Newest: the pack takes the latest added day of its pieces; ties keep packs first, then kinds.
    EXPECT_EQ(
        ids(listing.browse(ShopMotion::any, ShopOwnership::any, {}, ShopShelf::all(), ShopSort::newest)),
        (QStringList{u"border.c"_s, u"p.season"_s, u"border.b"_s, u"border.d"_s, u"p.year"_s, u"border.a"_s,
                     u"bubble.a"_s}));
    EXPECT_EQ(ids(listing.rowOf(CosmeticKind::border)),
              (QStringList{u"border.a"_s, u"border.d"_s, u"border.b"_s, u"border.c"_s}));
    EXPECT_EQ(ids(listing.newest()), (QStringList{u"border.c"_s, u"border.b"_s, u"border.d"_s}));
}

TEST_F(ShopListingTest, PriceAndNameSortsReadThePackPriceAndTheSortKey) {
    offerAll();
    ShopPack p = pack(u"p"_s, u"Zephyr"_s, {u"border.c"_s, u"bubble.a"_s});
    p.creditsAll = 35;
    shop_.packs = {p};
    owned_ = {u"border.c"_s, u"bubble.a"_s};
    const ShopListing listing = build();
    const auto sorted = [&](ShopSort sort) {
        return ids(listing.browse(ShopMotion::any, ShopOwnership::any, {}, ShopShelf::all(), sort));
    };
    EXPECT_EQ(sorted(ShopSort::priceLow), (QStringList{u"bubble.a"_s, u"border.c"_s, u"p"_s, u"border.d"_s,
                                                       u"border.b"_s, u"card.a"_s, u"border.a"_s}));
    EXPECT_EQ(sorted(ShopSort::priceHigh),
              (QStringList{u"border.a"_s, u"card.a"_s, u"border.b"_s, u"border.d"_s, u"p"_s, u"border.c"_s,
                           u"bubble.a"_s}));
    // "Árbol" folds to "arbol".
    EXPECT_EQ(sorted(ShopSort::aToZ), (QStringList{u"bubble.a"_s, u"border.a"_s, u"border.b"_s, u"border.c"_s,
                                                   u"border.d"_s, u"card.a"_s, u"p"_s}));
    // Equal owners (none): the steady order, the pack first.
    EXPECT_EQ(sorted(ShopSort::mostOwned), (QStringList{u"p"_s, u"border.c"_s, u"border.a"_s, u"border.b"_s,
                                                        u"border.d"_s, u"card.a"_s, u"bubble.a"_s}));
}

TEST_F(ShopListingTest, FiltersShelvesAndQueries) {
    add(offer(u"border.a"_s, 100));
    add(offer(u"border.b"_s, 50, std::nullopt, std::nullopt, std::nullopt, true));
    add(offer(u"bubble.a"_s, 20));
    shop_.packs = {pack(u"p"_s, u"Frost set"_s, {u"border.a"_s, u"bubble.a"_s})};
    owned_ = {u"border.a"_s, u"bubble.a"_s};
    const ShopListing listing = build();
    struct Case {
        ShopMotion motion;
        ShopOwnership ownership;
        QString query;
        ShopShelf shelf;
        QStringList expected;
    };
    const Case cases[] = {
        {ShopMotion::any,
         ShopOwnership::any,
         u"   "_s,
         ShopShelf::all(),
         {u"p"_s, u"border.a"_s, u"border.b"_s, u"bubble.a"_s}},
        {ShopMotion::any,
         ShopOwnership::any,
         u"ARB"_s,
         ShopShelf::all(),
         {u"border.a"_s}},  // case and accents
        {ShopMotion::any, ShopOwnership::any, u"eac"_s, ShopShelf::all(), {u"border.b"_s}},  // inside a name
        {ShopMotion::any, ShopOwnership::any, u"frost"_s, ShopShelf::all(), {u"p"_s}},  // the pack's name
        {ShopMotion::animated, ShopOwnership::any, {}, ShopShelf::packShelf(), {}},
        {ShopMotion::still, ShopOwnership::any, {}, ShopShelf::packShelf(), {}},
        {ShopMotion::any, ShopOwnership::any, {}, ShopShelf::packShelf(), {u"p"_s}},
        {ShopMotion::still, ShopOwnership::any, {}, ShopShelf::all(), {u"border.b"_s}},
        {ShopMotion::animated, ShopOwnership::any, {}, ShopShelf::all(), {u"border.a"_s, u"bubble.a"_s}},
        {ShopMotion::any, ShopOwnership::owned, {}, ShopShelf::all(), {u"p"_s, u"border.a"_s, u"bubble.a"_s}},
        {ShopMotion::any, ShopOwnership::notOwned, {}, ShopShelf::all(), {u"border.b"_s}},
        {ShopMotion::any, ShopOwnership::any, {}, ShopShelf::of(CosmeticKind::bubble), {u"bubble.a"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(listing.browse(c.motion, c.ownership, c.query, c.shelf, ShopSort::featured)),
                  c.expected)
            << nameOf(c.motion).toStdString() << " " << nameOf(c.ownership).toStdString() << " '"
            << c.query.toStdString() << "' " << c.shelf.key().toStdString();
    }
}

TEST(ShopItemEntryTest, NewForFiftyNineCalendarDaysAlsoAcrossAClockChange) {
    const QByteArray formerZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    struct Case {
        QDate added;
        QDate day;
        bool isNew;
    };
    // 2026-03-29 moves the clocks forward: local midnights 60 days apart are an hour short of 60 × 24 h.
    const Case cases[] = {
        {QDate(2026, 3, 1), QDate(2026, 4, 29), true},   // 59 days, across the change
        {QDate(2026, 3, 1), QDate(2026, 4, 30), false},  // 60 days, across the change
        {QDate(2026, 6, 1), QDate(2026, 7, 30), true},   // 59 days
        {QDate(2026, 6, 1), QDate(2026, 7, 31), false},  // 60 days
        {QDate(2026, 8, 1), QDate(2026, 7, 31), true},   // added in the future
    };
    for (const Case& c : cases) {
        ShopItemEntry entry;
        entry.offer = ShopOffer{};
        entry.offer->added = QDateTime(c.added, QTime(0, 0));
        EXPECT_EQ(entry.isNewOn(QDateTime(c.day, QTime(0, 0))), c.isNew)
            << c.added.toString(Qt::ISODate).toStdString();
    }
    ShopItemEntry unsold;
    EXPECT_FALSE(unsold.isNewOn(QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
    if (formerZone.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", formerZone);
    }
    tzset();
}

}  // namespace
}  // namespace zt
