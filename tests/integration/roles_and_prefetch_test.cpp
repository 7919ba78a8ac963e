// The roles wrapper and the message prefetch over the real HTTP client against the stand-in.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/services/connectivity_service.h"
#include "core/services/http_roles_api.h"
#include "core/services/http_service.h"
#include "core/services/message_prefetch_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class RolesApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        api_ = std::make_unique<HttpRolesApi>(*http_, stub_.url(fake::base::chat).toString());
        // The bare subscript is there for its effect: it creates an empty entry, so that chat c1
        // exists for the service.
        stub_.state<fake::RolesState>().chats[u"c1"_s];
    }

    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    // Searches the log from the newest request back. An empty object also comes back when no
    // request used the method or its body was no JSON object.
    QJsonObject lastBody(const QString& method) {
        for (auto it = stub_.log().requests().rbegin(); it != stub_.log().requests().rend(); ++it) {
            if (it->method == method) {
                return it->jsonObject().value_or(QJsonObject());
            }
        }
        return {};
    }
    // Takes tasks without a result, so calls that return a role are wrapped in a small coroutine
    // that drops it. An exception of another type passes through to the test.
    RoleException failureOf(QCoro::Task<void>&& task) {
        try {
            testing::await(std::move(task));
        } catch (const RoleException& e) {
            return e;
        }
        // A call that wrongly succeeds is recorded as a failure, and a placeholder of kind other
        // lets the test go on.
        ADD_FAILURE() << "no RoleException";
        return RoleException(RoleErrorKind::other);
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<HttpRolesApi> api_;
};

TEST_F(RolesApiTest, CreatesChangesOrdersAndReadsRoles) {
    // A set has no order of its own, but the body below lists "ban" before "kick": the wrapper
    // sorts the permissions, which keeps the request predictable.
    const QSet<QString> perms{u"kick"_s, u"ban"_s};
    // The colour is ARGB on this side and #RRGGBB on the wire: 0xFFFF0000 goes out as "#FF0000"
    // and comes back with full alpha.
    const ChatRole red = run(api_->createRole(u"c1"_s, 0xFFFF0000u, u"Guard"_s, perms, u"req-1"_s));
    EXPECT_EQ(lastBody(u"POST"_s), (QJsonObject{{"name"_L1, u"Guard"_s},
                                                {"color"_L1, u"#FF0000"_s},
                                                {"perms"_L1, QJsonArray{u"ban"_s, u"kick"_s}},
                                                {"request_id"_L1, u"req-1"_s}}));
    EXPECT_EQ(red.name, u"Guard"_s);
    EXPECT_EQ(red.color, 0xFFFF0000u);
    const ChatRole again = run(api_->createRole(u"c1"_s, std::nullopt, u"Guard"_s, perms, u"req-1"_s));
    EXPECT_EQ(again.id, red.id);  // the request id makes the create idempotent
    const ChatRole scribe = run(api_->createRole(u"c1"_s, std::nullopt, u"Scribe"_s, {}, u"req-2"_s));
    // isNull() is false for a missing key, so this shows that an unset colour is sent as an
    // explicit null.
    EXPECT_TRUE(lastBody(u"POST"_s).value("color"_L1).isNull());

    // The flag clears the colour and outranks the one passed beside it: 0xFF00FF00 is ignored and
    // null is sent. Name and permissions are unset and stay out of the body.
    const ChatRole plain =
        run(api_->updateRole(u"c1"_s, red.id, true, 0xFF00FF00u, std::nullopt, std::nullopt));
    EXPECT_EQ(lastBody(u"PUT"_s), (QJsonObject{{"color"_L1, QJsonValue()}}));
    EXPECT_FALSE(plain.color);
    // Without the flag an unset colour means no change, so the key is left out instead of being
    // sent as null.
    run(api_->updateRole(u"c1"_s, red.id, false, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(lastBody(u"PUT"_s).isEmpty());

    // The reverse of the order of creation, so the result cannot match by chance.
    const QStringList order{scribe.id, red.id};
    const QList<ChatRole> ordered = run(api_->reorderRoles(u"c1"_s, order));
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[0].id, scribe.id);

    const QStringList held{red.id};
    EXPECT_EQ(run(api_->setMemberRoles(u"c1"_s, u"u7"_s, held)), held);
    const RolesSnapshot snapshot = run(api_->getRoles(u"c1"_s, u"owner"_s));
    EXPECT_EQ(snapshot.roles.createdBy(), u"owner"_s);
    EXPECT_EQ(snapshot.roles.roles().size(), 2);
    EXPECT_EQ(snapshot.roles.memberRoles().value(u"u7"_s), held);
    // Index 1 is the red role, since the reordering put Scribe first; u7 is its one holder.
    EXPECT_EQ(snapshot.roles.roles()[1].memberCount, 1);
}

TEST_F(RolesApiTest, RefusalsCarryTheirKindAndStatus) {
    const RoleException missing = failureOf(api_->deleteRole(u"c1"_s, u"nope"_s));
    EXPECT_EQ(missing.kind(), RoleErrorKind::notFound);
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.toString(), u"RoleException(notFound, 404)"_s);

    const QSet<QString> none;
    try {
        run(api_->createRole(u"c1"_s, std::nullopt, u"Owner"_s, none, u"r"_s));
        ADD_FAILURE();
    } catch (const RoleException& e) {
        EXPECT_EQ(e.kind(), RoleErrorKind::nameInvalid);
    }
    // The scripted answer serves one matching request. The create of "Fine" below uses the same
    // route and gets the ordinary behaviour again.
    stub_.script(
        u"POST"_s, fake::base::chat + u"/chats/<id>/roles"_s,
        {Step::status(422, QJsonObject{{"code"_L1, u"content_not_allowed"_s}, {"field"_L1, u"name"_s}})});
    try {
        run(api_->createRole(u"c1"_s, std::nullopt, u"Bad"_s, none, u"r2"_s));
        ADD_FAILURE();
    } catch (const RoleException& e) {
        // A content refusal has no kind of its own: the kind stays other, and the details, here
        // the refused field, are in refusal().
        EXPECT_EQ(e.kind(), RoleErrorKind::other);
        ASSERT_TRUE(e.refusal());
        EXPECT_EQ(e.refusal()->field, RefusalField::name);
    }
    const ChatRole role = run(api_->createRole(u"c1"_s, std::nullopt, u"Fine"_s, none, u"r3"_s));
    EXPECT_NO_THROW(run(api_->deleteRole(u"c1"_s, role.id)));
    // Status 200 and valid JSON, but an array where an object is expected. The wrapper must report
    // that as a RoleException without a status, because the HTTP exchange itself succeeded.
    stub_.script(u"GET"_s, fake::base::chat + u"/chats/<id>/roles"_s,
                 {Step::respond(fake::Reply::text("[1]", 200, "application/json"))});
    try {
        run(api_->getRoles(u"c1"_s, u"o"_s));
        ADD_FAILURE();
    } catch (const RoleException& e) {
        EXPECT_EQ(e.kind(), RoleErrorKind::other);
        EXPECT_FALSE(e.status());
    }
}

