// Appearance values and shop values on the wire: ids only as non-empty texts, booleans only as true,
// key order, public profiles, banner framing (clamping, refusals, centre, panning, the image
// rectangle), pack quotes from the service's figures and computed, shop dates and shop readings.

#include "core/cosmetics/appearance.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <limits>

#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/errors/format_exception.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(AppearanceTest, LooksReadOnlyRealIdsAndWriteOnlyWhatIsSet) {
    const AvatarLook look = AvatarLook::fromJson(
        json(R"({"border": "", "avatar_effect": 3, "bubble": "bubble.a", "bubble_on_characters": "true"})"));
    EXPECT_EQ(look, (AvatarLook{std::nullopt, std::nullopt, u"bubble.a"_s, false, std::nullopt}));
    EXPECT_EQ(AvatarLook{}.toJson(), QJsonObject());
    AvatarLook onlySwitch;
    onlySwitch.bubbleOnCharacters = true;
    EXPECT_EQ(onlySwitch.toJson(), json(R"({"bubble_on_characters": true})"));
    EXPECT_NE(onlySwitch, AvatarLook{});
    EXPECT_EQ(AvatarLook::fromJson(look.toJson()), look);
    EXPECT_EQ(qHash(AvatarLook::fromJson(look.toJson())), qHash(look));
}

TEST(AppearanceTest, AppearancesKeepTheirKeyOrder) {
    ProfileAppearance a;
    a.nameplate = u"nameplate.n"_s;
    a.bio = u"hi"_s;
    a.bannerFraming = BannerFraming{0.1, 0.2, 2};
    a.border = u"border.b"_s;
    const QByteArray written = a.toJsonText();
    EXPECT_LT(written.indexOf("bio"), written.indexOf("border"));
    EXPECT_LT(written.indexOf("border"), written.indexOf("banner_framing"));
    EXPECT_FALSE(a.toJson().contains("banner_hidden"_L1));
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), a.toJson());
    AvatarLook look;
    look.nameplate = u"nameplate.n"_s;
    look.border = u"border.b"_s;
    EXPECT_EQ(look.toJsonText(), QByteArray(R"({"border":"border.b","nameplate":"nameplate.n"})"));
    EXPECT_EQ(appearance_wire::keysInOrder(R"({"z": {"a": 1}, "b\"q": [{"k": 2}], "a": "x:y"})"),
              (QStringList{u"z"_s, u"b\"q"_s, u"a"_s}));
    EXPECT_EQ(ProfileAppearance::fromJson(a.toJson()), a);
    EXPECT_FALSE(
        ProfileAppearance::fromJson(json(R"({"banner_framing": {"x": 0.3, "y": 0.4}})")).bannerFraming);
    EXPECT_EQ(a.look().nameplate, u"nameplate.n"_s);
    EXPECT_TRUE(a.withBubbleOnCharacters(true).bubbleOnCharacters);
}

