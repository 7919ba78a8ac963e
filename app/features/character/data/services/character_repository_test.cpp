// The character repository against the stand-in: gone ids remembered for the process, cache-first
// reads and forced ones, an unreadable cache entry read past and overwritten, batched refreshes with
// missing and unreadable objects, the list answered before its cache writes, and the change stream
// of edits only.

#include "features/character/data/services/character_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "features/character/data/models/character_model.h"
#include "features/character/testing/character_stand_in.h"
#include "features/chat/domain/content_refusal.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;
using testing::await;

class CharacterRepositoryTest : public ::testing::Test {
protected:
    testing::CharacterStandIn world_;
    CharacterRepository& repo() { return *world_.repository; }
};

TEST_F(CharacterRepositoryTest, AGoneCharacterIsNeverAskedForAgain) {
    EXPECT_FALSE(await(repo().getCharacterCached(u"gone"_s)));
    EXPECT_EQ(world_.reads(u"gone"_s), 1);
    EXPECT_FALSE(await(repo().getCharacterCached(u"gone"_s)));
    EXPECT_FALSE(await(repo().getCharacterCached(u"gone"_s, true)));
    // An id already known to be gone is left out of the result altogether, so the map is empty
    // rather than holding the key with none.
    EXPECT_TRUE(await(repo().refreshCharacters({u"gone"_s})).isEmpty());
    EXPECT_EQ(world_.reads(u"gone"_s), 1);
}

TEST_F(CharacterRepositoryTest, CachedCopiesAreUsedUntilAForcedReadKeepsTheNewerOne) {
    world_.seed(u"c1"_s, u"Wren"_s, 100);
    EXPECT_EQ(await(repo().getCharacterCached(u"c1"_s))->name, u"Wren"_s);
    // The service now holds a newer copy (200 against 100), but an unforced read does not look
    // there: the cached name still answers and the read count stays at 1.
    world_.seed(u"c1"_s, u"Wren II"_s, 200);
    EXPECT_EQ(await(repo().getCharacterCached(u"c1"_s))->name, u"Wren"_s);
    EXPECT_EQ(world_.reads(u"c1"_s), 1);

    EXPECT_EQ(await(repo().getCharacterCached(u"c1"_s, true))->name, u"Wren II"_s);
    EXPECT_EQ(world_.cache->getCachedCharacter(u"c1"_s)->value("name"_L1), u"Wren II"_s);
    world_.seed(u"c1"_s, u"Older"_s, 150);  // an older copy answers, the cache keeps the newer
    EXPECT_EQ(await(repo().getCharacterCached(u"c1"_s, true))->name, u"Older"_s);
    // 150 is older than the cached 200, so the forced read returns what the service said without
    // replacing the stored copy.
    EXPECT_EQ(world_.cache->getCachedCharacter(u"c1"_s)->value("name"_L1), u"Wren II"_s);
}

