// The user-pool client's session handling over a scripted transport: one shared refresh for concurrent
// callers, a refresh that a sign-out overtakes, and calls before configuration.

#include "libs/cognito/user_pool_client.h"

#include <gtest/gtest.h>

#include <deque>

#include "libs/async/fake_clock.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt::cognito {
namespace {

using zt::testing::await;

// Stands in for the network: every call is recorded before it may wait at the gate, so a test can
// see that a request has gone out while its answer is still withheld. An answer is taken from the
// script only after the gate has opened, in the order the calls get past it and whatever their
// operation.
class ScriptedTransport : public UserPoolTransport {
public:
    QCoro::Task<QJsonObject> call(QUrl, QString operation, QJsonObject body) override {
        calls.push_back({operation, body});
        // Read once, as the call comes in. Clearing the flag later lets new calls through but does
        // not release one that is already waiting; only completing the gate does that.
        if (hold) {
            const async::SharedResult<void> open = gate.result();
            co_await open;
        }
        if (answers.empty()) {
            co_return QJsonObject();
        }
        // Copied out first, because pop_front destroys the element. A scripted function that
        // throws makes the call fail with that exception.
        const std::function<QJsonObject()> next = answers.front();
        answers.pop_front();
        co_return next();
    }
    int count(const QString& operation) const {
        int n = 0;
        for (const auto& call : calls) {
            n += call.first == operation ? 1 : 0;
        }
        return n;
    }
    std::vector<std::pair<QString, QJsonObject>> calls;
    std::deque<std::function<QJsonObject()>> answers;
    bool hold = false;
    async::Completer<void> gate;
};

// tokens("id1") yields the access token "id1-access" and a lifetime of 3600. Without a refresh
// token the field is left out altogether rather than sent empty.
QJsonObject tokens(const QString& id, const QString& refresh = {}) {
    QJsonObject result{{QStringLiteral("IdToken"), id},
                       {QStringLiteral("AccessToken"), QString(id + QStringLiteral("-access"))},
                       {QStringLiteral("ExpiresIn"), 3600}};
    if (!refresh.isEmpty()) {
        result.insert(QStringLiteral("RefreshToken"), refresh);
    }
    return {{QStringLiteral("AuthenticationResult"), result}};
}

class UserPoolClientUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto transport = std::make_unique<ScriptedTransport>();
        // Ownership moves to the client on the next line, so this pointer is good only while the
        // client keeps its transport.
        transport_ = transport.get();
        client_ = std::make_unique<UserPoolClient>(storage_, std::move(transport), clock_);
        client_->configure(
            QStringLiteral(R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{"CognitoUserPool":{"Default":)"
                           R"({"PoolId":"us-east-1_p","AppClientId":"c","Region":"us-east-1"}}}}}})"),
            {});
        // A stored session from an earlier run.
        TokenStore store(storage_, QStringLiteral("c"));
        // Saved under the same client id "c" as in the configuration. The expiry lies one hour
        // ahead on the fake clock, so the stored tokens are still current and the tests have to
        // force a refresh.
        await(store.save({{QStringLiteral("id0"), QStringLiteral("a0"), QStringLiteral("r0")},
                          QStringLiteral("user"),
                          QStringLiteral("sub"),
                          clock_.nowMs() + 3'600'000}));
    }

    // Members are destroyed in reverse order, so the client goes before the clock and the storage
    // it was built with.
    async::FakeClock clock_;
    secure_storage::MemorySecureStorage storage_;
    ScriptedTransport* transport_ = nullptr;
    std::unique_ptr<UserPoolClient> client_;
};

TEST_F(UserPoolClientUnitTest, ConcurrentForcedFetchesShareOneRefresh) {
    transport_->hold = true;
    transport_->answers.push_back([] { return tokens(QStringLiteral("id1")); });
    // Sized up front: the coroutines below hold references to the elements, which a growing vector
    // would invalidate.
    std::vector<std::optional<AuthSession>> sessions(5);
    for (auto& session : sessions) {
        // The client and the slot are passed as parameters, not captured: the closure is a
        // temporary that is gone after this statement, while the coroutine goes on running.
        [](UserPoolClient& client, std::optional<AuthSession>& out) -> QCoro::Task<void> {
            out = co_await client.fetchAuthSession(true);
        }(*client_, session);
    }
    ASSERT_TRUE(zt::testing::spinUntil([&] { return transport_->calls.size() == 1; }));
    transport_->gate.complete();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return sessions.back().has_value(); }));
    EXPECT_EQ(transport_->count(QStringLiteral("InitiateAuth")), 1);
    for (const auto& session : sessions) {
        ASSERT_TRUE(session->userPoolTokens);
        EXPECT_EQ(session->userPoolTokens->idToken, QStringLiteral("id1"));
        EXPECT_EQ(session->userPoolTokens->refreshToken, QStringLiteral("r0"));  // kept: none came back
    }
}

TEST_F(UserPoolClientUnitTest, ARefreshOvertakenByASignOutStoresNothing) {
    transport_->hold = true;
    transport_->answers.push_back([] { return tokens(QStringLiteral("late"), QStringLiteral("r-late")); });
    std::optional<AuthSession> session;
    [](UserPoolClient& client, std::optional<AuthSession>& out) -> QCoro::Task<void> {
        out = co_await client.fetchAuthSession(true);
    }(*client_, session);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return transport_->calls.size() == 1; }));
    // The refresh is already parked at the gate and stays there, while requests made by the
    // sign-out pass straight through.
    transport_->hold = false;
    // Has to finish before the gate opens, otherwise the refresh would not be the one overtaken.
    await(client_->signOut());
    transport_->gate.complete();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return session.has_value(); }));
    EXPECT_FALSE(session->isSignedIn);
    // One search covers all three scripted tokens: "late", "late-access" and "r-late".
    EXPECT_FALSE(
        storage_.values().value(QStringLiteral("cognito.c.session")).contains(QStringLiteral("late")));
    // Asks afresh, to show that the signed-out state lasts beyond the overtaken call.
    EXPECT_FALSE(await(client_->fetchAuthSession(false)).isSignedIn);
    // The revocation names the token that was held, not the late one.
    ASSERT_TRUE(
        zt::testing::spinUntil([&] { return transport_->count(QStringLiteral("RevokeToken")) == 1; }));
    for (const auto& call : transport_->calls) {
        if (call.first == QLatin1String("RevokeToken")) {
            EXPECT_EQ(call.second.value(QStringLiteral("Token")).toString(), QStringLiteral("r0"));
        }
    }
}

TEST_F(UserPoolClientUnitTest, CallsBeforeConfigurationFailAsInvalidState) {
    // Undoes the configuration made in SetUp.
    client_->reset();
    try {
        await(client_->fetchAuthSession(false));
        ADD_FAILURE();
    } catch (const CognitoException& e) {
        EXPECT_EQ(e.kind(), CognitoException::Kind::invalidState);
    }
    EXPECT_TRUE(transport_->calls.empty());
}

}  // namespace
}  // namespace zt::cognito
