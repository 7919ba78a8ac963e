/*
 * Pins down the rank, permission and editing rules of a chat's roles, and how roles, member counts
 * and colours are read from and written to the wire. The rule tests ask questions of one fixed
 * four-role chat or of a small value built on the spot. The change tests derive new values from
 * that chat and compare them with the source. The wire tests feed JSON to the readers and expect a
 * value, an empty optional or an exception. Each test builds its own values, so the tests do not
 * depend on their order.
 */
#include "features/chat/roles/domain/chat_roles.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

// Nothing ties `members` to a member map, so a caller that also builds a map must pass matching
// numbers: sample() gives r1 a count of 2 because A and B hold it.
ChatRole role(const QString& id, QStringList perms = {}, int members = 0) {
    ChatRole r;
    r.id = id;
    r.name = id.toUpper();
    r.perms = QSet<QString>(perms.begin(), perms.end());
    r.memberCount = members;
    return r;
}

// Owner O; roles r0 (roles, kick) > r1 (ban) > r2 > r3 (kick); M holds r0, A holds r3 and r1, B
// holds r1, C only a deleted role, E an empty list.
ChatRoles sample() {
    // A's list names r3 before r1, the reverse of rank order, so the checks on A fail if an answer
    // follows the member list instead of the ranks.
    return ChatRoles({{"M", {"r0"}}, {"A", {"r3", "r1"}}, {"B", {"r1"}}, {"C", {"gone"}}, {"E", {}}}, "O",
                     {role("r0", {"roles", "kick"}, 1), role("r1", {"ban"}, 2), role("r2", {}, 0),
                      role("r3", {"kick"}, 1)});
}

TEST(RolePermissions, WireNamesAndGroupsCoverEveryPermissionOnce) {
    QStringList wires;
    for (RolePermission p : allRolePermissions()) {
        wires.append(rolePermissionWireName(p));
        EXPECT_EQ(rolePermissionOfWire(wires.last()), p);
    }
    // Compared as a whole list, so both the texts and the declaration order are fixed here; a new
    // permission has to be added to this list too.
    EXPECT_EQ(wires, (QStringList{"delete_messages", "kick", "ban", "requests", "characters", "narrate",
                                  "edit_info", "backgrounds", "channels", "roles"}));
    QList<RolePermission> grouped;
    for (RolePermissionGroup g : allRolePermissionGroups()) {
        grouped += rolePermissionsOf(g);
    }
    // Ten different entries in one exact comparison: a permission left out of the groups, or put
    // into two of them, changes the joined list and fails.
    EXPECT_EQ(grouped, (QList<RolePermission>{RolePermission::requests, RolePermission::kick,
                                              RolePermission::ban, RolePermission::deleteMessages,
                                              RolePermission::narrate, RolePermission::characters,
                                              RolePermission::editInfo, RolePermission::backgrounds,
                                              RolePermission::channels, RolePermission::roles}));
    EXPECT_FALSE(rolePermissionOfWire("Kick").has_value());
}

TEST(ChatRolesRules, RanksAndPermissions) {
    const ChatRoles roles = sample();
    // C holds just an id that is not among the roles, so C ranks like E and the empty user id: at
    // 4, the number of roles, one past the last index.
    const std::tuple<QString, int, std::optional<QString>> ranks[] = {
        {"O", -1, std::nullopt}, {"M", 0, "r0"},         {"A", 1, "r1"},        {"B", 1, "r1"},
        {"C", 4, std::nullopt},  {"E", 4, std::nullopt}, {"", 4, std::nullopt},
    };
    for (const auto& [user, rank, top] : ranks) {
        EXPECT_EQ(roles.rankOf(user), rank) << user.toStdString();
        const auto topRole = roles.topRoleOf(user);
        // Reduced to the id, so that "no top role" and "this top role" can be compared in one
        // step.
        EXPECT_EQ(topRole ? std::optional<QString>(topRole->id) : std::nullopt, top) << user.toStdString();
    }
    // The owner may everything without a member entry; A's rights are the union of r1 and r3.
    for (RolePermission p : allRolePermissions()) {
        EXPECT_TRUE(roles.can("O", p));
        EXPECT_FALSE(roles.can("C", p));
        EXPECT_FALSE(roles.can("", p));
    }
    // Kick comes from r3 alone and ban from r1 alone, so looking at A's top role would not be
    // enough to pass both checks.
    EXPECT_TRUE(roles.can("A", RolePermission::kick));
    EXPECT_TRUE(roles.can("A", RolePermission::ban));
    EXPECT_FALSE(roles.can("A", RolePermission::roles));
    EXPECT_EQ(roles.rolesOf("A").size(), 2);
    EXPECT_EQ(roles.rolesOf("A").first().id, "r1");
    EXPECT_TRUE(roles.rolesOf("E").isEmpty());
    EXPECT_EQ(roles.holdersOf("r1"), (QStringList{"A", "B"}));
    EXPECT_FALSE(roles.memberRoles().contains("E"));
}

