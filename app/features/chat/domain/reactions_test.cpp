/*
 * Checks the reaction map's reading, changing, grouping and offering of keys, then the list of
 * recently used reactions kept per account. The map tests build their input with mapOf or parse
 * and compare whole maps or chosen entries. The recent-reaction tests run one object through a
 * sequence of account changes, so their steps depend on the ones before.
 */
#include "features/chat/domain/reactions.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "features/chat/domain/recent_reactions.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

const QString kThumb = QString::fromUtf8("\U0001F44D");
const QString kFire = QString::fromUtf8("\U0001F525");
const QString kHeart = QString::fromUtf8("\u2764\uFE0F");

// Malformed JSON gives an empty object rather than an error, so a slip in a literal shows up as
// missing users in the comparison.
QJsonValue parse(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Users are inserted in the order listed, which matters to the tests that look at the last entry.
ReactionMap mapOf(std::initializer_list<std::pair<const char*, QStringList>> entries) {
    ReactionMap map;
    for (const auto& [user, keys] : entries) {
        map.insert(QString::fromUtf8(user), keys);
    }
    return map;
}

TEST(Reactions, ReadsBothWireForms) {
    // u1 mixes a repeat, an empty key and a number, and keeps one thumb. u2 uses the single-key
    // form. u4 and u5 have nothing usable and vanish.
    const QJsonValue all =
        parse(QStringLiteral(R"({"u1":["%1","%1","",5],"u2":"%2","u4":[],"u5":7})").arg(kThumb, kFire));
    // The fire for u1 is ignored because the full form already has that user. u3 is known only
    // here and is added, and the empty key of u6 is dropped.
    const QJsonValue legacy = parse(QStringLiteral(R"({"u1":"%1","u3":"%2","u6":""})").arg(kFire, kHeart));
    const ReactionMap map = reactionsFromJson(all, legacy);
    EXPECT_EQ(map, mapOf({{"u1", {kThumb}}, {"u2", {kFire}}, {"u3", {kHeart}}}));
    EXPECT_TRUE(reactionsFromJson(QJsonValue(QStringLiteral("x")), QJsonValue(3)).isEmpty());
}

TEST(Reactions, AddingAndTakingBack) {
    const ReactionMap start = mapOf({{"u1", {kHeart}}, {"u2", {kThumb, kFire}}});
    const ReactionMap removed = withReaction(start, QStringLiteral("u1"), kHeart, false);
    EXPECT_FALSE(removed.contains(QStringLiteral("u1")));
    // Adding a key that u2 already holds moves it behind the others: thumb, fire becomes fire,
    // thumb.
    const ReactionMap moved = withReaction(start, QStringLiteral("u2"), kThumb, true);
    EXPECT_EQ(moved.value(QStringLiteral("u2")), QStringList({kFire, kThumb}));
    const ReactionMap again = withReaction(start, QStringLiteral("u2"), kFire, true);
    EXPECT_EQ(again.entries().last().first, QStringLiteral("u2"));
    // u1 stands first in the input, so finding it last shows that the entry moves when its keys
    // change.
    const ReactionMap firstMoves = withReaction(start, QStringLiteral("u1"), kFire, true);
    EXPECT_EQ(firstMoves.entries().last().first, QStringLiteral("u1"));
    EXPECT_EQ(start.value(QStringLiteral("u1")), QStringList({kHeart}));  // input unchanged
}

TEST(Reactions, GroupsByCountThenKey) {
    // u2 comes before u1 in the input to show that the ids inside a group are sorted. The heart
    // leads with two users against one.
    const auto groups = groupReactions(mapOf({{"u2", {kHeart}}, {"u1", {kHeart}}, {"u3", {kFire}}}));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (ReactionGroup{kHeart, {QStringLiteral("u1"), QStringLiteral("u2")}}));
    EXPECT_EQ(groups[1], (ReactionGroup{kFire, {QStringLiteral("u3")}}));

    // Both keys have one user, so the key order decides and "a" comes before "b" although it was
    // given later.
    const auto ties = groupReactions(mapOf({{"u1", {QStringLiteral("b"), QStringLiteral("a")}}}));
    EXPECT_EQ(ties[0].reaction, QStringLiteral("a"));
}

