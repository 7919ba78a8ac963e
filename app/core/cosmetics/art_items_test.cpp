// The picture cosmetics' index: format and size limits, picture paths, kinds with their prefixes,
// fits and aspects, first entry wins, and the placement of ring and hat pictures.

#include "core/cosmetics/art_items.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/errors/format_exception.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Merges the overrides over an entry that is valid by itself, so a test names just what it
// changes. A JSON null removes its key, which is how a case with no ring at all is written; other
// values replace the field whole, so an overriding ring has to spell out both hole and
// reach_below.
QJsonObject border(const char* overrides = "{}") {
    QJsonObject entry{{"id", "border.moon"},
                      {"kind", "border"},
                      {"picture", "assets/cosmetics/art/moon.png"},
                      {"width", 200},
                      {"height", 200},
                      {"ring", QJsonObject{{"hole", QJsonArray{0.5, 0.5, 0.6}}, {"reach_below", 0.1}}}};
    const QJsonObject extra = QJsonDocument::fromJson(QByteArray(overrides)).object();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().isNull()) {
            entry.remove(it.key());
        } else {
            entry.insert(it.key(), it.value());
        }
    }
    return entry;
}

// Reduces tryParse to whether it gave an item; a rejected entry is an empty optional, not an
// exception.
bool accepted(const QJsonObject& entry) {
    return ArtItem::tryParse(entry).has_value();
}

TEST(ArtItemsTest, EntryRulesOfTheIndex) {
    // Each row changes the valid border by one rule, so a wrong verdict points at that rule. The
    // pairs sit on both sides of a limit: format 2 passes and 3 fails, width 4096 passes and 4097
    // fails. The very large numbers check that a size outside the int range is refused instead of
    // wrapping into a valid one.
    const struct {
        const char* overrides;
        bool accepted;
    } cases[] = {
        {"{}", true},
        {R"({"format": 2})", true},
        {R"({"format": 3})", false},
        {R"({"format": 2.5})", false},
        {R"({"format": "1"})", false},
        {R"({"width": 4096})", true},
        {R"({"width": 4097})", false},
        {R"({"width": 0.9})", false},
        {R"({"height": 12.7})", false},  // a size is a whole number
        {R"({"height": 1e300})", false},
        {R"({"width": 9223372036854775807})", false},
        {R"({"picture": "assets/cosmetics/art/../secret.png"})", false},
        {R"({"picture": "assets/other/moon.png"})", false},
        {R"({"animated": "yes"})", false},
        {R"({"animated": true})", true},
        {R"({"kind": "nameplate"})", false},  // a border id under another kind
        {R"({"kind": "name_font", "id": "font.moon"})", false},
        {R"({"id": "avatar.moon"})", false},
        {R"({"ring": {"hole": [0.5, 0.5, 0.6]}})", false},  // no reach below
        {R"({"ring": {"hole": [0.1, 0.5, 0.6], "reach_below": 0.1}})", false},
        {R"({"ring": {"hole": [0.5, 0.5], "reach_below": 0.1}})", false},
        {R"({"ring": null})", false},
    };
    for (const auto& c : cases) {
        // The override text is printed on failure, since the rows share this one assertion.
        EXPECT_EQ(accepted(border(c.overrides)), c.accepted) << c.overrides;
    }
    // A value that is not an object at all is refused the same way as a bad entry.
    EXPECT_FALSE(ArtItem::tryParse(QJsonValue(3)).has_value());
}

