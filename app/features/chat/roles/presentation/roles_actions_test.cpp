/*
 * Runs RolesActions on a ChatRolesStore with a scripted service that accepts an edit or throws a
 * RoleException of the kind set in `refuse`. The store tests run edits to their end and compare
 * what the store holds with the starting value. Some answers differ from the request (the order
 * reversed, an id dropped), so storing the request instead of the answer would show. The last test
 * checks the texts alone.
 */
#include "features/chat/roles/presentation/roles_actions.h"

#include <gtest/gtest.h>

#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "l10n/app_localizations_en.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

ChatRole role(const QString& id, int members = 0) {
    ChatRole r;
    r.id = id;
    r.name = id;
    r.memberCount = members;
    return r;
}

// Accepts or refuses every edit; the service's order is the reverse of what was sent.
class ScriptedRolesApi final : public RolesApi {
public:
    QCoro::Task<RolesSnapshot> getRoles(QString, QString) override { co_return RolesSnapshot{}; }
    QCoro::Task<ChatRole> createRole(QString, std::optional<quint32> color, QString name, QSet<QString> perms,
                                     QString requestId) override {
        // Recorded before the refusal, so refused attempts count too: "req-1" and the Moderator's
        // id make two.
        requestIds.append(requestId);
        refuseIfAsked();
        ChatRole r = role("new");
        r.name = name;
        r.color = color;
        r.perms = perms;
        co_return r;
    }
    QCoro::Task<ChatRole> updateRole(QString, QString roleId, bool, std::optional<quint32>,
                                     std::optional<QString> name, std::optional<QSet<QString>>) override {
        refuseIfAsked();
        ChatRole r = role(roleId);
        r.name = name.value_or(roleId);
        co_return r;
    }
    QCoro::Task<void> deleteRole(QString, QString) override {
        refuseIfAsked();
        co_return;
    }
    QCoro::Task<QList<ChatRole>> reorderRoles(QString, QStringList ids) override {
        // Noted before the refusal, so the test can read what was sent even when the reorder
        // fails.
        sentOrder = ids;
        refuseIfAsked();
        QList<ChatRole> ordered;
        for (const QString& id : ids) {
            // Prepending reverses the list: r1, r0 comes back as r0, r1.
            ordered.prepend(role(id));
        }
        co_return ordered;
    }
    QCoro::Task<QStringList> setMemberRoles(QString, QString, QStringList roleIds) override {
        refuseIfAsked();
        roleIds.removeAll("unknown");  // the service drops what it does not hold
        co_return roleIds;
    }

    // Called inside the coroutine bodies, so the exception reaches whoever awaits the task.
    void refuseIfAsked() const {
        if (refuse) {
            throw RoleException(*refuse, 403);
        }
    }

    std::optional<RoleErrorKind> refuse;
    QStringList requestIds;
    QStringList sentOrder;
};

class RolesActionsTest : public ::testing::Test {
protected:
    // `start` is declared after the store but is ready here, since SetUp runs once all members are
    // built.
    void SetUp() override { store.put("c", start); }

    // The order of these members matters: the store is built from `api`, and `actions` from both.
    std::shared_ptr<ScriptedRolesApi> api = std::make_shared<ScriptedRolesApi>();
    ChatRolesStore store{api};
    RolesActions actions{"c", store, api};
    const ChatRoles start = ChatRoles({{"A", {"r0"}}}, "O", {role("r0", 1), role("r1")});
    AppLocalizationsEn texts;
};

