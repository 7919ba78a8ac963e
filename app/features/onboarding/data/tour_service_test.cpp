// The tour service through the real HTTP client against the stand-in's preferences route: what the
// service answers (null, a time, something unreadable, a failure) against what is due and stored;
// completion while offline told at the next check; a PUT whose answer lacks the time kept unsaved;
// a recent read of the route by another service reused.

#include "features/onboarding/data/tour_service.h"

#include <gtest/gtest.h>

#include "core/services/testing/stand_in_http_test.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::ProfilePreferencesState;
using fake::Step;

const QString kUid = u"u-1"_s;

class TourServiceTest : public testing::StandInHttpTest {
protected:
    void SetUp() override {
        StandInHttpTest::SetUp();
        tours_ = std::make_unique<TourService>(std::make_unique<HttpTourApi>(*http_, profileBase()),
                                               *preferences_);
    }

    QString path() const { return fake::base::profile + u"/profile/preferences"_s; }
    ProfilePreferencesState& state() { return stub_.state<ProfilePreferencesState>(); }
    // Returns a reference to the stored document of the current token's user, so a test can change
    // what the route will answer.
    QJsonObject& document() { return state().documents[fake::userOfToken(tokens_.token)]; }
    // Reads a missing flag as false; a test that must tell the two apart asks the preferences
    // directly.
    bool flag(const QString& key) const { return preferences_->getBool(key).value_or(false); }
    bool due() { return testing::await(tours_->isDue(kUid)); }

    std::unique_ptr<TourService> tours_;
};

// Separates "not due" for two reasons. A readable time of at least 1 also stores the done flag,
// and 1.5 qualifies because it is cut to 1. An unreadable or refused answer stores nothing, so the
// next check asks again.
TEST_F(TourServiceTest, FirstCheckAgainstWhatTheServiceSays) {
    struct Case {
        const char* name;
        std::optional<QJsonValue> completedAt;  // none: the key is missing
        std::optional<int> status;              // a scripted failure
        bool due;
        bool doneStored;
    };
    const Case cases[] = {
        {"never completed (null)", QJsonValue(QJsonValue::Null), {}, true, false},
        {"never completed (0)", QJsonValue(0), {}, true, false},
        {"completed elsewhere", QJsonValue(1735689600000.0), {}, false, true},
        {"a fraction of at least 1", QJsonValue(1.5), {}, false, true},
        {"a text", QJsonValue(u"yesterday"_s), {}, false, false},
        {"a list", QJsonValue(QJsonArray{1}), {}, false, false},
        {"key missing", std::nullopt, {}, false, false},
        {"server error", QJsonValue(QJsonValue::Null), 500, false, false},
        {"signed-in check refused", QJsonValue(QJsonValue::Null), 403, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock doesn't move between cases, so without this reset the shared read could hand
        // one case the answer of the case before.
        PreferencesRead::reset();
        // A "completed" case leaves this flag set, and the next `isDue` would then return without
        // reading the route.
        preferences_->remove(TourService::doneKey(kUid));
        // Starts from a valid object without the time, which is exactly what the "key missing"
        // case needs.
        document() = QJsonObject{{"ai_features"_L1, true}};
        if (c.completedAt) {
            document().insert(u"tour_completed_at"_s, *c.completedAt);
        }
        if (c.status) {
            stub_.script(u"GET"_s, path(), {Step::status(*c.status)});
        }
        EXPECT_EQ(due(), c.due);
        EXPECT_EQ(flag(TourService::doneKey(kUid)), c.doneStored);
        EXPECT_FALSE(flag(TourService::unsavedKey(kUid)));
    }
}

TEST_F(TourServiceTest, DoneOnThisDeviceAsksTheServiceNoMore) {
    document() = QJsonObject{{"tour_completed_at"_L1, 1735689600000.0}};
    EXPECT_FALSE(due());
    const int gets = state().gets;
    // With the shared read expired, an unchanged GET count can only come from the local done flag.
    clock_.advance(60'000);  // past the shared read's 10 s
    EXPECT_FALSE(due());
    EXPECT_EQ(state().gets, gets);
}

TEST_F(TourServiceTest, CompletionWhileOfflineIsToldAtTheNextCheck) {
    stub_.scriptAlways(u"PUT"_s, path(), Step::drop());
    testing::await(tours_->complete(kUid));
    // Lifts the dropped connection, so the retry made by the next check can reach the route.
    stub_.clearScripts();
    EXPECT_TRUE(flag(TourService::doneKey(kUid)));
    EXPECT_TRUE(flag(TourService::unsavedKey(kUid)));
    EXPECT_EQ(state().puts, 0);

    // The tour is not due, yet this check sends the PUT that failed before, which is why the count
    // goes from 0 to 1.
    EXPECT_FALSE(due());
    EXPECT_EQ(state().puts, 1);
    EXPECT_EQ(state().lastPut, (QJsonObject{{"tour_completed"_L1, true}}));
    EXPECT_GE(document().value("tour_completed_at"_L1).toDouble(), 1);
    // Delivery removes the flag instead of setting it to false, so the key itself must be gone.
    EXPECT_FALSE(preferences_->getBool(TourService::unsavedKey(kUid)).has_value());
}

TEST_F(TourServiceTest, AnAnswerWithoutTheTimeLeavesTheCompletionUnsaved) {
    // The status is 200, so only the missing "tour_completed_at" can make the client treat the
    // completion as not accepted.
    stub_.script(u"PUT"_s, path(), {Step::respond(fake::Reply::json(QJsonObject{{"ok"_L1, true}}))});
    testing::await(tours_->complete(kUid));
    EXPECT_EQ(state().puts, 0);  // the scripted answer stood in for the route
    EXPECT_TRUE(flag(TourService::unsavedKey(kUid)));
    // Only one answer was scripted, so this check's retry reaches the real route, gets the time
    // back and clears the flag.
    EXPECT_FALSE(due());
    EXPECT_FALSE(flag(TourService::unsavedKey(kUid)));
}

TEST_F(TourServiceTest, ARecentReadByAnotherServiceIsReused) {
    document() = QJsonObject{{"tour_completed_at"_L1, QJsonValue::Null}};
    // Must match the address `HttpTourApi` builds from the same base, since the shared read is
    // requested by address.
    const QString url = profileBase() + u"/profile/preferences"_s;
    HttpService* http = http_.get();
    const HttpResponse first =
        testing::await(PreferencesRead::get(url, [http, url] { return http->get(url); }));
    ASSERT_EQ(first.statusCode, 200);
    // 9 s is still inside the 10 s sharing window, so `due` is answered from the first read and
    // the GET count stays at 1.
    clock_.advance(9'000);
    EXPECT_TRUE(due());
    EXPECT_EQ(state().gets, 1);
}

TEST(TourUnavailableTest, TextForm) {
    EXPECT_EQ(TourUnavailable(u"PUT 500"_s).text(), u"TourUnavailable(PUT 500)"_s);
    // `read` doesn't look at the status, so the body alone causes this failure.
    HttpResponse notJson{200, u"<html>"_s, {}};
    try {
        HttpTourApi::read(notJson);
        FAIL() << "read an answer that is not JSON";
    } catch (const TourUnavailable& failure) {
        EXPECT_TRUE(failure.message().startsWith(u"unreadable answer: "_s));
    }
}

}  // namespace
}  // namespace zt
