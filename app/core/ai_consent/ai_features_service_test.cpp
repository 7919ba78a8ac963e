// The AI features switch over the real HTTP client against the stand-in's preferences document:
// the choice restored from the cache (a null "enabled" is unknown), the service's answer, offline
// choices synced unless the service is newer, two choices before the first save answers, the region
// overriding the choice, one GET for two readers within 10 s, and the fallbacks without a service.

#include "core/ai_consent/ai_features_service.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/content_filter/content_filter_service.h"
#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/stand_in_http_test.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

const QString kUser = u"token-1"_s;

class AiFeaturesTest : public testing::StandInHttpTest {
protected:
    void SetUp() override {
        StandInHttpTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        build();
    }
    // Replaces the service with a fresh one over the same preferences. The constructor reads the
    // cache, so calling this again in a test stands for a restart of the app.
    void build() {
        service_ = std::make_unique<AiFeaturesService>(
            std::make_unique<HttpAiPreferencesApi>(*http_, profileBase()), *preferences_, blocked_, &clock_);
    }
    fake::ProfilePreferencesState& remote() { return stub_.state<fake::ProfilePreferencesState>(); }
    QJsonObject& document() {
        auto& documents = remote().documents;
        auto it = documents.find(kUser);
        if (it == documents.end()) {
            it = documents.emplace(kUser, QJsonObject{{"ai_features"_L1, QJsonValue::Null}}).first;
        }
        return it->second;
    }
    // Offline here means status 500 for every method on the document's path, lasting until the
    // scripts are cleared.
    void goOffline() {
        stub_.scriptAlways(u"*"_s, fake::base::profile + "/profile/preferences"_L1, Step::status(500));
    }
    // The fake clock hardly moves in these tests, so a read shared for 10 s could still answer the
    // next sync. Dropping it makes that sync see what the test has just put in the document.
    void goOnline() {
        stub_.clearScripts();
        PreferencesRead::reset();
    }
    // Declared before the service, which keeps a reference to it, so it is destroyed after the
    // service.
    BoolNotifier blocked_;
    std::unique_ptr<AiFeaturesService> service_;
};

// The entry with a null "enabled" also says "unsaved": true, yet must come back as not unsaved:
// without a choice there is nothing to send. A fractional "chosen_at" such as 12.7 must not spoil
// the rest of its entry.
TEST_F(AiFeaturesTest, RestoresTheCacheOfTheLastAccountAtOnce) {
    const struct {
        const char* entry;
        AiChoice choice;
        bool unsaved;
    } cases[] = {
        {R"({"enabled":true,"unsaved":true,"chosen_at":12.7})", AiChoice::on, true},
        {R"({"enabled":false,"unsaved":false,"chosen_at":0})", AiChoice::off, false},
        {R"({"enabled":null,"unsaved":true,"chosen_at":5})", AiChoice::unknown, false},  // not undecided
        {R"(not json)", AiChoice::unknown, false},
    };
    // Has to be stored before `build`, because the constructor looks for the account only once.
    // The service made in SetUp ran without it.
    preferences_->setString(u"cached_user_id"_s, kUser);
    for (const auto& c : cases) {
        preferences_->setString(u"ai_features."_s + kUser, QString::fromUtf8(c.entry));
        build();
        EXPECT_EQ(service_->choice(), c.choice) << c.entry;
        EXPECT_EQ(service_->unsaved(), c.unsaved) << c.entry;
    }
    // The last entry was not JSON, and the account is held all the same.
    EXPECT_EQ(service_->userId(), kUser);
}

TEST_F(AiFeaturesTest, TheServicesAnswerSettlesTheChoice) {
    testing::await(service_->load(kUser));
    EXPECT_EQ(service_->choice(), AiChoice::undecided);
    EXPECT_TRUE(service_->needsChoice());
    EXPECT_FALSE(service_->enabled());

    EXPECT_TRUE(testing::await(service_->choose(true)));
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(true));
    EXPECT_TRUE(service_->enabled());
    EXPECT_FALSE(service_->unsaved());

    blocked_.setValue(true);  // the region wins over the choice
    EXPECT_FALSE(service_->enabled());
    EXPECT_FALSE(service_->needsChoice());
}