TEST(ChatRolesRules, NobodyActsOnTheOwnerOrThemself) {
    const ChatRoles roles = sample();
    // The smaller rank number wins, and it must be strictly smaller: A over C is 1 against 4, A
    // over B is 1 against 1 and fails, C over X is 4 against 4 and fails.
    const std::tuple<QString, QString, bool> cases[] = {
        {"O", "M", true},  {"O", "X", true},  {"O", "O", false}, {"M", "O", false},
        {"M", "M", false}, {"M", "A", true},  {"A", "B", false},  // the same top role
        {"A", "C", true},  {"C", "X", false},                     // both without a known role
        {"B", "M", false}, {"", "X", false},
    };
    for (const auto& [user, target, expected] : cases) {
        EXPECT_EQ(roles.outranks(user, target), expected)
            << user.toStdString() << ">" << target.toStdString();
    }
    EXPECT_TRUE(roles.canOn("M", RolePermission::kick, "A"));
    EXPECT_FALSE(roles.canOn("A", RolePermission::kick, "M"));
    EXPECT_FALSE(roles.canOn("O", RolePermission::kick, "O"));
    EXPECT_FALSE(roles.canOn("M", RolePermission::ban, "A"));  // outranks but lacks the permission
    // No roles at all: everyone but the owner ranks at 0 and may nothing.
    const ChatRoles none({}, "O", {});
    // Rank 0 means "no role" here because the number of roles is 0; a rank has to be read together
    // with the size of the list before it is taken for a top role.
    EXPECT_EQ(none.rankOf("X"), 0);
    EXPECT_FALSE(none.can("X", RolePermission::kick));
    EXPECT_TRUE(none.outranks("O", "X"));
}

TEST(ChatRolesRules, EditingAndMovingStayBelowTheEditor) {
    const ChatRoles roles = sample();
    EXPECT_TRUE(roles.mayEditRole("O", "r0"));
    // The owner's rank of -1 is above every index, yet an id that is not in the list is still
    // refused.
    EXPECT_FALSE(roles.mayEditRole("O", "gone"));
    EXPECT_FALSE(roles.mayEditRole("M", "r0"));  // never their own top role
    EXPECT_TRUE(roles.mayEditRole("M", "r1"));
    EXPECT_FALSE(roles.mayEditRole("A", "r3"));  // no roles permission
    // The first movable position is the rank plus one: -1 gives 0 for the owner, 0 gives 1 for M.
    EXPECT_EQ(roles.firstMovableIndex("O"), 0);
    EXPECT_EQ(roles.firstMovableIndex("M"), 1);
    // A manager whose top role sits at 2.
    const ChatRoles low({{"L", {"r2"}}}, "O",
                        {role("r0"), role("r1"), role("r2", {"roles"}), role("r3"), role("r4")});
    // With five roles the valid positions are 0 to 4, so 5 is refused at either end. L ranks at 2,
    // so both ends must be 3 or 4: 4 to 2 fails on its target, 2 to 4 on its source.
    const std::tuple<QString, int, int, bool> moves[] = {
        {"O", 0, 3, true},   {"O", 4, 0, true},  {"O", 5, 0, false}, {"O", 0, 5, false},
        {"O", -1, 0, false}, {"L", 3, 4, true},  {"L", 4, 3, true},  {"L", 4, 2, false},
        {"L", 3, 1, false},  {"L", 2, 4, false}, {"L", 1, 4, false},
    };
    for (const auto& [user, from, to, expected] : moves) {
        EXPECT_EQ(low.mayMove(user, from, to), expected) << user.toStdString() << from << "->" << to;
    }
}

