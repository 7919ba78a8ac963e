/*
 * Exercises the role store through a fake roles interface that logs its fetches, so a test can
 * tell a fetch that was never sent from one that was refused. Rows, notices and scopes go in on
 * one side; slots, visible counts and the request log are read on the other. Direct refreshes are
 * awaited, while a fetch started by a scope or a notice may finish later, so those tests spin
 * until its result shows. The roles and channels switches are process-wide state, which the
 * fixture switches off again after each of its tests.
 */
#include "features/chat/roles/data/chat_roles_store.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QWidget>

#include "features/chat/domain/feature_switches.h"
#include "features/chat/roles/data/roles_service.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

ChatRole role(const QString& id, QStringList perms = {}) {
    ChatRole r;
    r.id = id;
    r.name = id;
    r.perms = QSet<QString>(perms.begin(), perms.end());
    return r;
}

// Answers every fetch at once with `answer` (owner taken from the request), or fails when unset.
class FakeRolesApi final : public RolesApi {
public:
    // The request is logged before the refusal, so a failed fetch still counts in `asked`. The
    // throw happens inside a coroutine, so it reaches the caller when the task is awaited, not at
    // the call.
    QCoro::Task<RolesSnapshot> getRoles(QString chatId, QString ownerId) override {
        asked.append({chatId, ownerId});
        if (!answer) {
            throw RoleException(RoleErrorKind::missingPermission, 403);
        }
        co_return RolesSnapshot{ChatRoles(answer->memberRoles(), ownerId, answer->roles())};
    }
    QCoro::Task<ChatRole> createRole(QString, std::optional<quint32>, QString, QSet<QString>,
                                     QString) override {
        co_return ChatRole{};
    }
    QCoro::Task<ChatRole> updateRole(QString, QString, bool, std::optional<quint32>, std::optional<QString>,
                                     std::optional<QSet<QString>>) override {
        co_return ChatRole{};
    }
    QCoro::Task<void> deleteRole(QString, QString) override { co_return; }
    QCoro::Task<QList<ChatRole>> reorderRoles(QString, QStringList) override { co_return QList<ChatRole>{}; }
    QCoro::Task<QStringList> setMemberRoles(QString, QString, QStringList) override {
        co_return QStringList{};
    }

    // By default M holds r0, which grants managing roles. The empty owner here is not handed out,
    // since getRoles puts the requested owner in its place.
    std::optional<ChatRoles> answer = ChatRoles({{"M", {"r0"}}}, "", {role("r0", {"roles"})});
    QList<std::pair<QString, QString>> asked;
};

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

ChatSettingsUpdatedResponse rolesChanged(const QString& chatId) {
    ChatSettingsUpdatedResponse notice;
    notice.chatId = chatId;
    notice.rolesChanged = true;
    return notice;
}

ChannelInfo channelOf(const QString& parentId) {
    ChannelInfo info;
    info.parentId = parentId;
    info.name = QStringLiteral("lore");
    return info;
}

// The kind stays at Chat's default; a test that needs a direct chat overwrites it.
Chat groupChat(const QString& id, const QString& owner) {
    Chat chat;
    chat.id = id;
    chat.createdBy = owner;
    return chat;
}

class ChatRolesStoreTest : public ::testing::Test {
protected:
    // Scopes fetch only while the roles switch is on, so it starts on; the channels switch is left
    // to the test that needs it.
    void SetUp() override { RolesSwitch::on().setValue(true); }
    void TearDown() override {
        RolesSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
    }

    // Must stay declared before `store`, whose initializer uses it: members are built in
    // declaration order.
    std::shared_ptr<FakeRolesApi> api = std::make_shared<FakeRolesApi>();
    ChatRolesStore store{api};
};

