/*
 * Checks the character cache against a preferences store in a temporary directory and a clock set
 * by hand. Some tests write entries through the cache, others put raw text straight into the store
 * to produce states the cache would not write itself. The cases cover replacement by "updated_at",
 * the stored form, unreadable entries, gathering and clearing.
 */
#include "features/character/data/datasources/character_cache_data_source.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "features/chat/domain/json_values.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// None leaves "updated_at" out altogether; the value is a QJsonValue so that a case can also give
// it a wrong type.
QJsonObject character(const QString& name, std::optional<QJsonValue> updatedAt) {
    QJsonObject o{{"name", name}};
    if (updatedAt) {
        o.insert("updated_at", *updatedAt);
    }
    return o;
}

// The order of the members matters: the directory exists before the store that takes a path in it,
// and the store and clock are built before the cache and destroyed after it.
class CharacterCacheTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath("p.json")};
    async::FakeClock clock_;
    CharacterCacheDataSource cache_{prefs_, clock_};

    // Dereferences the result unchecked, so the id must have a cached character.
    QString storedName(const QString& id) { return cache_.getCachedCharacter(id)->value("name").toString(); }
};

TEST_F(CharacterCacheTest, OnlyAStrictlyNewerCopyReplacesTheStoredOne) {
    struct Case {
        std::optional<QJsonValue> stored;
        std::optional<QJsonValue> incoming;
        bool replaced;
    };
    // The first three compare numbers, where an equal value does not replace. The next two lack
    // the field on one side, so the incoming copy is taken. In the last two a text makes the
    // reading of "updated_at" throw, and the stored copy stays.
    const QList<Case> cases = {
        {100, 100, false},         {100, 101, true},        {100, 99, false},
        {100, std::nullopt, true}, {std::nullopt, 1, true}, {100, QString("101"), false},
        {QString("x"), 5, false},
    };
    for (const Case& c : cases) {
        prefs_.clear();
        const QJsonObject entry{{"character", character("stored", c.stored)}, {"cached_at", "earlier"}};
        // Written directly because cacheCharacter would refuse a character whose "updated_at" is
        // "x".
        prefs_.setString("character_info_ch", QString::fromUtf8(QJsonDocument(entry).toJson()));
        await(cache_.cacheCharacter("ch", character("incoming", c.incoming)));
        EXPECT_EQ(storedName("ch"), c.replaced ? "incoming" : "stored")
            << (c.stored ? QJsonDocument(QJsonArray{*c.stored}).toJson().toStdString() : "none") << " <- "
            << (c.incoming ? QJsonDocument(QJsonArray{*c.incoming}).toJson().toStdString() : "none");
    }
}

TEST_F(CharacterCacheTest, EntriesKeepTheirWireFormAndATimeOfWriting) {
    clock_.setNowMs(1'700'000'000'000);
    EXPECT_EQ(cache_.getCachedCharacter("never"), std::nullopt);
    await(cache_.cacheCharacter("ch", character("A", 1)));
    const auto entry = cache_.getCachedCharacterWithMetadata("ch");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("character").toObject(), character("A", 1));
    // Compared as times after parsing, so the expectation does not depend on the time zone of the
    // machine.
    EXPECT_EQ(QDateTime::fromString(entry->value("cached_at").toString(), Qt::ISODateWithMs),
              QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));

    // Valid JSON with a wrong member throws, while text that is no JSON counts as no entry.
    prefs_.setString("character_info_bad", "{\"character\": 3}");
    EXPECT_THROW(cache_.getCachedCharacter("bad"), JsonTypeError);
    prefs_.setString("character_info_junk", "not json");
    EXPECT_EQ(cache_.getCachedCharacterWithMetadata("junk"), std::nullopt);
}

TEST_F(CharacterCacheTest, GatheringReturnsExactlyTheCachedCharacters) {
    await(cache_.cacheCharacter("a", character("A", 1)));
    await(cache_.cacheCharacter("b", character("B", 1)));
    prefs_.setString("unrelated", "{}");
    // Has the right prefix but no "character", so it must be left out just like the unrelated key.
    prefs_.setString("character_info_nomember", "{}");
    const auto all = cache_.getAllCachedCharacters();
    EXPECT_EQ(all.keys(), QStringList({"a", "b"}));
    EXPECT_EQ(all.value("b"), character("B", 1));
}

TEST_F(CharacterCacheTest, TheListAndTheClearingOfEverything) {
    EXPECT_EQ(cache_.getCachedCharacterList(), std::nullopt);
    // Caching an empty list must be distinguishable from having cached none.
    await(cache_.cacheCharacterList({}));
    EXPECT_EQ(cache_.getCachedCharacterList(), QList<QJsonObject>{});
    await(cache_.cacheCharacterList({character("A", 1), character("B", 2)}));
    EXPECT_EQ(cache_.getCachedCharacterList()->size(), 2);

    await(cache_.cacheCharacter("a", character("A", 1)));
    await(cache_.cacheCharacter("b", character("B", 1)));
    await(cache_.clearCharacterCache("a"));
    EXPECT_EQ(cache_.getCachedCharacter("a"), std::nullopt);
    // A key outside the character cache, which must survive the clearing below.
    prefs_.setInt("isar_cache_schema_version", 8);
    await(cache_.clearAllCaches());
    EXPECT_EQ(prefs_.keys(), QStringList({"isar_cache_schema_version"}));
}

}  // namespace
}  // namespace zt