TEST(ChatRolesRules, NewValuesKeepTheRestAndCountHolders) {
    const ChatRoles roles = sample();
    // The order becomes r3, r0, r1, r2. A holds r3, so A's rank rises from 1 to 0 although the
    // member map has not changed.
    const ChatRoles moved = roles.moved(3, 0);
    EXPECT_EQ(moved.roles().first().id, "r3");
    EXPECT_EQ(moved.rankOf("A"), 0);
    EXPECT_EQ(roles.rankOf("A"), 1);  // the original is untouched

    const ChatRoles appended = roles.withRole(role("new"));
    EXPECT_EQ(appended.roles().last().id, "new");
    // The id is already known, so the role is replaced at index 1 and the list stays at four
    // entries.
    ChatRole renamed = role("r1", {"ban"}, 2);
    renamed.name = "Mods";
    EXPECT_EQ(roles.withRole(renamed).roles()[1].name, "Mods");
    EXPECT_EQ(roles.withRole(renamed).roles().size(), 4);

    // B held nothing but r1, so B's whole entry goes, while A keeps r3.
    const ChatRoles without = roles.withoutRole("r1");
    EXPECT_FALSE(without.memberRoles().contains("B"));
    EXPECT_EQ(without.memberRoles().value("A"), QStringList{"r3"});
    EXPECT_EQ(without.roles().size(), 3);

    // A gives up r1 and r3, so their counts fall from 2 to 1 and from 1 to 0.
    const ChatRoles cleared = roles.withMemberRoles("A", {});
    EXPECT_FALSE(cleared.memberRoles().contains("A"));
    EXPECT_EQ(cleared.roles()[1].memberCount, 1);
    EXPECT_EQ(cleared.roles()[3].memberCount, 0);
    // X had no entry before: r0 goes from 1 to 2 and r2 from 0 to 1. The rank is 0 even though r2
    // is named first.
    const ChatRoles given = roles.withMemberRoles("X", {"r2", "r0"});
    EXPECT_EQ(given.roles()[0].memberCount, 2);
    EXPECT_EQ(given.roles()[2].memberCount, 1);
    EXPECT_EQ(given.rankOf("X"), 0);
    // B already holds exactly r1, so no count may move and the result equals the source.
    EXPECT_EQ(roles.withMemberRoles("B", {"r1"}), roles);
}

TEST(ChatRolesRules, EqualityIgnoresWhatWasAskedBefore) {
    const ChatRoles asked = sample();
    (void)asked.rankOf("A");
    // One side has answered a rank question and so has its lookups built, the other has not;
    // comparing them would fail if the lookups took part.
    EXPECT_EQ(asked, sample());
    // This pair differs in the owner alone, the next in the order of r1 and r2 alone; either is
    // enough to make two values unequal.
    EXPECT_NE(sample(), ChatRoles(sample().memberRoles(), "P", sample().roles()));
    EXPECT_NE(sample(), sample().moved(1, 2));
}

TEST(ChatRolesWire, ChatRowsSayNothingWithoutARolesList) {
    const auto read = [](const char* json) {
        return rolesFromChatJson(QJsonDocument::fromJson(json).object(), "O");
    };
    // A missing list and one of the wrong type both give no value, whereas an empty list gives a
    // value without roles; callers can tell "not stated" from "none".
    EXPECT_FALSE(read(R"({"chat_id": "c"})").has_value());
    EXPECT_FALSE(read(R"({"roles": {}})").has_value());
    const auto empty = read(R"({"roles": []})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    // The role's id is the number 7, and the member lists name it once as a number and once as
    // text; both must meet as the text "7". Z's value is no list, so Z is skipped and ranks at 1,
    // the number of roles.
    const auto some = read(R"({"roles": [{"id": 7, "name": "R", "perms": ["ban", "kick"]}],
                                "member_roles": {"A": [7], "B": ["7"], "Z": "7"}})");
    ASSERT_TRUE(some.has_value());
    EXPECT_EQ(some->rankOf("A"), 0);
    EXPECT_EQ(some->rankOf("B"), 0);
    EXPECT_EQ(some->rankOf("Z"), 1);
    EXPECT_EQ(some->rankOf("O"), -1);
    EXPECT_FALSE(some->outranks("A", "B"));
    EXPECT_TRUE(some->can("B", RolePermission::kick));
}

