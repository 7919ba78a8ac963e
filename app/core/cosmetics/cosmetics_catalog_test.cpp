// The cosmetics catalogue: reading the file (skipped kinds, prices read exactly or refused, the default
// animated picture price, whole-file failures), repeated ids, offers merged only for picture items, what may
// be worn where, new items first, and the shipped file.

#include "core/cosmetics/cosmetics_catalog.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>

#include "core/cosmetics/art_items.h"
#include "core/errors/format_exception.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse becomes an empty object rather than an error, so a mistyped literal
// would end up testing the missing "items" case.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QStringList idsOf(const QList<CosmeticItem>& items) {
    QStringList ids;
    for (const CosmeticItem& item : items) {
        ids.append(item.id);
    }
    return ids;
}

// The catalogue compares only the id and kind of a picture item; the remaining fields just fill
// out a ring-shaped border.
ArtItem pictureBorder(const QString& id) {
    ArtItem item;
    item.id = id;
    item.kind = CosmeticKind::border;
    item.picture = u"assets/cosmetics/art/x.png"_s;
    item.width = item.height = 100;
    item.ring = RingFit{};
    return item;
}

class CatalogTest : public ::testing::Test {
protected:
    // The art index is shared by the whole process, so it is emptied after each test; otherwise
    // pictures registered by one test would let offers through in the next.
    void TearDown() override { ArtItems::use({}); }
};

// The samples are kinds whose enum name, wire name and prefix differ, so a mix-up of the table's
// columns would show.
TEST_F(CatalogTest, KindsHaveTheirWireNamesAndTexts) {
    EXPECT_EQ(wireName(CosmeticKind::avatarEffect), u"avatar_effect");
    EXPECT_EQ(cosmeticKindFromWire(u"name_frame"_s), CosmeticKind::nameFrame);
    EXPECT_EQ(cosmeticKindFromWire(u"hat"_s), std::nullopt);
    EXPECT_EQ(toString(CosmeticKind::cardFrame), u"CosmeticKind.cardFrame");
    EXPECT_EQ(idPrefix(CosmeticKind::nameFont), u"font.");
}

// Of the four entries, "hat" has an unknown kind and border.c has none, so two remain. The unread
// "still" key on the first does no harm.
TEST_F(CatalogTest, ReadsTheFileSkippingUnknownKinds) {
    const auto catalog = CosmeticsCatalog::fromJson(json(R"({"items": [
        {"kind": "border", "id": "border.a", "name": "A", "price": 12, "season": "winter", "still": 3},
        {"kind": "hat", "id": "hat.b", "name": "B", "price": 1},
        {"id": "border.c", "name": "C", "price": 1},
        {"kind": "bubble", "id": "bubble.d", "name": "D", "price": 40, "added": "2025-01-01"}]})"),
                                                    NewItems());
    EXPECT_EQ(idsOf(catalog->items()), (QStringList{u"border.a"_s, u"bubble.d"_s}));
    EXPECT_EQ(catalog->byId(u"border.a"_s)->price, 12);
    EXPECT_EQ(catalog->animatedPictureCredits(), 15);
    // The default is 15, so 20 can only have come from the file.
    EXPECT_EQ(CosmeticsCatalog::fromJson(json(R"({"items": [], "animated_picture_credits": 20})"), NewItems())
                  ->animatedPictureCredits(),
              20);
    // A price is whole credits from 0 up within 32 bits: anything else is a broken entry, and an
    // unreadable animated-picture price is the default one.
    for (const char* price : {"12.9", "-1", "2147483648", "1e19", "1e300", "\"12\""}) {
        // The price is spliced in as raw JSON, which lets one loop cover numbers and a quoted
        // text. 2147483648 is one above the largest 32-bit int, and 1e19 is beyond 64 bits as
        // well.
        const QByteArray file =
            QByteArray(R"({"items": [{"kind": "border", "id": "border.a", "name": "A", "price": )") + price +
            "}]}";
        EXPECT_THROW(CosmeticsCatalog::fromJson(QJsonDocument::fromJson(file).object(), NewItems()),
                     FormatException)
            << price;
        // The same bad values at the top level must not throw: the file has no broken entry, so
        // the catalogue loads with 15.
        const QByteArray animated = QByteArray(R"({"items": [], "animated_picture_credits": )") + price + "}";
        EXPECT_EQ(CosmeticsCatalog::fromJson(QJsonDocument::fromJson(animated).object(), NewItems())
                      ->animatedPictureCredits(),
                  15)
            << price;
    }
}