TEST_F(CharacterRepositoryTest, AnUnreadableCacheEntryIsFetchedAndOverwritten) {
    world_.seed(u"c1"_s, u"Wren"_s, 100);
    // A stored copy that claims to be newer but lacks the required keys.
    await(
        world_.cache->cacheCharacter(u"c1"_s, QJsonObject{{"name"_L1, u"broken"_s}, {"updated_at"_L1, 999}}));
    // The broken entry claims 999 against the service's 100, so a rule that only keeps the newer
    // copy would hold on to it. The entry has to be dropped before the fetched one is stored.
    const auto read = await(repo().getCharacterCached(u"c1"_s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, u"Wren"_s);
    EXPECT_EQ(world_.reads(u"c1"_s), 1);
    // The broken entry had no tag, so finding one shows that the fetched object took its place.
    EXPECT_EQ(world_.cache->getCachedCharacter(u"c1"_s)->value("tag"_L1), u"wren"_s);
    EXPECT_TRUE(await(repo().getCharacterCached(u"c1"_s)));
    EXPECT_EQ(world_.reads(u"c1"_s), 1);
}

TEST_F(CharacterRepositoryTest, ARefreshTakesMissingIdsAsGoneWithoutSingleReads) {
    world_.seed(u"a"_s, u"A"_s);
    world_.seed(u"b"_s, u"B"_s);
    // Four ids with one repeated give three keys, and all of them are settled by a single batch
    // call.
    const auto result = await(repo().refreshCharacters({u"a"_s, u"b"_s, u"x"_s, u"a"_s}));
    EXPECT_EQ(result.size(), 3);
    EXPECT_EQ(result.value(u"a"_s)->name, u"A"_s);
    // Both checks are needed: value() on an absent key would also give none, so contains() has to
    // show that the id was answered.
    EXPECT_TRUE(result.contains(u"x"_s));
    EXPECT_FALSE(result.value(u"x"_s));
    EXPECT_EQ(world_.batches(), 1);
    EXPECT_EQ(world_.reads(u"a"_s) + world_.reads(u"b"_s) + world_.reads(u"x"_s), 0);
    EXPECT_TRUE(world_.cache->getCachedCharacter(u"b"_s));
    // The batch alone was enough to remember the id as gone, so this read ends without a request.
    EXPECT_FALSE(await(repo().getCharacterCached(u"x"_s)));
    EXPECT_EQ(world_.reads(u"x"_s), 0);
}

TEST_F(CharacterRepositoryTest, AnUnreadableBatchObjectIsReadSinglyAndOneIdIsOneForcedRead) {
    world_.seed(u"a"_s, u"A"_s);
    world_.seed(u"b"_s, u"B"_s);
    // Without "created_by" the object is still valid JSON and passes the batch call, but it cannot
    // be read as a character. That sends b, and only b, to a single read.
    QJsonObject broken = world_.characters().byId[u"b"_s];
    broken.remove("created_by"_L1);
    world_.stub.script(
        u"POST"_s, world_.path(u"/batch"_s),
        {Step::status(200, {{"characters"_L1, QJsonArray{world_.characters().byId[u"a"_s], broken}}})});
    const auto result = await(repo().refreshCharacters({u"a"_s, u"b"_s}));
    EXPECT_EQ(result.value(u"b"_s)->name, u"B"_s);
    EXPECT_EQ(world_.reads(u"b"_s), 1);
    EXPECT_EQ(world_.reads(u"a"_s), 0);

    await(repo().refreshCharacters({u"a"_s}));
    EXPECT_EQ(world_.reads(u"a"_s), 1);  // forced, though cached
    EXPECT_EQ(world_.batches(), 1);
}

TEST_F(CharacterRepositoryTest, TheListIsAnsweredBeforeItsCacheWrites) {
    world_.seed(u"a"_s, u"A"_s);
    world_.seed(u"b"_s, u"B"_s);
    world_.seed(u"other"_s, u"O"_s, 1, u"someone"_s);
    const QList<Character> mine = await(repo().getCharacters());
    ASSERT_EQ(mine.size(), 2);
    // This must be checked before the event loop runs again, because the queued writes would then
    // fill the cache.
    EXPECT_FALSE(world_.cache->getCachedCharacter(u"a"_s));
    // Waiting for b alone relies on a being written no later than b, since a is read from the
    // cache right afterwards.
    ASSERT_TRUE(testing::spinUntil([&] { return world_.cache->getCachedCharacter(u"b"_s).has_value(); }));
    EXPECT_EQ(world_.cache->getCachedCharacter(u"a"_s).value(), characterToJson(mine[0]));

    world_.characters().byId[u"b"_s].remove("tag"_L1);
    // A number where text is required makes this one character unreadable, and the whole list then
    // fails instead of coming back shorter.
    world_.characters().byId[u"b"_s].insert("tag"_L1, 5);
    try {
        await(repo().getCharacters());
        ADD_FAILURE() << "an unreadable character passed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("Failed to get characters: "_L1));
    }
}

// The writes are queued for a later turn; a repository gone by then (a signed-out account, a closed
// test) takes them along instead of writing through a cache that may have gone with it.
TEST_F(CharacterRepositoryTest, ARepositoryGoneBeforeItsListsCacheWritesTakesThemAlong) {
    world_.seed(u"a"_s, u"A"_s);
    ASSERT_EQ(await(repo().getCharacters()).size(), 1);
    world_.repository.reset();
    // Gives writes still queued a chance to run, so that the empty cache below means they were
    // dropped and not merely late.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(world_.cache->getCachedCharacter(u"a"_s));
}

TEST_F(CharacterRepositoryTest, OnlyStoredEditsAreAnnounced) {
    world_.seed(u"a"_s, u"A"_s);
    // The spy has to be connected before the edits, since the stream does not replay earlier
    // changes.
    QSignalSpy changed(&repo().changes(), &CharacterChanges::changed);
    CharacterFields refused;
    refused.personality = u"forbidden"_s;
    EXPECT_TRUE(testing::failsWith<ContentRefusalException>(repo().updateCharacter(u"a"_s, refused)));
    EXPECT_EQ(changed.count(), 0);

    CharacterFields rename;
    rename.name = u"Anna"_s;
    const Character updated = await(repo().updateCharacter(u"a"_s, rename));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Character>(), updated);
    EXPECT_EQ(world_.cache->getCachedCharacter(u"a"_s)->value("name"_L1), u"Anna"_s);

    CharacterFields fields;
    fields.name = u"New"_s;
    await(repo().createCharacter(fields));
    await(repo().getCharacterCached(u"a"_s, true));
    // Neither the create nor the forced read adds to the count, although both brought in a
    // character.
    EXPECT_EQ(changed.count(), 1);

    const Character copy = await(repo().duplicateCharacter(u"a"_s, u"Anna (copy)"_s, u"r1"_s));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(world_.cache->getCachedCharacter(copy.id));
    await(repo().deleteCharacter(copy.id));
    EXPECT_FALSE(world_.cache->getCachedCharacter(copy.id));
}

}  // namespace
}  // namespace zt
