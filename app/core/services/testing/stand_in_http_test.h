#pragma once
// The set-up of services that talk to the stand-in through the real HTTP client on a fake clock: the
// stand-in on loopback, the shared preferences reads on that clock, a preferences file and the client
// with a fake token. A test derives from it, builds its service after `StandInHttpTest::SetUp()`
// and keeps it in its own members (destroyed before these).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"

namespace zt::testing {

class StandInHttpTest : public ::testing::Test {
protected:
    StandInHttpTest() = default;
    // With the fake clock's wall time starting at `now`.
    explicit StandInHttpTest(const QDateTime& now) : clock_(now) {}

    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        PreferencesRead::reset();
        PreferencesRead::setClock(&clock_);
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
    }

    void TearDown() override {
        PreferencesRead::reset();
        PreferencesRead::setClock(nullptr);
    }

    // Where the stand-in answers the profile interface.
    QString profileBase() const { return stub_.url(fake::base::profile).toString(); }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    async::FakeClock clock_;
    FakeIdTokenSource tokens_;
    std::shared_ptr<prefs::Preferences> preferences_;
    std::unique_ptr<HttpService> http_;
};

}  // namespace zt::testing