TEST(AppearanceTest, PublicProfiles) {
    const PublicProfile read = PublicProfile::fromJson(
        json(R"({"user_id": "u1", "member_since": 1700000000.9, "picture": "", "border": "border.gold"})"));
    EXPECT_EQ(read.username, QString());
    EXPECT_EQ(read.memberSince, QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(read.picture, std::nullopt);
    EXPECT_EQ(read.appearance.border, u"border.gold"_s);
    EXPECT_FALSE(PublicProfile::fromJson(json(R"({"user_id": "u1"})")).memberSince);
    EXPECT_THROW(PublicProfile::fromJson(json(R"({"username": "kim"})")), FormatException);
    EXPECT_THROW(PublicProfile::fromJson(json(R"({"user_id": "u1", "username": 3})")), FormatException);
    EXPECT_THROW(PublicProfile::fromJson(json(R"({"user_id": "u1", "member_since": 1e300})")),
                 FormatException);
    EXPECT_EQ(AppearanceException(AppearanceFailure::generic, u"HTTP 500"_s).toString(),
              u"AppearanceException(AppearanceFailure.generic, HTTP 500)"_s);
}

TEST(BannerFramingTest, ReadingClampsOrRefuses) {
    EXPECT_EQ(BannerFraming::fromJson(json(R"({"x": 2, "y": -1, "zoom": 9})")),
              (BannerFraming{1.0, 0.0, 4.0}));
    EXPECT_EQ(BannerFraming::fromJson(json(R"({"x": 0.3, "y": 0.4})")), std::nullopt);
    EXPECT_EQ(BannerFraming::fromJson(json(R"({"x": "0.3", "y": 0.4, "zoom": 1})")), std::nullopt);
    EXPECT_EQ(BannerFraming::fromJson(QJsonValue(3)), std::nullopt);
    EXPECT_TRUE((BannerFraming{0.5004, 0.4996, 1.0009}).isCenter());
    EXPECT_FALSE((BannerFraming{0.502, 0.5, 1}).isCenter());
    EXPECT_EQ(BannerFraming{}.toString(), u"BannerFraming(0.5, 0.5, ×1.0)"_s);
}

TEST(BannerFramingTest, PicturesCoverTheBoxAndPanWhereThereIsRoom) {
    // A picture exactly as wide as the box: no spare width, but spare height.
    const QSizeF box(340, 100);
    const QSizeF picture(340, 300);
    const BannerFraming f;
    EXPECT_EQ(f.imageRect(box, picture), QRectF(0, -100, 340, 300));
    const BannerFraming moved = f.panned(QPointF(30, 20), box, picture);
    EXPECT_EQ(moved.x, 0.5);
    EXPECT_DOUBLE_EQ(moved.y, 0.5 - 20.0 / 200.0);
    // Zoom 2 from the top left corner.
    EXPECT_EQ((BannerFraming{0, 0, 2}).imageRect(box, picture), QRectF(0, 0, 680, 600));
    EXPECT_EQ((BannerFraming{0, 1, 1}).alignment(), QPointF(-1, 1));
    EXPECT_EQ(BannerFraming{}.copyWith(std::nullopt, std::nullopt, 0.2).zoom, 1.0);
}

TEST(ShopValuesTest, PackQuotes) {
    ShopPack pack;
    pack.items = {u"a"_s, u"b"_s, u"c"_s};
    pack.discountPercent = 30;
    pack.creditsSingle = 300;
    pack.credits = 210;
    const auto flat = [](const QString&) { return 100; };
    const auto cheaperC = [](const QString& id) { return id == u"c"_s ? 95 : 100; };
    // One item now owned that the service did not know about: computed locally.
    EXPECT_EQ(pack.quote({u"a"_s}, flat), (PackQuote{{u"b"_s, u"c"_s}, 200, 140}));
    EXPECT_EQ(pack.quote({u"a"_s}, cheaperC), (PackQuote{{u"b"_s, u"c"_s}, 195, 135}));
    // Ownership as the service saw it: its figures.
    EXPECT_EQ(pack.quote({u"x"_s}, flat), (PackQuote{{u"a"_s, u"b"_s, u"c"_s}, 300, 210}));
    pack.owned = {u"a"_s, u"b"_s, u"c"_s};
    const PackQuote done = pack.quote({u"a"_s, u"b"_s, u"c"_s}, flat);
    EXPECT_TRUE(done.complete());
    EXPECT_EQ(done.price, 0);
}

// Item prices at the 32-bit limit sum in 64 bits: a rest that costs more than a price can say is
// unpriced (nothing is asked for), one just within it is exact, and the discount never overflows.
TEST(ShopValuesTest, PackQuotesAtTheLimits) {
    ShopPack pack;
    pack.items = {u"a"_s, u"b"_s, u"c"_s};
    pack.owned = {u"a"_s};  // the service saw "a" owned, the account owns none: the quote is computed
    const auto dearest = [](const QString&) { return std::numeric_limits<int>::max(); };
    const PackQuote over = pack.quote({}, dearest);
    EXPECT_FALSE(over.priced);
    const auto third = [](const QString&) { return std::numeric_limits<int>::max() / 3; };
    const PackQuote within = pack.quote({}, third);
    EXPECT_TRUE(within.priced);
    EXPECT_EQ(within.singleTotal, std::numeric_limits<int>::max() / 3 * 3);
    EXPECT_EQ(within.price, (qint64(70) * within.singleTotal + 250) / 500 * 5);
    pack.discountPercent = 100;
    EXPECT_EQ(pack.quote({}, third).price, 0);
    pack.discountPercent = 0;
    EXPECT_EQ(pack.quote({}, third).price, (qint64(100) * within.singleTotal + 250) / 500 * 5);
}

// Prices, counts and the discount are whole numbers from 0 up within 32 bits (the discount at most
// 100); anything else fails the shop's answer as a wrong type does.
TEST(ShopValuesTest, NumbersReadExactlyOrFailTheAnswer) {
    for (const char* value : {"10.9", "-1", "2147483648", "1e19", "1e300", "\"3\""}) {
        SCOPED_TRACE(value);
        const QByteArray offer = QByteArray(R"({"offers": [{"id": "a", "credits": )") + value + "}]}";
        EXPECT_THROW(CosmeticsShop::fromJson(QJsonDocument::fromJson(offer).object()), FormatException);
        const QByteArray owners = QByteArray(R"({"offers": [{"id": "a", "owners": )") + value + "}]}";
        EXPECT_THROW(CosmeticsShop::fromJson(QJsonDocument::fromJson(owners).object()), FormatException);
        for (const char* key : {"discount_percent", "credits_single", "credits", "credits_all"}) {
            const QByteArray pack =
                QByteArray(R"({"packs": [{"id": "p", "items": [], ")") + key + "\": " + value + "}]}";
            EXPECT_THROW(CosmeticsShop::fromJson(QJsonDocument::fromJson(pack).object()), FormatException)
                << key;
        }
    }
    EXPECT_THROW(
        CosmeticsShop::fromJson(json(R"({"packs": [{"id": "p", "items": [], "discount_percent": 101}]})")),
        FormatException);
    EXPECT_EQ(CosmeticsShop::fromJson(json(R"({"offers": [{"id": "a", "credits": 2147483647}]})"))
                  .offers()[0]
                  .credits,
              2147483647);
}

// What the cache writes reads back: a zone that moves a day past year 9999 (or before year 1) keeps
// its day instead of losing the offer's end after a restart.
TEST(ShopValuesTest, CachedDatesReadBack) {
    const struct {
        const char* wire;
        QDate day;
    } cases[] = {
        {"9999-12-31T23:30:00-05:00", QDate(10000, 1, 1)},
        {"9999-12-31", QDate(9999, 12, 31)},
        {"9999-12-31T12:00:00Z", QDate(9999, 12, 31)},
        {"0001-01-01T00:30:00+01:00", QDate(-1, 12, 31)},  // the day before year 1
        {"2025-03-09T23:30:00-02:00", QDate(2025, 3, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        const std::optional<QDateTime> read = parseShopDate(QString::fromLatin1(c.wire));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->date(), c.day);
        EXPECT_EQ(parseShopDate(shopDateText(*read)), read) << shopDateText(*read).toStdString();

        CosmeticsShop shop;
        ShopOffer offer;
        offer.id = u"a"_s;
        offer.until = read;
        shop.offersById.emplace(offer.id, offer);
        shop.offerOrder = {offer.id};
        ShopPack pack;
        pack.id = u"p"_s;
        pack.until = read;
        shop.packs = {pack};
        const CosmeticsShop cached = CosmeticsShop::fromJson(shop.toJson());
        EXPECT_EQ(cached.offers()[0].until, read);
        EXPECT_EQ(cached.packs[0].until, read);
    }
    EXPECT_EQ(shopDateText(QDateTime(QDate(10000, 1, 1), QTime(0, 0))), u"10000-01-01"_s);
    EXPECT_EQ(shopDateText(QDateTime(QDate(-1, 12, 31), QTime(0, 0))), u"-0001-12-31"_s);
}

TEST(ShopValuesTest, DatesAndReadings) {
    EXPECT_EQ(parseShopDate(u"2025-03-09"_s), QDateTime(QDate(2025, 3, 9), QTime(0, 0)));
    EXPECT_EQ(parseShopDate(u"2025-03-09T23:30:00-02:00"_s), QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    EXPECT_EQ(parseShopDate(u"soon"_s), std::nullopt);
    EXPECT_EQ(parseShopDate(QJsonValue(20250309)), std::nullopt);
    EXPECT_EQ(shopDateText(QDateTime(QDate(987, 1, 2), QTime(0, 0))), u"0987-01-02"_s);

    const CosmeticsShop shop = CosmeticsShop::fromJson(json(R"({"shop": "yes", "offers": [
        {"id": "a", "credits": 10, "still": true, "owners": 4}, {"credits": 1}, {"id": "b"},
        {"id": "a", "credits": 12}],
        "packs": [{"id": "p", "items": ["a", 3, "b"]}, {"id": "q"}]})"));
    EXPECT_FALSE(shop.shop);
    ASSERT_EQ(shop.offers().size(), 2);
    EXPECT_EQ(shop.offers()[0].credits, 12);  // the later offer replaced it in place
    EXPECT_EQ(shop.offers()[1].credits, 0);
    ASSERT_EQ(shop.packs.size(), 1);
    EXPECT_EQ(shop.packs[0].items, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(shop.packs[0].discountPercent, 30);
    EXPECT_EQ(CosmeticsShop::fromJson(shop.toJson()), shop);
    EXPECT_THROW(CosmeticsShop::fromJson(json(R"({"packs": [{"id": "p", "items": [], "name": 3}]})")),
                 FormatException);
    EXPECT_THROW(CosmeticsShop::fromJson(json(R"({"packs": [{"id": "p", "items": [], "credits": "3"}]})")),
                 FormatException);
}

}  // namespace
}  // namespace zt