TEST(RoleColors, ReadsOnlyWhatTheWireAllows) {
    // Length alone does not make a colour: "+2EAD6" and "0x2EAD" have six characters and a lenient
    // number parser accepts them. The number -1 passes because its low 24 bits are all ones,
    // giving opaque white.
    const std::pair<QJsonValue, std::optional<quint32>> cases[] = {
        {QStringLiteral("2ead6b"), 0xFF2EAD6Bu},
        {QStringLiteral("#2EAD6B"), 0xFF2EAD6Bu},
        {QStringLiteral("  #2EAD6B "), 0xFF2EAD6Bu},
        {0x2EAD6B, 0xFF2EAD6Bu},
        {0x112EAD6B, 0xFF2EAD6Bu},  // the high byte gives way to full alpha
        {QStringLiteral("##2EAD6B"), std::nullopt},
        {QStringLiteral("#FFF"), std::nullopt},
        {QStringLiteral("+2EAD6"), std::nullopt},  // no sign slips through
        {QStringLiteral("0x2EAD"), std::nullopt},
        {QStringLiteral("2EAD6G"), std::nullopt},
        {true, std::nullopt},
        {QJsonValue(), std::nullopt},
        // A colour number is whole and within 32 bits; anything else is no colour, never a guess.
        {4294967295.0, 0xFFFFFFFFu},
        {-1, 0xFFFFFFFFu},
        {4294967296.0, std::nullopt},
        {1.5, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& [wire, color] : cases) {
        EXPECT_EQ(parseRoleColor(wire), color) << wire.toVariant().toString().toStdString();
    }
}

// "member_count" is a whole count from 0 up within 32 bits, else the role fails to read; the count a
// member change gives stays a count even from the limit.
TEST(ChatRolesWire, MemberCountsReadExactlyAndNeverOverflow) {
    // The count is spliced in as raw JSON text, so each case passes through the JSON parser, and
    // the escaped quotes in the last bad case make it a text instead of a number.
    const auto read = [](const char* count) {
        return ChatRole::fromJson(
            QJsonDocument::fromJson(QByteArray(R"({"name":"R","member_count":)") + count + "}").object());
    };
    EXPECT_EQ(read("0").memberCount, 0);
    EXPECT_EQ(read("2147483647").memberCount, 2147483647);
    for (const char* bad : {"2147483648", "1e12", "2.5", "-1", "1e308", "\"3\""}) {
        EXPECT_THROW(read(bad), JsonTypeError) << bad;
    }
    // The count starts at the 32-bit limit with no member listed. Adding A leaves it there, and
    // removing A gives 2147483646, so counts move by the difference and are not recounted from the
    // member map, which would give 1 and then 0.
    const ChatRoles full({}, "O", {role("r0", {}, 2147483647)});
    const ChatRoles joined = full.withMemberRoles("A", {"r0"});
    EXPECT_EQ(joined.roles()[0].memberCount, 2147483647);
    EXPECT_EQ(joined.withMemberRoles("A", {}).roles()[0].memberCount, 2147483646);
    // A held nothing, so clearing A's roles takes nothing off and the count does not drop below 0.
    const ChatRoles none({}, "O", {role("r0", {}, 0)});
    EXPECT_EQ(none.withMemberRoles("A", {}).roles()[0].memberCount, 0);
}

TEST(RoleColors, WritesSixUpperCaseDigits) {
    EXPECT_EQ(roleColorToWire(0xFF2EAD6Bu), QStringLiteral("#2EAD6B"));
    // Small values keep their leading zeros: 0x12 is written as 000012.
    EXPECT_EQ(roleColorToWire(0xFF000012u), QStringLiteral("#000012"));
}

}  // namespace
}  // namespace zt