TEST(ArtItemsTest, FitsAndAspectsOfEachFamily) {
    const std::optional<ArtItem> ring = ArtItem::tryParse(border());
    ASSERT_TRUE(ring);
    // The entry's ring gives no picture factor, so this value comes from the parser.
    EXPECT_EQ(ring->ring->picture, 1.0);  // the default factor
    EXPECT_EQ(ring->ring->reachBelow, 0.1);

    const auto picture = [](const char* kind, const char* id, int w, int h) {
        return QJsonObject{{"id", id},
                           {"kind", kind},
                           {"picture", "assets/cosmetics/art/p.png"},
                           {"width", w},
                           {"height", h}};
    };
    // The pair brackets the aspect limit for card frames: 387 / 360 = 1.075 is still accepted, 388
    // / 360 ≈ 1.078 is not.
    EXPECT_TRUE(accepted(picture("card_frame", "card.a", 360, 387)));
    EXPECT_FALSE(accepted(picture("card_frame", "card.a", 360, 388)));
    EXPECT_TRUE(accepted(picture("bubble", "bubble.a", 304, 85)));
    EXPECT_FALSE(accepted(picture("bubble", "bubble.a", 304, 100)));
    EXPECT_TRUE(accepted(picture("profile_effect", "profile.a", 340, 332)));
    EXPECT_FALSE(accepted(picture("profile_effect", "profile.a", 100, 300)));

    QJsonObject hat = picture("avatar_effect", "avatar.a", 100, 50);
    // The rect holds left, top and width in avatar radii from the avatar's centre. It has no
    // height, because that follows from the picture's aspect.
    hat.insert("hat", QJsonObject{{"rect", QJsonArray{0.2, -1.2, 1.5}},
                                  {"layer", "back"},
                                  {"outline", QJsonArray{QJsonArray{0, 0}, QJsonArray{1, 1}}}});
    const std::optional<ArtItem> hatItem = ArtItem::tryParse(hat);
    ASSERT_TRUE(hatItem);
    EXPECT_FALSE(hatItem->hat->front);
    EXPECT_TRUE(hatItem->hat->outline.isEmpty());  // two points are dropped
    // Radius 20 at (50, 50): left 50 + 0.2 × 20 = 54, top 50 − 1.2 × 20 = 26, width 1.5 × 20 = 30,
    // and height 30 × 50 / 100 = 15.
    EXPECT_EQ(hatItem->hat->rectFor(QPointF(50, 50), 100, 50, 20), QRectF(54, 26, 30, 15));

    QJsonObject plate = picture("nameplate", "nameplate.a", 300, 80);
    // No calm strength is given, so this also shows that the field may be left out.
    plate.insert("backdrop",
                 QJsonObject{{"focus", QJsonArray{0.5, 0.5}}, {"calm", "#112233"}, {"dark", true}});
    EXPECT_TRUE(accepted(plate));
}

TEST(ArtItemsTest, FitFailuresNameTheValue) {
    // Returns the message of the FormatException, or an empty string when nothing is thrown, so a
    // parse that wrongly succeeds fails the comparison. Other exception types are not caught here
    // and fail the test by themselves.
    const auto failureOf = [](const std::function<void()>& parse) -> QString {
        try {
            parse();
        } catch (const FormatException& e) {
            return e.message();
        }
        return {};
    };
    EXPECT_EQ(failureOf([] {
                  HatFit::parse(QJsonObject{{"rect", QJsonArray{0, 0, 1}}, {"layer", "middle"}});
              }),
              u"layer middle");
    EXPECT_EQ(failureOf([] {
                  HatFit::parse(QJsonObject{
                      {"rect", QJsonArray{0, 0, 1}},
                      {"outline", QJsonArray{QJsonArray{2, 0}, QJsonArray{0, 0}, QJsonArray{0, 1}}}});
              }),
              u"2 is outside -1.75..1.75");
    EXPECT_EQ(failureOf([] {
                  RingFit::parse(QJsonObject{{"hole", QJsonArray{0.5, 0.5, 0.6}}, {"reach_below", 0.8}});
              }),
              u"0.8 is outside 0.0..0.75");
}

TEST(ArtItemsTest, TheFirstEntryOfAnIdWinsAndBadIndexesAreEmpty) {
    QJsonObject second = border();
    // Same id as the first border but another width, so the surviving entry can be told apart by
    // its width.
    second.insert("width", 300);
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"items", QJsonArray{border(), QJsonValue(7), second}}}).toJson());
    const QMap<QString, ArtItem> items = ArtItems::parse(text);
    ASSERT_EQ(items.size(), 1);
    // Width 200 belongs to the first entry. The number 7 between the two is skipped without
    // discarding the rest of the index.
    EXPECT_EQ(items.value(u"border.moon"_s).width, 200);
    // Text that is not JSON, a root that is not an object and items that are not an array each
    // give an empty map instead of an exception.
    EXPECT_TRUE(ArtItems::parse(u"not json"_s).isEmpty());
    EXPECT_TRUE(ArtItems::parse(u"[1]"_s).isEmpty());
    EXPECT_TRUE(ArtItems::parse(uR"({"items": 3})"_s).isEmpty());
}

TEST(ArtItemsTest, RingPicturesPutTheirHoleOnTheAvatar) {
    // The first two values are the hole's centre as fractions of the picture, the third its width.
    // With the picture drawn 80 × 40, the left edge is 100 − 0.5 × 80 = 60 and the top is 100 −
    // 0.4 × 40 = 84, which puts the hole's centre on the avatar's.
    const RingFit fit{0.5, 0.4, 0.5, 1.0, 0.1};
    // s = 20 / (0.5 * 200 / 2) = 0.4: a 200 × 100 picture drawn 80 × 40.
    EXPECT_EQ(fit.rectFor(QPointF(100, 100), 200, 100, 20), QRectF(60, 84, 80, 40));
    // No id chosen is an ordinary case and gives a null pointer.
    EXPECT_EQ(ArtItems::byId(std::nullopt), nullptr);
}

}  // namespace
}  // namespace zt
