// Building the shop listing of 2,000 items and 50 packs and sorting one browse of it (A to Z over the
// all shelf, the costliest key), against copying the catalogue's item list.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "features/shop/domain/shop_listing.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// Makes one fixed set of shop data on first use and keeps it for both benchmarks, so they read the
// same items. The measured benchmark turns the catalogue, offers, packs and owned ids into a
// listing and sorts a browse of it on each pass, while the other copies the items one by one as
// the yardstick. The program's entry point then compares the two by name.
constexpr int kItems = 2000;
constexpr int kPacks = 50;

struct Data {
    Data() {
        const QList<zt::CosmeticKind>& kinds = zt::shopKindOrder();
        QList<zt::CosmeticItem> items;
        for (int i = 0; i < kItems; ++i) {
            const zt::CosmeticKind kind = kinds.at(i % kinds.size());
            const QString id = zt::idPrefix(kind) + u"item"_s + QString::number(i);
            // 7919 shares no factor with 2000, so the names all differ but come out of order (item
            // 1 gets 1919, item 2 gets 1838), which leaves the sort real work.
            items.append({id, kind, u"Ítem "_s + QString::number((i * 7919) % kItems), 10 + i % 300});
            zt::ShopOffer offer;
            offer.id = id;
            offer.credits = 10 + i % 300;
            offer.owners = (i * 31) % 1000;
            offer.still = i % 5 == 0;
            if (i % 3 == 0) {
                offer.added = QDateTime(QDate(2026, 12, 1).addDays(-(i % 90)), QTime(0, 0));
            }
            shop.offersById[id] = offer;
            if (i % 4 == 0) {
                owned.insert(id);
            }
        }
        for (int p = 0; p < kPacks; ++p) {
            zt::ShopPack pack;
            pack.id = u"pack."_s + QString::number(p);
            pack.name = u"Pack "_s + QString::number(p);
            for (int k = 0; k < 4; ++k) {
                // The highest index is 49 * 37 + 3 * 11 = 1846, so the packs stay inside the list
                // without wrapping, and no two of them share an item.
                pack.items.append(items.at((p * 37 + k * 11) % kItems).id);
            }
            shop.packs.append(pack);
        }
        catalog = std::make_unique<zt::CosmeticsCatalog>(items);
    }
    std::unique_ptr<zt::CosmeticsCatalog> catalog;
    zt::CosmeticsShop shop;
    QSet<QString> owned;
};

Data& data() {
    static Data d;
    return d;
}

void BM_ListingAndBrowse(benchmark::State& state) {
    Data& d = data();
    // Data stores an offer for every catalogue item, so this lookup finds each id.
    const auto priceOf = [&d](const QString& id) { return d.shop.offersById.at(id).credits; };
    const auto draws = [](const zt::CosmeticItem&) { return true; };
    const QDateTime today(QDate(2026, 12, 27), QTime(0, 0));
    for (auto _ : state) {
        const zt::ShopListing listing =
            zt::ShopListing::build(*d.catalog, d.owned, priceOf, d.shop, draws, today);
        const QList<zt::ShopEntry> shown = listing.browse(zt::ShopMotion::any, zt::ShopOwnership::any, {},
                                                          zt::ShopShelf::all(), zt::ShopSort::aToZ);
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_ListingAndBrowse);

void BM_CopyItems(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        QList<zt::CosmeticItem> copy;
        copy.reserve(d.catalog->items().size());
        // Assigning a QList would only share its data; appending copies each item.
        for (const zt::CosmeticItem& item : d.catalog->items()) {
            copy.append(item);
        }
        benchmark::DoNotOptimize(copy.size());
    }
}
BENCHMARK(BM_CopyItems);

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWithRatio(argc, argv, "BM_ListingAndBrowse", "BM_CopyItems");
}
