// Dice themes and sets: the reader's defaults and strictness, hex colours, enum case, the theme seed
// rules, the writer's optional keys with round trips, the built-ins and their resolution, and sets
// (nothing versus an error).

#include "features/dice/domain/entities/dice_theme_spec.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

DiceThemeSpec read(const QJsonObject& o) {
    return DiceThemeSpec::fromJson(o);
}

TEST(DiceThemeSpec, AnEmptyObjectReadsAsTheDefaults) {
    const DiceThemeSpec t = read({});
    EXPECT_EQ(t.id, QString());
    EXPECT_EQ(t.name, u"Custom"_s);
    EXPECT_EQ(t.body, 0xFFE8E2D4);
    EXPECT_EQ(t.bodyAlt, t.body);
    EXPECT_EQ(t.edge, t.body);
    EXPECT_EQ(t.pip, 0xFF1A1A1A);
    EXPECT_EQ(t.pattern, DicePattern::solid);
    EXPECT_EQ(t.finish, DiceFinish::matte);
    EXPECT_EQ(t.glyph, DiceGlyph::numerals);
    EXPECT_EQ(t.seed, 0);
    EXPECT_FALSE(t.custom);
    EXPECT_FALSE(t.textureUrl);
    EXPECT_EQ(t.artStatus, DiceArtStatus::none);
    EXPECT_EQ(t.prompt, QString());
    EXPECT_EQ(t.origin, DiceArtOrigin::generated);
    EXPECT_FALSE(t.customInk);
    // The default ink 1A1A1A has a luminance of about 0.01, far under the 0.22 limit.
    EXPECT_TRUE(t.inkIsDark());
}

TEST(DiceThemeSpec, ColoursEnumsAndAddressesFallBackWhereTheyDoNotRead) {
    // The refused texts stop at different steps: eight and five digits at the length test, #ggg
    // after being doubled to gggggg, and +12345 at the digit test, since toUInt alone would take
    // the sign.
    const std::pair<QString, QRgb> colours[] = {
        {u"#abc"_s, 0xFFAABBCC},     {u"1a1a1a"_s, 0xFF1A1A1A}, {u"  #0A0b0C "_s, 0xFF0A0B0C},
        {u"ff112233"_s, 0xFFE8E2D4}, {u"#12345"_s, 0xFFE8E2D4}, {u"#ggg"_s, 0xFFE8E2D4},
        {u"+12345"_s, 0xFFE8E2D4},   {u""_s, 0xFFE8E2D4},
    };
    for (const auto& [text, colour] : colours) {
        EXPECT_EQ(read({{"body"_L1, text}}).body, colour) << text.toStdString();
    }
    const DiceThemeSpec bodyOnly = read({{"body"_L1, u"#102030"_s}});
    EXPECT_EQ(bodyOnly.bodyAlt, 0xFF102030u);  // the body's colour is the fallback of both
    EXPECT_EQ(bodyOnly.edge, 0xFF102030u);

    // Enum names are compared with their case, so Marble is unknown and takes the fallback just as
    // chrome does.
    EXPECT_EQ(read({{"pattern"_L1, u"Marble"_s}}).pattern, DicePattern::solid);
    EXPECT_EQ(read({{"pattern"_L1, u"swirl"_s}}).pattern, DicePattern::swirl);
    EXPECT_EQ(read({{"finish"_L1, u"chrome"_s}}).finish, DiceFinish::matte);
    EXPECT_EQ(read({{"art_status"_L1, u"pending"_s}}).artStatus, DiceArtStatus::pending);
    EXPECT_FALSE(read({{"texture_url"_L1, u"http://x/a.png"_s}}).textureUrl);
    // This host only begins like a loopback address and is a name; the next one is a private
    // network address, not this machine.
    EXPECT_FALSE(read({{"texture_url"_L1, u"http://127.0.0.1.example/a.png"_s}}).textureUrl);
    EXPECT_FALSE(read({{"texture_url"_L1, u"http://10.0.0.1/a.png"_s}}).textureUrl);
    // Plain http from this machine only (the local service).
    EXPECT_EQ(read({{"texture_url"_L1, u"http://127.0.0.1:8080/files/a.png"_s}}).textureUrl,
              u"http://127.0.0.1:8080/files/a.png"_s);
    EXPECT_EQ(read({{"texture_url"_L1, u"http://localhost/a.png"_s}}).textureUrl,
              u"http://localhost/a.png"_s);
    EXPECT_FALSE(read({{"texture_url"_L1, u""_s}}).textureUrl);
    // The scheme is compared with its case, while blanks around the address are trimmed before the
    // test.
    EXPECT_FALSE(read({{"texture_url"_L1, u"HTTPS://x/a.png"_s}}).textureUrl);
    EXPECT_EQ(read({{"texture_url"_L1, u" https://x/a.png "_s}}).textureUrl, u"https://x/a.png"_s);
    EXPECT_EQ(read({{"name"_L1, u"   "_s}}).name, u"Custom"_s);
}