TEST_F(RolesActionsTest, TheStoreChangesOnlyAfterTheServiceAccepts) {
    api->refuse = RoleErrorKind::outranked;
    EXPECT_TRUE(testing::failsWith<RoleException>(actions.create(std::nullopt, "X", {}, "req-1")));
    EXPECT_TRUE(
        testing::failsWith<RoleException>(actions.update("r1", false, std::nullopt, "Y", std::nullopt)));
    EXPECT_TRUE(testing::failsWith<RoleException>(actions.remove("r0")));
    EXPECT_TRUE(testing::failsWith<RoleException>(actions.setMemberRoles("A", {})));
    // Compares the whole value, so a change to the list, the members or the counts by any of the
    // four refused edits would show.
    EXPECT_EQ(actions.current(), start);

    api->refuse.reset();
    const ChatRole moderator = testing::await(actions.addModerator(texts));
    EXPECT_EQ(moderator.name, "Moderator");
    EXPECT_EQ(moderator.color, RolesActions::kModeratorColor);
    EXPECT_EQ(moderator.perms, moderatorPermissions());
    EXPECT_EQ(actions.current()->roles().last().id, "new");
    EXPECT_EQ(api->requestIds.size(), 2);
    EXPECT_NE(api->requestIds.last(), "req-1");

    testing::await(actions.update("r1", false, std::nullopt, QStringLiteral("Helpers"), std::nullopt));
    EXPECT_EQ(actions.current()->roles()[1].name, "Helpers");
    testing::await(actions.setMemberRoles("B", {"r1", "unknown"}));
    EXPECT_EQ(actions.current()->memberRoles().value("B"), QStringList{"r1"});
    // The count follows the member map: r1 began with nobody and now has B.
    EXPECT_EQ(actions.current()->roles()[1].memberCount, 1);
    testing::await(actions.remove("r0"));
    // r0 was A's only role, so A's entry goes from the map; no empty list stays behind.
    EXPECT_FALSE(actions.current()->memberRoles().contains("A"));
}

TEST_F(RolesActionsTest, AReorderShowsAtOnceAndComesBackWhenRefused) {
    const ChatRoles after = start.moved(1, 0);
    std::optional<ChatRoles> shownFirst;
    // Keeps only the first value announced. The put that restores the old order announces a change
    // too and would otherwise overwrite it.
    QObject::connect(&store.watch("c"), &ChatRolesSlot::changed, [&] {
        if (!shownFirst) {
            shownFirst = store.peek("c");
        }
    });
    api->refuse = RoleErrorKind::changed;
    EXPECT_TRUE(testing::failsWith<RoleException>(actions.reorder(start, after)));
    EXPECT_EQ(shownFirst, after);
    EXPECT_EQ(actions.current(), start);
    EXPECT_EQ(api->sentOrder, (QStringList{"r1", "r0"}));

    api->refuse.reset();
    testing::await(actions.reorder(start, after));
    // The service's order wins, with the member map kept.
    EXPECT_EQ(actions.current()->roles().first().id, "r0");
    // The scripted answer carries roles only, so A's r0 can only come from what the store held.
    EXPECT_EQ(actions.current()->memberRoles(), start.memberRoles());
}

TEST(RoleErrorTexts, EachKindHasItsText) {
    const AppLocalizationsEn texts;
    // Covers kinds that share a text, the limit with its number filled in and the general text.
    const std::pair<RoleErrorKind, QString> cases[] = {
        {RoleErrorKind::missingPermission, texts.roleErrorNoPermission()},
        {RoleErrorKind::off, texts.roleErrorNoPermission()},
        {RoleErrorKind::ownerHasNoRoles, texts.roleErrorNotMember()},
        {RoleErrorKind::limit, QStringLiteral("A chat can have up to 25 roles.")},
        {RoleErrorKind::other, texts.somethingWentWrong()},
    };
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(roleErrorText(texts, RoleException(kind)), text) << roleErrorKindName(kind).toStdString();
    }
    // An exception of another type fails the cast to RoleException and gets the general text.
    EXPECT_EQ(roleErrorText(texts, std::runtime_error("x")), texts.somethingWentWrong());
    EXPECT_EQ(permissionLabel(texts, RolePermission::kick), "Remove people");
    EXPECT_EQ(permissionGroupHeading(texts, RolePermissionGroup::messages), "Messages and characters");
}

}  // namespace
}  // namespace zt
