/*
 * Checks the ordering, sorting, matching and sort memory of participants on small hand-made lists.
 * The builders below fill in just the fields these functions are tested on, and orders are
 * compared as lists of user ids. The sort memory lasts as long as the process, so its test relies
 * on chat ids that no other test here sets.
 */
#include "features/chat/presentation/widgets/participants_search.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// A join time of 0 stands for none: the newest sort puts it last and participantsHaveJoinTimes
// does not count it.
ChatParticipant person(const QString& id, const QString& name, qint64 joined = 0) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    p.joinedAt = joined;
    return p;
}

// Comparing whole id lists catches a lost or doubled person as well as a wrong order.
QStringList idsOf(const QList<ChatParticipant>& people) {
    QStringList ids;
    for (const ChatParticipant& p : people) {
        ids.append(p.userId);
    }
    return ids;
}

ChatRole role(const QString& id, const QString& name) {
    ChatRole r;
    r.id = id;
    r.name = name;
    return r;
}

// "Bea" and "bea" share a sort key, so the id decides, and u3 stands before u2 in the input so
// that input order cannot pass for it. An empty pinned id pins nobody; pinning u0 lifts it to the
// front although its name is blank.
TEST(ParticipantsInOrder, PinnedThenNamedThenBlankByKeyThenId) {
    const QList<ChatParticipant> people = {person("u9", "  "),  person("u3", "bea"), person("u2", "Bea"),
                                           person("u1", "Zed"), person("u0", ""),    person("u5", "Ann")};
    EXPECT_EQ(idsOf(participantsInOrder(people, "")), (QStringList{"u5", "u2", "u3", "u1", "u0", "u9"}));
    EXPECT_EQ(idsOf(participantsInOrder(people, "u0")), (QStringList{"u0", "u5", "u2", "u3", "u1", "u9"}));
}

TEST(ParticipantsSorted, EachSortWithAndWithoutActivity) {
    // O owns the chat; M holds the top role, H the lower one, the rest none.
    const ChatRoles roles({{"M", {"top"}}, {"H", {"low"}}, {"H2", {"low"}}}, "O",
                          {role("top", "Mods"), role("low", "Helpers")});
    // The base name order here is H, H2, M, N, O, Z, with the blank name last; ties in the sorts
    // below fall back to it.
    const QList<ChatParticipant> people = {person("N", "Nia", 50), person("H2", "Hal", 0),
                                           person("O", "Oli", 10), person("H", "Ada", 30),
                                           person("M", "Max", 20), person("Z", "", 40)};
    // H2 and Z have no entry: they come last under recentlyActive and first under leastActive, in
    // name order between themselves.
    const QHash<QString, qint64> activity = {{"N", 5}, {"M", 9}, {"O", 7}, {"H", 1}};
    struct Case {
        ParticipantSort sort;
        std::optional<QHash<QString, qint64>> activity;
        bool pinOwner;
        QStringList expected;
    };
    // The two leastActive rows with activity differ only in the owner: pinned, O leads; unpinned,
    // its 7 falls between N with 5 and M with 9. Without activity O leads even unpinned, because
    // the role order starts with the owner.
    const Case cases[] = {
        {ParticipantSort::role, std::nullopt, true, {"O", "M", "H", "H2", "N", "Z"}},
        {ParticipantSort::name, std::nullopt, true, {"H", "H2", "M", "N", "O", "Z"}},
        {ParticipantSort::recentlyActive, activity, true, {"M", "O", "N", "H", "H2", "Z"}},
        {ParticipantSort::recentlyActive, std::nullopt, true, {"O", "M", "H", "H2", "N", "Z"}},
        {ParticipantSort::newest, std::nullopt, true, {"N", "Z", "H", "M", "O", "H2"}},
        {ParticipantSort::leastActive, activity, true, {"O", "H2", "Z", "H", "N", "M"}},
        {ParticipantSort::leastActive, activity, false, {"H2", "Z", "H", "N", "O", "M"}},
        {ParticipantSort::leastActive, std::nullopt, false, {"O", "M", "H", "H2", "N", "Z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idsOf(participantsSorted(people, c.sort, "O", roles, c.activity, c.pinOwner)), c.expected)
            << participantSortName(c.sort).toStdString() << " activity " << c.activity.has_value() << " pin "
            << c.pinOwner;
    }
    // Without roles: the owner, then everyone in name order.
    EXPECT_EQ(idsOf(participantsSorted(people, ParticipantSort::role, "O", std::nullopt)),
              (QStringList{"O", "H", "H2", "M", "N", "Z"}));
}

// participantMatches gets raw text here, so it has to clean the query itself: " @ " becomes empty
// and matches anyone, "@zoe" becomes "zoe".
TEST(ParticipantsSearch, QueriesAndMatches) {
    EXPECT_EQ(participantQuery("  @ bea "), "bea");
    EXPECT_EQ(participantQuery("@"), "");
    EXPECT_TRUE(participantMatches(" @ ", {}, "Anyone", {}));
    EXPECT_TRUE(participantMatches("@zoe", {}, "Zoë", {}));
    EXPECT_TRUE(participantMatches("mod", {}, "Ann", {"Mods"}));
    EXPECT_TRUE(participantMatches("owner", {}, "Ann", {"Owner"}));
    EXPECT_TRUE(participantMatches("knight", {"Dark Knight"}, "Ann", {}));
    EXPECT_FALSE(participantMatches("knight", {}, "Ann", {"Mods"}));

    // Covers both ways of having no name: c2 yields an empty string, c3 yields nullopt. A keeps
    // only "Knight", and B, left without a named character, gets no key at all.
    ChatCharacter named;
    named.characterId = "c1";
    named.ownerId = "A";
    ChatCharacter unnamed = named;
    unnamed.characterId = "c2";
    ChatCharacter other = named;
    other.characterId = "c3";
    other.ownerId = "B";
    const auto names =
        characterNamesByOwner({named, unnamed, other}, [](const QString& id) -> std::optional<QString> {
            if (id == "c1") {
                return QStringLiteral("Knight");
            }
            return id == "c2" ? std::optional<QString>(QString()) : std::nullopt;
        });
    EXPECT_EQ(names.value("A"), QStringList{"Knight"});
    EXPECT_FALSE(names.contains("B"));

    // One real join time out of two is not enough.
    EXPECT_FALSE(participantsHaveJoinTimes({person("a", "A", 5), person("b", "B", 0)}));
    EXPECT_TRUE(participantsHaveJoinTimes({person("a", "A", 5), person("b", "B", 1)}));
}

TEST(ParticipantsSearch, SortMemoryStartsAtRole) {
    EXPECT_EQ(ParticipantSortMemory::of("fresh"), ParticipantSort::role);
    EXPECT_EQ(ParticipantSortMemory::set("c", ParticipantSort::newest), ParticipantSort::newest);
    EXPECT_EQ(ParticipantSortMemory::of("c"), ParticipantSort::newest);
}

}  // namespace
}  // namespace zt