TEST(DiceThemeSpec, SeedsStayWithin53Bits) {
    // -1 has all its bits set, so the mask leaves 2^53-1; -1.5 loses its sign and rounds down to
    // 1. The 2^53+1 entry is made from a qint64 because as a double it would round to 2^53, and
    // the mask would give 0 instead of 1.
    const std::pair<QJsonValue, qint64> seeds[] = {
        {-1, 9007199254740991},
        {-1.5, 1},
        {-0.0, 0},
        {u"-7"_s, 7},
        {u"7x"_s, 0},
        {true, 0},
        {QJsonValue(), 0},
        {QJsonValue(qint64(9007199254740993)), 1},
        {1e300, 9007199254740991},  // a saturated 64-bit value, masked
        {u"-9223372036854775808"_s, 0},
    };
    for (const auto& [seed, expected] : seeds) {
        EXPECT_EQ(dice::parseSeed(seed), expected) << QJsonValue(seed).toVariant().toString().toStdString();
    }
}

// Values are not converted between JSON types: 1 does not stand for true, and a number is refused
// for body even though an unreadable colour text only takes the fallback.
TEST(DiceThemeSpec, AKeyOfTheWrongTypeIsAnError) {
    for (const QJsonObject& o : {QJsonObject{{"name"_L1, 3}}, QJsonObject{{"custom"_L1, u"yes"_s}},
                                 QJsonObject{{"body"_L1, 0xFFFFFF}}, QJsonObject{{"pattern"_L1, 1}},
                                 QJsonObject{{"custom_ink"_L1, 1}}}) {
        EXPECT_THROW(read(o), JsonTypeError);
    }
}

TEST(DiceThemeSpec, WritesOptionalKeysOnlyWhenSetAndReadsBackEqual) {
    const DiceThemeSpec plain =
        read({{"id"_L1, u"custom:1"_s}, {"body"_L1, u"#ABCDEF"_s}, {"custom"_L1, true}});
    const QJsonObject written = plain.toJson();
    EXPECT_EQ(written.value("body"_L1), u"#abcdef"_s);
    // These fields hold the values fromJson assumes for absent keys, so toJson leaves them out.
    for (QLatin1StringView key :
         {"art_status"_L1, "origin"_L1, "prompt"_L1, "custom_ink"_L1, "texture_url"_L1}) {
        EXPECT_FALSE(written.contains(key)) << key.data();
    }
    EXPECT_EQ(read(written), plain);

    // Moves each optional field off its default so that toJson takes all of its optional branches.
    // The seed is the largest allowed one, which a double still holds exactly.
    DiceThemeSpec rich = plain;
    rich.textureUrl = u"https://x/a.png"_s;
    rich.artStatus = DiceArtStatus::ready;
    rich.prompt = u"stormy sea"_s;
    rich.origin = DiceArtOrigin::uploaded;
    rich.customInk = true;
    rich.seed = 9007199254740991;
    rich.pattern = DicePattern::lightning;
    EXPECT_EQ(read(rich.toJson()), rich);
    EXPECT_TRUE(rich.isDecal());
    // The theme is custom, copied from plain; the uploaded origin alone rules out a repaint.
    EXPECT_FALSE(rich.canRepaint());
    // Also catches a built-in colour that is not fully opaque, since parseHexColor sets the alpha
    // to FF, and a wire name that does not read back.
    for (const DiceThemeSpec& builtIn : builtInDiceThemes()) {
        EXPECT_EQ(read(builtIn.toJson()), builtIn) << builtIn.id.toStdString();
    }
}