// Both times are set relative to `chosenAt`: 10 ms older than the local choice lets the local one
// be sent, 10 ms newer makes the service's answer replace it.
TEST_F(AiFeaturesTest, AnOfflineChoiceIsSyncedUnlessTheServiceIsNewer) {
    testing::await(service_->load(kUser));
    goOffline();
    EXPECT_FALSE(testing::await(service_->choose(true)));
    EXPECT_TRUE(service_->unsaved());
    EXPECT_EQ(service_->choice(), AiChoice::on);

    goOnline();
    document().insert("ai_features_updated_at"_L1, service_->chosenAt() - 10);
    testing::await(service_->sync());
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(true));
    EXPECT_FALSE(service_->unsaved());

    goOffline();
    clock_.advance(1000);
    EXPECT_FALSE(testing::await(service_->choose(false)));
    goOnline();
    document().insert("ai_features"_L1, true);
    document().insert("ai_features_updated_at"_L1, service_->chosenAt() + 10);
    testing::await(service_->sync());
    EXPECT_EQ(service_->choice(), AiChoice::on);  // chosen later on another device
    EXPECT_FALSE(service_->unsaved());
}

TEST_F(AiFeaturesTest, TwoChoicesBeforeTheFirstSaveAnswersStoreTheSecond) {
    testing::await(service_->load(kUser));
    // Only one step is scripted, so the first PUT hangs and the second is answered normally.
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {Step::hang()});
    auto first = std::make_shared<std::optional<bool>>();
    // The task and the result holder are parameters, which the coroutine keeps in its own frame.
    // Captures would end with the temporary lambda while the save is still held.
    [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(service_->choose(true), first);
    // Makes sure the first save is really under way; otherwise the second choice could be made
    // before any PUT was sent.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    // This save queues behind the held one, so the release has to come before it is awaited.
    QCoro::Task<bool> second = service_->choose(false);
    stub_.release();
    EXPECT_TRUE(testing::await(std::move(second)));
    ASSERT_TRUE(testing::spinUntil([&] { return first->has_value(); }));
    EXPECT_TRUE(**first);  // superseded, not failed
    EXPECT_EQ(service_->choice(), AiChoice::off);
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(false));
    EXPECT_FALSE(service_->unsaved());
}

TEST_F(AiFeaturesTest, ReadersOfTheDocumentShareOneGetUntilAPut) {
    ContentFilterService filter(std::make_unique<HttpContentFilterApi>(*http_, profileBase()), *preferences_,
                                clock_);
    testing::await(service_->load(kUser));
    clock_.advance(5000);
    testing::await(filter.useAccount(kUser));
    EXPECT_EQ(remote().gets, 1);

    // The clock stays at 5 s after the first read, inside the 10 s of sharing, so the second GET
    // can only come from the write.
    testing::await(service_->choose(true));  // the write forgets the shared read
    testing::await(filter.sync());
    EXPECT_EQ(remote().gets, 2);
}

// The fixture builds a service but does not register it, which is why the fallbacks apply here.
// The notifier must be the same object on each call.
TEST_F(AiFeaturesTest, WithoutAServiceAiIsOnAndSilent) {
    ASSERT_FALSE(locator::locator().isRegistered<AiFeaturesService>());
    EXPECT_TRUE(aiFeaturesOn());
    ASSERT_NE(aiFeaturesListenable(), nullptr);
    EXPECT_EQ(aiFeaturesListenable(), aiFeaturesListenable());
}

TEST_F(AiFeaturesTest, ChangesFireForTheChoiceAndTheRegion) {
    int fired = 0;
    QObject::connect(service_->changes(), &AiFeaturesChanges::changed, [&fired] { ++fired; });
    testing::await(service_->load(kUser));
    EXPECT_EQ(fired, 1);  // unknown → undecided
    // The choice itself stays undecided; the region alone makes the notifier fire.
    blocked_.setValue(true);
    EXPECT_EQ(fired, 2);
    service_->reset();
    EXPECT_EQ(service_->choice(), AiChoice::unknown);
    EXPECT_FALSE(testing::await(service_->choose(true)));  // no account: nothing changes
    EXPECT_EQ(service_->choice(), AiChoice::unknown);
}

}  // namespace
}  // namespace zt
