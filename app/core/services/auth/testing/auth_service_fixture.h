/*
 * Prepares an AuthService whose client, storage, HTTP, clock and environment are all under the
 * test's control. A test scripts the fakes, runs a call through token() or collect(), and compares
 * the resulting Outcome with one built by ok, signedOut or transient. The remaining helpers store
 * a social session, build refresh answers and inspect what was requested or left in storage.
 */
#pragma once
// The common set-up of the AuthService tests: a fake clock, a scripted sign-in client and HTTP client,
// an environment with the profile interface on https, and helpers that run a call to its end.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <memory>

#include "core/errors/auth_exceptions.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/testing/fake_auth_http.h"
#include "core/services/auth/testing/fake_cognito_client.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt::testing {

// What a call ended with: its value, or the type name and text of its failure.
struct Outcome {
    // Tells a finished call from one still running, which would otherwise look like an empty value
    // without a failure.
    bool done = false;
    QString value;
    QString failureType;  // "SignedOutException", "TransientAuthException", a client type name, …
    QString message;
    bool operator==(const Outcome&) const = default;
};

// Turns either ending of a task into plain data. The task is taken by value and so lives in the
// coroutine's frame, but out is a reference and must outlive the run.
inline QCoro::Task<void> collect(QCoro::Task<QString> task, Outcome& out) {
    try {
        out.value = co_await std::move(task);
    } catch (const Exception& e) {
        out.failureType = e.typeName();
        out.message = e.message();
    } catch (const cognito::CognitoException& e) {
        // Handlers are tried in order, so the general std::exception one stands last and catches
        // only what the two with type names let through.
        out.failureType = e.typeName();
        out.message = e.message();
    } catch (const std::exception& e) {
        out.failureType = QStringLiteral("std::exception");
        out.message = QString::fromUtf8(e.what());
    }
    // Set last, so whoever waits for done finds the other fields already filled.
    out.done = true;
}

class AuthServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env_.loadFromString(
            QStringLiteral("PROFILE_API_URL=https://profile.test\nUSER_POOL_ID=us-east-1_pool\n"
                           "USER_POOL_CLIENT_ID=client\n"));
        auth_ = make(storage_);
    }

    // Storage is a parameter so that a test can make a service over another one; the other
    // dependencies are shared by each service made here.
    std::unique_ptr<AuthService> make(secure_storage::SecureStorage& storage) {
        AuthService::Dependencies deps;
        deps.client = &client_;
        deps.secrets = &storage;
        deps.http = &http_;
        deps.clock = &clock_;
        deps.env = &env_;
        // Reads the member at call time, so a test may change freshInstall_ after the service
        // exists.
        deps.isFreshInstall = [this] { return freshInstall_; };
        deps.appHeaders = [] {
            return HttpHeaders{{"X-App-Version", "1.18.0+30"}, {"X-App-Platform", "windows"}};
        };
        // Copied as it is now, unlike freshInstall_: a test that sets language_ has to call make()
        // afterwards.
        deps.interfaceLanguage = language_;
        auto service = std::make_unique<AuthService>(deps);
        // One counter serves each service made by this fixture, so expiries of several services
        // add up.
        QObject::connect(service.get(), &AuthService::onSessionExpired, [this] { ++expired_; });
        return service;
    }

    // Runs getIdToken to its end.
    Outcome token() {
        Outcome out;
        collect(auth_->getIdToken(), out);
        // A non-fatal check, since the fatal kind can't be used in a function that returns a
        // value.
        EXPECT_TRUE(spinUntil([&] { return out.done; }));
        return out;
    }

    // done is true in the expected outcomes, so a call that never finished can't compare equal to
    // one.
    static Outcome ok(const QString& value) { return Outcome{true, value, {}, {}}; }
    static Outcome signedOut(const QString& message) {
        return Outcome{true, {}, QStringLiteral("SignedOutException"), message};
    }
    static Outcome transient(const QString& message) {
        return Outcome{true, {}, QStringLiteral("TransientAuthException"), message};
    }

    // A social session as the social sign-in leaves it (identity token "social-id-1", refresh "r1").
    void storeSocialSession(std::optional<QString> refresh = QStringLiteral("r1")) {
        zt::testing::await(
            auth_->storeSocialSignInTokens(QStringLiteral("social-access-1"), QStringLiteral("s@x.test"),
                                           false, QStringLiteral("social-id-1"), QStringLiteral("Sam"),
                                           std::nullopt, refresh, QStringLiteral("google_1")));
    }

    static QByteArray refreshAnswer(const QString& idToken, std::optional<int> expiresIn = 3600) {
        QJsonObject body{{QStringLiteral("idToken"), idToken},
                         {QStringLiteral("accessToken"), QStringLiteral("a2")}};
        // Passing no lifetime leaves the key out, for answers that don't say when the token
        // expires.
        if (expiresIn) {
            body.insert(QStringLiteral("expiresIn"), *expiresIn);
        }
        return QJsonDocument(body).toJson();
    }

    int refreshCalls() const {
        int n = 0;
        for (const AuthHttpRequest& request : http_.requests) {
            // Only the end of the path is compared, so a base address with its own path prefix
            // counts too.
            n += request.url.path().endsWith(QLatin1String("/auth/refresh")) ? 1 : 0;
        }
        return n;
    }

    // True as soon as one social key is left. It looks in storage_ only, not in another storage
    // given to make().
    bool holdsSocialKeys() const {
        for (const QString& key : AuthService::socialKeys()) {
            if (storage_.values().contains(key)) {
                return true;
            }
        }
        return false;
    }

    async::FakeClock clock_;
    dotenv::DotEnv env_;
    secure_storage::MemorySecureStorage storage_;
    FakeCognitoClient client_;
    FakeAuthHttp http_;
    bool freshInstall_ = false;
    std::function<QString()> language_;
    // Declared after the fakes and therefore destroyed before them, as the service holds pointers
    // to them.
    std::unique_ptr<AuthService> auth_;
    int expired_ = 0;
};

}  // namespace zt::testing