TEST_F(RolesApiTest, IdsStayOneSegmentAndAnEmptyAnswerGivesTheSentIds) {
    // An empty body with status 200 confirms the change without listing the roles, so the wrapper
    // falls back on the ids it sent.
    stub_.script(u"PUT"_s, fake::base::chat + u"/chats/<id>/members/<userId>/roles"_s,
                 {Step::respond(fake::Reply::text("", 200))});
    const QStringList sent{u"r1"_s, u"r2"_s};
    // Unescaped, the slash would add a path segment and the question mark would begin a query; as
    // %2F and %3F they stay inside the member's segment.
    EXPECT_EQ(run(api_->setMemberRoles(u"c1"_s, u"a/b?c"_s, sent)), sent);
    const fake::Request& put = stub_.log().requests().back();
    EXPECT_EQ(put.path, fake::base::chat + u"/chats/c1/members/a%2Fb%3Fc/roles"_s);
    // Percent-encoding leaves dots as they are, so ".." cannot be made harmless that way and is
    // refused with an exception; as a segment it would mean the parent path.
    EXPECT_THROW(run(api_->getRoles(u".."_s, u"o"_s)), Exception);
}

TEST_F(RolesApiTest, RefusedNamesAreContentRefusalsAndAcceptedChangesAreAnnounced) {
    // The captures live in the lambda object, not in the coroutine. That object lasts until the
    // end of this full expression, and failureOf finishes the task within it; storing the task for
    // later would leave the captures dangling.
    const RoleException refused = failureOf([this]() -> QCoro::Task<void> {
        co_await api_->createRole(u"c1"_s, std::nullopt, u"Forbidden guard"_s, {}, u"req-9"_s);
    }());
    EXPECT_EQ(refused.kind(), RoleErrorKind::other);
    EXPECT_EQ(refused.status(), 422);
    EXPECT_TRUE(refused.refusal().has_value());

    // The same request id as the refused create, and it now succeeds: a refusal does not use the
    // id up.
    const ChatRole guard = run(api_->createRole(u"c1"_s, std::nullopt, u"Guard"_s, {}, u"req-9"_s));
    const RoleException renamed = failureOf([this, id = guard.id]() -> QCoro::Task<void> {
        co_await api_->updateRole(u"c1"_s, id, false, std::nullopt, u"forbidden"_s, std::nullopt);
    }());
    EXPECT_EQ(renamed.status(), 422);
    EXPECT_TRUE(renamed.refusal().has_value());
}