TEST_F(CatalogTest, AnyOtherFaultFailsTheWholeFile) {
    // After the first two, each text is a one-entry file with a single fault, so a failure points
    // at the check that let it through. A new required field has to be added to all of these, or
    // they would throw for the wrong reason.
    const char* broken[] = {
        R"({})",
        R"({"items": [3]})",
        R"({"items": [{"kind": 3, "id": "border.a", "name": "A", "price": 1}]})",
        R"({"items": [{"kind": "border", "name": "A", "price": 1}]})",
        R"({"items": [{"kind": "border", "id": "border.a", "name": 5, "price": 1}]})",
        R"({"items": [{"kind": "border", "id": "border.a", "name": "A", "price": "1"}]})",
        R"({"items": [{"kind": "border", "id": "border.a", "name": "A"}]})",
        R"({"items": [{"kind": "border", "id": "border.a", "name": "A", "price": 1, "season": 2}]})",
        R"({"items": [{"kind": "border", "id": "border.a", "name": "A", "price": 1, "added": true}]})",
    };
    for (const char* text : broken) {
        EXPECT_THROW(CosmeticsCatalog::fromJson(json(text), NewItems()), FormatException) << text;
    }
}

TEST_F(CatalogTest, ARepeatedIdIsListedTwiceAndFoundAsTheLater) {
    const auto catalog = CosmeticsCatalog::fromJson(json(R"({"items": [
        {"kind": "bubble", "id": "bubble.a", "name": "First", "price": 1},
        {"kind": "bubble", "id": "bubble.a", "name": "Second", "price": 2}]})"),
                                                    NewItems());
    // The size comes from the list, which keeps both entries, while byId reads the hash, where the
    // second replaced the first.
    EXPECT_EQ(catalog->ofKind(CosmeticKind::bubble).size(), 2);
    EXPECT_EQ(catalog->byId(u"bubble.a"_s)->name, u"Second");
    EXPECT_EQ(catalog->byId(std::nullopt), std::nullopt);
}

TEST_F(CatalogTest, OffersJoinOnlyAsPictureItemsOfTheSameKind) {
    // border.gold starts at 100 credits and is offered again at 5 below, under an id the catalogue
    // already has.
    CosmeticsCatalog catalog({{u"border.gold"_s, CosmeticKind::border, u"Gold"_s, 100}});
    QSignalSpy revisions(&catalog, &CosmeticsCatalog::revisionChanged);
    const QJsonArray offers = QJsonDocument::fromJson(R"([
        {"id": "border.moon", "name": "Moon", "credits": 80, "kind": "border"},
        {"id": "border.half", "name": "Half", "credits": 80.5, "kind": "border"},
        {"id": "border.huge", "name": "Huge", "credits": 1e300, "kind": "border"},
        {"id": "border.text", "name": "Text", "credits": "80", "kind": "border"},
        {"id": "border.gold", "name": "Gold", "credits": 5, "kind": "border"},
        "not an object"])")
                                  .array();

    // No picture is registered yet, so even the well-formed border.moon is refused, and with
    // nothing added the revision stays 0.
    EXPECT_TRUE(catalog.addOffers(offers).isEmpty());  // no picture item yet
    EXPECT_EQ(catalog.revision(), 0);

    // border.text, border.half and border.huge get pictures of the right kind, so only their
    // credits ("80", 80.5 and 1e300) can be what refuses them. border.text then serves again at
    // the end, with a valid price but the kind bubble.
    ArtItems::use({pictureBorder(u"border.moon"_s), pictureBorder(u"border.text"_s),
                   pictureBorder(u"border.half"_s), pictureBorder(u"border.huge"_s)});
    const QList<CosmeticItem> added = catalog.addOffers(offers);
    ASSERT_EQ(idsOf(added), QStringList{u"border.moon"_s});
    EXPECT_EQ(added.first().price, 80);
    EXPECT_EQ(catalog.revision(), 1);
    // The same offers a second time add nothing, because border.moon is now in the index; the
    // revision and the signal count must both stay at 1.
    EXPECT_TRUE(catalog.addOffers(offers).isEmpty());  // already there
    EXPECT_EQ(catalog.revision(), 1);
    EXPECT_EQ(revisions.count(), 1);
    // Offers go after the items the catalogue was built with.
    EXPECT_EQ(idsOf(catalog.items()), (QStringList{u"border.gold"_s, u"border.moon"_s}));

    // An offer of a picture item under another kind is not added.
    EXPECT_TRUE(catalog
                    .addOffers(QJsonArray{QJsonObject{
                        {"id", "border.text"}, {"name", "T"}, {"credits", 1}, {"kind", "bubble"}}})
                    .isEmpty());
}