TEST(Reactions, OfferedKeys) {
    EXPECT_EQ(offeredReactions({}, {}), defaultQuickReactions());
    const QStringList offered = offeredReactions(
        {QStringLiteral("x"), kHeart, QStringLiteral("y"), QStringLiteral("z")}, {QStringLiteral("r")});
    // Six quick keys and two extras. The heart is passed over because the defaults already offer
    // it, and "z" falls to the limit of two extras.
    EXPECT_EQ(offered.size(), 8);
    EXPECT_EQ(offered.mid(0, 3),
              QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("r")}));
}

TEST(Reactions, CustomEmojiIds) {
    const QString id = QStringLiteral("123E4567-E89B-12D3-A456-426614174000");
    // The id is in upper case and must come back unchanged, as the match ignores case but does not
    // alter it.
    EXPECT_EQ(reactionEmojiId(customEmojiReaction(id)), id);
    EXPECT_EQ(reactionEmojiId(stickerReaction(id)), id);
    // The "e:" or "s:" prefix is optional, so a bare id between colons counts too.
    EXPECT_EQ(reactionEmojiId(QLatin1Char(':') + id + QLatin1Char(':')), id);
    EXPECT_EQ(reactionEmojiId(customEmojiReaction(id) + QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(reactionEmojiId(kHeart), std::nullopt);
}

TEST(RecentReactions, KeepsTwelveNewestPerAccount) {
    // The declaration order matters: locals are destroyed in reverse, so the store outlives the
    // object that was given its address, and the directory outlives both.
    QTemporaryDir dir;
    prefs::Preferences store(dir.filePath(QStringLiteral("prefs.json")));
    RecentReactions recent(&store, [] { return QStringList({QStringLiteral("p1"), QStringLiteral("k3")}); });

    recent.used(QStringLiteral("ignored"));  // no account yet
    EXPECT_TRUE(recent.recent().isEmpty());

    recent.load(QStringLiteral("acc"));
    // Uses k0 to k12, thirteen keys for twelve places, so the oldest, k0, is pushed out and k12
    // stands first.
    for (int i = 0; i < 13; ++i) {
        recent.used(QStringLiteral("k%1").arg(i));
    }
    EXPECT_EQ(recent.recent().size(), 12);
    EXPECT_EQ(recent.recent().first(), QStringLiteral("k12"));
    EXPECT_FALSE(recent.recent().contains(QStringLiteral("k0")));
    // k5 is already listed, so using it again moves it to the front instead of adding a second
    // one.
    recent.used(QStringLiteral("k5"));
    EXPECT_EQ(recent.recent().first(), QStringLiteral("k5"));
    EXPECT_EQ(recent.recent().count(QStringLiteral("k5")), 1);
    // The picker also supplies k3, but that is still among the recent keys, so p1 is the one added
    // at the end.
    EXPECT_EQ(recent.current().last(), QStringLiteral("p1"));  // picked emojis not already recent

    // Another account starts empty; the first one's list comes back from the store.
    recent.load(QStringLiteral("other"));
    EXPECT_TRUE(recent.recent().isEmpty());
    recent.load(QStringLiteral("acc"));
    EXPECT_EQ(recent.recent().first(), QStringLiteral("k5"));

    recent.forgetAccount();
    EXPECT_TRUE(recent.recent().isEmpty());
    // Without an account no recent keys remain, and the picked ones are offered alone, in the
    // picker's order.
    EXPECT_EQ(recent.current(), QStringList({QStringLiteral("p1"), QStringLiteral("k3")}));

    // An id cannot reach into another key.
    EXPECT_EQ(RecentReactions::keyFor(QStringLiteral("a.b")), QStringLiteral("recent_reactions_a%2Eb"));
}

TEST(RecentReactions, PickerFailureKeepsThePickedList) {
    bool fail = false;
    // The lambda reads the flag by reference, so setting it later makes the second load throw
    // inside the picker. The list picked by the first load must survive that. The null store shows
    // that loading works without one.
    RecentReactions recent(nullptr, [&] {
        if (fail) {
            throw std::runtime_error("picker gone");
        }
        return QStringList({QStringLiteral("p1")});
    });
    recent.load(QStringLiteral("acc"));
    fail = true;
    recent.load(QStringLiteral("acc"));
    EXPECT_EQ(recent.current(), QStringList({QStringLiteral("p1")}));
}

}  // namespace
}  // namespace zt