TEST_F(ChatRolesStoreTest, ALinkedChannelSharesItsMainChatsSlot) {
    store.linkChannel("ch", "main");
    store.linkChannel("main", "main");  // ignored
    const ChatRoles roles({}, "O", {role("r0")});
    // Written under the channel's id and read back under the main chat's, since both resolve to
    // the key "main".
    store.put("ch", roles);
    EXPECT_EQ(store.peek("main"), roles);
    EXPECT_EQ(&store.watch("ch"), &store.watch("main"));
    EXPECT_EQ(store.keyOf("main"), "main");

    int changes = 0;
    QObject::connect(&store.watch("main"), &ChatRolesSlot::changed, [&] { ++changes; });
    store.put("main", ChatRoles({}, "O", {role("r0")}));  // equal: nobody is told
    EXPECT_EQ(changes, 0);
    store.put("main", ChatRoles({}, "O", {role("r1")}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(store.peek("never").has_value());
}

TEST_F(ChatRolesStoreTest, RefreshNeedsAnOwnerAndKeepsRolesOnFailure) {
    // No owner was given, learned or held, so refresh gives up before it asks the interface.
    EXPECT_FALSE(testing::await(store.refresh("c")).has_value());
    EXPECT_TRUE(api->asked.isEmpty());

    const auto fetched = testing::await(store.refresh("c", QStringLiteral("O")));
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->createdBy(), "O");
    EXPECT_EQ(store.peek("c"), fetched);

    api->answer.reset();                                           // the service refuses now
    EXPECT_FALSE(testing::await(store.refresh("c")).has_value());  // the owner learned by `put`
    // One answered and one refused request; the very first refresh sent none.
    EXPECT_EQ(api->asked.size(), 2);
    EXPECT_EQ(api->asked.last().second, "O");
    EXPECT_EQ(store.peek("c"), fetched);
}

TEST_F(ChatRolesStoreTest, RolesChangedNoticesFollowTheScopesShowingTheChat) {
    store.handle(rolesChanged("c"));  // no slot: nothing fetched
    EXPECT_TRUE(api->asked.isEmpty());

    store.hide("c");  // never shown: no count is left behind
    EXPECT_EQ(store.visibleCount("c"), 0);

    // The scopes are children of `screen`, but deleting one by hand is fine: a QObject takes
    // itself off its parent's list.
    QWidget screen;
    auto* first = new ChatRolesScope(&screen, groupChat("c", "O"), &store);
    auto* second = new ChatRolesScope(&screen, groupChat("c", "O"), &store);
    ASSERT_TRUE(testing::spinUntil([&] { return store.peek("c").has_value(); }));
    EXPECT_EQ(api->asked.size(), 1);  // the second scope found the roles known
    EXPECT_EQ(store.visibleCount("c"), 2);

    delete first;
    EXPECT_EQ(store.visibleCount("c"), 1);
    // One scope still shows the chat, so the notice starts a refresh, which is the second request.
    store.handle(rolesChanged("c"));
    ASSERT_TRUE(testing::spinUntil([&] { return api->asked.size() == 2; }));

    delete second;
    EXPECT_EQ(store.visibleCount("c"), 0);
    // With the count at zero the same notice empties the slot at once and sends nothing, so the
    // log stays at two.
    store.handle(rolesChanged("c"));
    EXPECT_FALSE(store.peek("c").has_value());
    EXPECT_EQ(api->asked.size(), 2);

    ChatSettingsUpdatedResponse titleOnly;
    titleOnly.chatId = "c";
    // The slot is filled first, so that a notice without `rolesChanged` would be caught if it
    // cleared the roles.
    store.put("c", ChatRoles({}, "O", {}));
    store.handle(titleOnly);
    EXPECT_TRUE(store.peek("c").has_value());
}

TEST_F(ChatRolesStoreTest, ScopesFetchOnlyForKnownOwnersOfGroupChatsWithRolesOn) {
    QWidget screen;
    auto* child = new QWidget(&screen);
    EXPECT_EQ(ChatRolesScope::of(child), nullptr);
    EXPECT_EQ(ChatRolesScope::slotOf(child), nullptr);

    Chat direct = groupChat("d", "O");
    direct.kind = ChatKind::direct;
    auto* scope = new ChatRolesScope(&screen, direct, &store);
    // Sits on a widget of its own, so that the lookup from `child` still meets just the scope on
    // `screen`.
    new ChatRolesScope(new QWidget(&screen), groupChat("nobody", ""), &store);
    // The switch is off just while the next scope is built. Turning it on again does not make that
    // scope fetch, as the single request counted below shows.
    RolesSwitch::on().setValue(false);
    new ChatRolesScope(new QWidget(&screen), groupChat("off", "O"), &store);
    RolesSwitch::on().setValue(true);
    EXPECT_EQ(ChatRolesScope::of(child), scope);

    // Switching the scope to a channel links it to its main chat and fetches the channel's own id.
    Chat channel = groupChat("ch", "O");
    channel.channel = channelOf("main");
    scope->setChat(channel);
    EXPECT_EQ(store.visibleCount("d"), 0);
    EXPECT_EQ(store.visibleCount("main"), 1);
    ASSERT_TRUE(testing::spinUntil([&] { return ChatRolesScope::read(child).has_value(); }));
    // The one request is the channel's, so the direct chat, the chat without an owner and the chat
    // shown with roles off sent none.
    ASSERT_EQ(api->asked.size(), 1);
    EXPECT_EQ(api->asked.first().first, "ch");
    // The request carries the channel's own id, yet the answer lands in the slot of its main chat.
    EXPECT_EQ(ChatRolesScope::slotOf(child), &store.watch("main"));

    // After sign-out the shown scope sees nothing until its chat is fetched again.
    store.clear();
    EXPECT_FALSE(ChatRolesScope::read(child).has_value());
    EXPECT_EQ(store.visibleCount("main"), 1);
    EXPECT_EQ(store.keyOf("ch"), "ch");
}

TEST_F(ChatRolesStoreTest, ChatRowsGiveLinksOwnersAndRoles) {
    // An empty role list would count as known roles, so the missing value shows that the row with
    // a numeric id was dropped.
    store.ingestChatRow(json(R"({"chat_id": 5, "roles": []})"));
    EXPECT_FALSE(store.peek("5").has_value());

    store.ingestChatRow(json(R"({"chat_id": "ch", "channel": {"parent_id": "main"}, "created_by": 3})"));
    EXPECT_EQ(store.keyOf("ch"), "main");  // linked before the bad owner ends the row

    store.ingestChatRow(json(R"({"chat_id": "main", "created_by": "O"})"));
    EXPECT_FALSE(store.peek("main").has_value());  // no roles in the row
    store.ingestChatRow(json(R"({"chat_id": "ch", "roles": [{"id": "r0", "perms": ["roles"]}],
                                 "member_roles": {"M": ["r0"]}})"));
    const auto roles = store.peek("main");
    ASSERT_TRUE(roles.has_value());
    EXPECT_EQ(roles->createdBy(), "O");  // the row named no owner: the known one stays
    EXPECT_TRUE(roles->outranks("O", "M"));

    // With no owner known the roles are still stored, under an empty owner that matches no user.
    store.ingestChatRow(json(R"({"chat_id": "x", "roles": [{"id": "r0"}]})"));
    ASSERT_TRUE(store.peek("x").has_value());
    EXPECT_EQ(store.peek("x")->createdBy(), "");
    store.ingestChatRow(json(R"({"chat_id": "x", "roles": [{"id": "r0", "name": 4}], "member_roles": 1})"));
    EXPECT_TRUE(store.peek("x").has_value());
}

TEST_F(ChatRolesStoreTest, PredicatesAddTheChatsOwnKindAndOwner) {
    // r0 ranks 0 and r1 ranks 1, so M stands above B; r1 grants nothing.
    const ChatRoles roles({{"M", {"r0"}}, {"B", {"r1"}}}, "O",
                          {role("r0", {"roles", "kick", "backgrounds"}), role("r1")});
    const Chat chat = groupChat("c", "O");
    Chat direct = chat;
    direct.kind = ChatKind::direct;
    Chat channel = groupChat("ch", "C");
    channel.channel = channelOf("c");

    EXPECT_TRUE(chatMay(chat, "O", RolePermission::ban, std::nullopt));
    EXPECT_TRUE(chatMay(chat, "M", RolePermission::kick, roles));
    EXPECT_FALSE(chatMay(chat, "M", RolePermission::kick, std::nullopt));
    EXPECT_FALSE(chatMay(direct, "O", RolePermission::kick, roles));
    EXPECT_FALSE(chatMay(chat, "", RolePermission::kick, roles));
    // The empty user equals this chat's empty owner, yet must not pass as the owner.
    EXPECT_FALSE(chatMay(groupChat("c", ""), "", RolePermission::kick, roles));

    EXPECT_TRUE(chatMayOn(chat, "M", RolePermission::kick, "B", roles));
    EXPECT_TRUE(chatMayOn(chat, "O", RolePermission::kick, "B", std::nullopt));
    EXPECT_FALSE(chatMayOn(chat, "M", RolePermission::kick, "O", roles));
    EXPECT_FALSE(chatMayOn(chat, "O", RolePermission::kick, "O", roles));
    // B fails twice: r1 lacks kick, and rank 1 is not above M's rank 0.
    EXPECT_FALSE(chatMayOn(chat, "B", RolePermission::kick, "M", roles));
    EXPECT_FALSE(chatMayOn(direct, "O", RolePermission::kick, "B", roles));

    EXPECT_TRUE(rolesRowShown(chat, "O"));
    EXPECT_TRUE(rolesRowShown(chat, "M", roles));
    EXPECT_FALSE(rolesRowShown(chat, "B", roles));
    EXPECT_FALSE(rolesRowShown(channel, "C", roles));  // the main chat shows it
    // From here on the switches change step by step, and each expectation depends on the state
    // left by the lines before it.
    RolesSwitch::on().setValue(false);
    EXPECT_FALSE(rolesRowShown(chat, "O"));

    EXPECT_FALSE(channelBackgroundsRowShown(channel, "C"));  // channels are off
    ChannelsSwitch::on().setValue(true);
    EXPECT_TRUE(channelBackgroundsRowShown(channel, "C"));  // its creator, even with roles off
    // C passes as the channel's creator, but M relies on the backgrounds permission of r0, which
    // counts only once the roles switch is on again.
    EXPECT_FALSE(channelBackgroundsRowShown(channel, "M", roles));
    RolesSwitch::on().setValue(true);
    EXPECT_TRUE(channelBackgroundsRowShown(channel, "M", roles));
    EXPECT_FALSE(channelBackgroundsRowShown(channel, "B", roles));
    EXPECT_FALSE(channelBackgroundsRowShown(chat, "O", roles));
    EXPECT_FALSE(channelBackgroundsRowShown(channel, "", roles));
}

TEST(NoRolesApi, EveryOperationIsOff) {
    NoRolesApi api;
    try {
        testing::await(api.getRoles("c", "O"));
        FAIL() << "fetched";
    } catch (const RoleException& e) {
        EXPECT_EQ(e.kind(), RoleErrorKind::off);
        EXPECT_EQ(e.status(), 400);
    }
    EXPECT_TRUE(testing::failsWith<RoleException>(api.setMemberRoles("c", "u", {})));
    EXPECT_TRUE(testing::failsWith<RoleException>(api.deleteRole("c", "r")));
    // Without a registered store the app store is the fallback over NoRolesApi.
    ChatRolesStore& fallback = ChatRolesStore::app();
    EXPECT_EQ(&fallback, &ChatRolesStore::app());
    // `put` also teaches the store the owner O, so the refresh below gets as far as the interface,
    // is refused there and leaves the slot as it was. The store is process-wide, so this value
    // outlasts the test.
    fallback.put("c", ChatRoles({}, "O", {}));
    EXPECT_FALSE(testing::await(fallback.refresh("c")).has_value());
    EXPECT_TRUE(fallback.peek("c").has_value());
}

}  // namespace
}  // namespace zt