TEST(PrefetchIntegration, FillsEmptyChatsFromTheServicePages) {
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    testing::FakeIdTokenSource tokens;
    async::FakeClock clock;
    HttpService http(tokens, HttpService::UpgradeRequired{}, &clock);
    ConnectivityService connectivity(
        std::make_unique<testing::FakeReachabilitySource>(QList<ConnectionKind>{ConnectionKind::ethernet}));
    testing::await(connectivity.initialize());
    auto& chats = stub.state<fake::MessagesState>().chats;
    // Sixty messages, one second apart and oldest first, are more than the prefetch asks for, so
    // it shows which end of the history the page comes from.
    for (int i = 0; i < 60; ++i) {
        chats[u"c1"_s].append(QJsonObject{{"message_id"_L1, u"m%1"_s.arg(i)},
                                          {"chat_id"_L1, u"c1"_s},
                                          {"user_id"_L1, u"u2"_s},
                                          {"content"_L1, u"line"_s},
                                          {"message_type"_L1, u"ic"_s},
                                          {"created_at"_L1, 1'700'000'000 + i}});
    }
    stub.state<fake::MessagesState>().goneChats.insert(u"gone"_s);
    const QString base = stub.url(fake::base::chat).toString();
    QStringList stored;
    QDateTime syncedTo;
    PrefetchSources sources;
    // The gone chat is listed first, so its failure must not keep the prefetch from going on to
    // c1.
    sources.cachedChatIds = [] { return QList<QString>{u"gone"_s, u"c1"_s}; };
    // Reports both chats as empty, which makes them candidates for filling.
    sources.hasCachedMessages = [](QString) -> QCoro::Task<bool> { co_return false; };
    // The parameters are taken by value because a coroutine outlives the call that starts it. The
    // captured client and base address are locals declared before the prefetch service, and so
    // outlive it.
    sources.getMessages = [&](QString chatId, int limit) -> QCoro::Task<QList<QJsonObject>> {
        const HttpResponse answer = co_await http.get(base + u"/chats/"_s + HttpService::pathSegment(chatId) +
                                                      u"/messages?limit="_s + QString::number(limit));
        // Turns the answer for the gone chat into an exception, which is how the prefetch learns
        // that this chat could not be loaded.
        if (answer.statusCode != 200) {
            throw Exception(u"Failed to load messages: "_s + QString::number(answer.statusCode));
        }
        QList<QJsonObject> rows;
        for (const QJsonValue& v :
             QJsonDocument::fromJson(answer.body.toUtf8()).object().value("messages"_L1).toArray()) {
            rows.append(v.toObject());
        }
        co_return rows;
    };
    sources.cacheMessages = [&](QList<MessageModel> page) -> QCoro::Task<void> {
        for (const MessageModel& m : page) {
            stored.append(m.messageId);
        }
        co_return;
    };
    sources.setSyncedUpTo = [&](QString, QDateTime t) -> QCoro::Task<void> {
        syncedTo = t;
        co_return;
    };
    MessagePrefetchService prefetch(sources, connectivity);
    // Two chats were offered and one was filled: the gone one is skipped without its exception
    // reaching the caller.
    EXPECT_EQ(testing::await(prefetch.prefetchAllChats()), 1);
    ASSERT_EQ(stored.size(), 50);
    // The page is the newest fifty, stored oldest first: of m0 to m59 it holds m10 to m59.
    EXPECT_EQ(stored.first(), u"m10"_s);
    // The sync mark is the time of the newest stored message, m59: 1'700'000'000 + 59.
    EXPECT_EQ(syncedTo.toSecsSinceEpoch(), 1'700'000'059);
}

}  // namespace
}  // namespace zt