TEST_F(CatalogTest, KnownAcceptsItsOwnKindAndPictureItems) {
    CosmeticsCatalog catalog({{u"border.aurora"_s, CosmeticKind::border, u"Aurora"_s, 100}});
    // border.moon exists only in the art index and border.aurora only in the catalogue, so each
    // acceptance below goes through a different branch of known.
    ArtItems::use({pictureBorder(u"border.moon"_s)});
    EXPECT_EQ(catalog.known(u"border.aurora"_s, CosmeticKind::border), u"border.aurora"_s);
    EXPECT_EQ(catalog.known(u"border.aurora"_s, CosmeticKind::avatarEffect), std::nullopt);
    EXPECT_EQ(catalog.known(u"border.moon"_s, CosmeticKind::border), u"border.moon"_s);
    // A picture item is bound to its own kind too: having a picture does not make a border
    // wearable as a nameplate.
    EXPECT_EQ(catalog.known(u"border.moon"_s, CosmeticKind::nameplate), std::nullopt);
    EXPECT_EQ(catalog.known(std::nullopt, CosmeticKind::border), std::nullopt);
}

TEST_F(CatalogTest, NewItemsComeFirstKeepingFileOrder) {
    const QList<CosmeticItem> items{{u"bubble.a"_s, CosmeticKind::bubble, u"A"_s, 1},
                                    {u"bubble.b"_s, CosmeticKind::bubble, u"B"_s, 1},
                                    {u"border.x"_s, CosmeticKind::border, u"X"_s, 1},
                                    {u"bubble.c"_s, CosmeticKind::bubble, u"C"_s, 1},
                                    {u"bubble.d"_s, CosmeticKind::bubble, u"D"_s, 1}};
    // The list names bubble.d before bubble.b on purpose: the expected order b, d, a, c shows that
    // the list only decides which items move to the front, while file order holds within both
    // groups.
    CosmeticsCatalog catalog(items, NewItems({{u"bubble"_s, {u"bubble.d"_s, u"bubble.b"_s}}}));
    EXPECT_EQ(idsOf(catalog.ofKind(CosmeticKind::bubble)),
              (QStringList{u"bubble.b"_s, u"bubble.d"_s, u"bubble.a"_s, u"bubble.c"_s}));
    // The new-items list has no entry for border, so that kind comes back as it stood, without the
    // bubbles.
    EXPECT_EQ(idsOf(catalog.ofKind(CosmeticKind::border)), QStringList{u"border.x"_s});
}

// Reads the real assets, so these counts have to change together with the shipped files.
TEST_F(CatalogTest, TheShippedFilesListEveryNameStyleAndAPictureOfEachFamily) {
    // Fills the art index that ArtItems::all() walks below; loading the catalogue does not do it.
    testing::await(ArtItems::load());
    const std::shared_ptr<CosmeticsCatalog> catalog = testing::await(CosmeticsCatalog::load());
    EXPECT_EQ(catalog->ofKind(CosmeticKind::nameFont).size(), 38);
    EXPECT_EQ(catalog->ofKind(CosmeticKind::nameFrame).size(), 17);
    EXPECT_TRUE(catalog->byId(u"border.aurora"_s));
    int animated = 0;
    // A set, so many pictures of one kind count once: the 6 expected below is the number of kinds
    // that have at least one picture, not the number of pictures.
    QSet<CosmeticKind> families;
    for (const ArtItem& item : ArtItems::all()) {
        families.insert(item.kind);
        animated += item.animated ? 1 : 0;
    }
    EXPECT_EQ(families.size(), 6);
    EXPECT_EQ(animated, 1);
}

}  // namespace
}  // namespace zt