TEST(DiceThemeSpec, ResolvesIdsToBuiltInsWithClassicIvoryByDefault) {
    ASSERT_EQ(builtInDiceThemes().size(), 10);
    EXPECT_EQ(resolveDiceTheme(u"ember"_s).name, u"Ember"_s);
    EXPECT_EQ(resolveDiceTheme(u"zzz"_s).id, u"classic-ivory"_s);
    const DiceThemeSpec mine = read({{"id"_L1, u"custom:9"_s}});
    // The given spec is returned although its id is not the one asked for.
    EXPECT_EQ(resolveDiceTheme(u"ember"_s, mine), mine);
    EXPECT_FALSE(builtInDiceTheme(u"custom:9"_s));

    QStringList starters;
    for (const DiceThemeSpec& t : kStarterDiceThemes) {
        starters.append(t.id);
        EXPECT_TRUE(t.isStarter());
    }
    EXPECT_EQ(starters, (QStringList{u"classic-ivory"_s, u"obsidian"_s, u"ruby"_s}));
    EXPECT_FALSE(resolveDiceTheme(u"ember"_s).isStarter());
    // The ink F4F6FB has a luminance of about 0.92.
    EXPECT_FALSE(resolveDiceTheme(u"obsidian"_s).inkIsDark());

    // The theme stays custom and generated throughout; only the id prefix changes below, and that
    // alone decides canRepaint.
    DiceThemeSpec setTheme = mine;
    setTheme.id = u"custom:set-storm"_s;
    setTheme.custom = true;
    EXPECT_TRUE(setTheme.isReadyMadeSet());
    EXPECT_FALSE(setTheme.canRepaint());
    setTheme.id = u"custom:9"_s;
    EXPECT_TRUE(setTheme.canRepaint());
}

TEST(DiceSet, GivesNothingWithoutIdOrThemeAndFailsOnWrongTypes) {
    const QJsonObject theme{{"id"_L1, u"custom:set-a"_s}, {"name"_L1, u"Aurora"_s}};
    const std::optional<DiceSet> set = DiceSet::tryParse(
        {{"id"_L1, u" a "_s}, {"name"_L1, u"  "_s}, {"theme"_L1, theme}, {"cost_credits"_L1, 30}});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->id, u"a"_s);
    EXPECT_EQ(set->name, u"Aurora"_s);  // a blank name takes the theme's
    EXPECT_EQ(set->costCredits, 30);
    EXPECT_FALSE(set->owned);
    EXPECT_EQ(DiceSet::tryParse({{"id"_L1, u"a"_s}, {"theme"_L1, theme}})->costCredits, 25);

    // Missing data gives nothing, and so does a theme that is not an object; the loop below has
    // the wrong types that throw.
    EXPECT_FALSE(DiceSet::tryParse({{"id"_L1, u"a"_s}}));
    EXPECT_FALSE(DiceSet::tryParse({{"id"_L1, u" "_s}, {"theme"_L1, theme}}));
    EXPECT_FALSE(DiceSet::tryParse({{"theme"_L1, theme}}));
    EXPECT_FALSE(DiceSet::tryParse({{"id"_L1, u"a"_s}, {"theme"_L1, u"x"_s}}));
    // The last case passes tryParse's own checks and fails inside DiceThemeSpec::fromJson, whose
    // error passes through. It needs an id, as the theme is not read without one.
    for (const QJsonObject& o :
         {QJsonObject{{"id"_L1, 4}, {"theme"_L1, theme}},
          QJsonObject{{"id"_L1, u"a"_s}, {"name"_L1, 4}, {"theme"_L1, theme}},
          QJsonObject{{"id"_L1, u"a"_s}, {"theme"_L1, theme}, {"cost_credits"_L1, u"5"_s}},
          QJsonObject{{"id"_L1, u"a"_s}, {"theme"_L1, theme}, {"owned"_L1, 1}},
          QJsonObject{{"id"_L1, u"a"_s}, {"theme"_L1, QJsonObject{{"custom"_L1, 1}}}}}) {
        EXPECT_THROW(DiceSet::tryParse(o), JsonTypeError);
    }
}

}  // namespace
}  // namespace zt
