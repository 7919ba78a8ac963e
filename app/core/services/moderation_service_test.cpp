// Reports against the stand-in: the body, the child-safety refusal sent again as "other", refusals
// with and without the service's message, and other failures.

#include "core/services/moderation_service.h"

#include <gtest/gtest.h>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Runs the real HttpService against a local fake service, with a fake clock and fake tokens. The
// member order matters: moderation_ refers to *http_, which in turn is given tokens_ and clock_,
// so each is declared after what it uses and destroyed before it.
class ModerationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp, and the test framework then skips the test body.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        moderation_ =
            std::make_unique<ModerationService>(*http_, stub_.url(fake::base::moderation).toString());
    }
    // The values are matched to ModerationReport by position. Most are plain strings, so a change
    // in the order of its fields would still compile and put them in the wrong places.
    ModerationReport report(const QString& reason, std::optional<QString> description) const {
        return ModerationReport{u"c1"_s, u"m1"_s, u"message"_s, std::move(description),
                                reason,  u"u2"_s, u"Bo"_s};
    }
    // Returns a marker text when nothing is thrown, so that the comparison in the test fails
    // readably. Exceptions of another type are not caught and fail the test.
    QString refusal(ModerationReport r) {
        try {
            testing::await(moderation_->submitReport(std::move(r)));
        } catch (const ModerationException& e) {
            return e.message();
        }
        return u"(no refusal)"_s;
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<ModerationService> moderation_;
};

TEST_F(ModerationServiceTest, AReportSendsItsFieldsAndAnswersTheReportId) {
    const QString id = testing::await(moderation_->submitReport(report(u"spam"_s, u""_s)));
    EXPECT_EQ(id, u"report-1"_s);
    // The whole object is compared, so an unexpected extra key fails the test as well as a missing
    // one.
    EXPECT_EQ(*stub_.log().requests().back().jsonObject(),
              (QJsonObject{{"content_type"_L1, u"message"_s},
                           {"content_id"_L1, u"m1"_s},
                           {"reported_user_id"_L1, u"u2"_s},
                           {"reported_username"_L1, u"Bo"_s},
                           {"reason"_L1, u"spam"_s},
                           {"chat_id"_L1, u"c1"_s}}));  // an empty description is left out
}

TEST_F(ModerationServiceTest, ARefusedChildSafetyReportGoesAgainAsOther) {
    stub_.state<fake::ChatExtrasState>().refuseChildSafety = true;
    // This one call makes two posts, the refused one and its repeat; back() below looks at the
    // repeat.
    const QString id = testing::await(moderation_->submitReport(report(u"child_safety"_s, u"in a DM"_s)));
    EXPECT_EQ(id, u"report-1"_s);
    const QJsonObject sent = *stub_.log().requests().back().jsonObject();
    EXPECT_EQ(sent.value("reason"_L1).toString(), u"other"_s);
    EXPECT_EQ(sent.value("description"_L1).toString(), u"Child safety: in a DM"_s);
    // Without a description the prefix stands alone, with no colon after it.
    testing::await(moderation_->submitReport(report(u"child_safety"_s, std::nullopt)));
    EXPECT_EQ(stub_.log().requests().back().jsonObject()->value("description"_L1).toString(),
              u"Child safety"_s);
}

TEST_F(ModerationServiceTest, RefusalsAndFailuresCarryTheTextForTheUser) {
    const QString reports = fake::base::moderation + u"/reports"_s;
    // The three answers are used up in order, one for each report below. The reason is "spam", so
    // the 400s cause no repeat that would take an extra step.
    stub_.script(u"POST"_s, reports,
                 {Step::status(400, QJsonObject{{"message"_L1, u"Already reported"_s}}), Step::status(400),
                  Step::status(500)});
    EXPECT_EQ(refusal(report(u"spam"_s, {})), u"Already reported"_s);
    // This 400 carries no message, so the built-in text is used.
    EXPECT_EQ(refusal(report(u"spam"_s, {})), u"Invalid report"_s);
    EXPECT_EQ(refusal(report(u"spam"_s, {})), u"Failed to submit report"_s);
}

}  // namespace
}  // namespace zt
