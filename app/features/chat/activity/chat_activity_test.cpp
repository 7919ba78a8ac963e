// Chat activity: the last-message label table, least active first, the author search, and the two
// requests against the stand-in.

#include "features/chat/activity/chat_activity.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Fixes `now` at noon and puts each message at 09:00 of its day, so the rows depend on the
// calendar day. The rows sit on both sides of each limit: 13 and 14 days, 59 and 60, 364 and 365.
TEST(LastMessageLabelTest, DaysWeeksMonthsAndYears) {
    const auto texts = lookupAppLocalizations(u"en");
    const QDateTime now(QDate(2025, 6, 15), QTime(12, 0));
    const qint64 day = 24 * 3600;
    const auto daysAgo = [&](int d) {
        return QDateTime(now.date().addDays(-d), QTime(9, 0)).toSecsSinceEpoch();
    };
    struct Case {
        qint64 joined;
        std::optional<int> lastDaysAgo;
        const char* expected;
    };
    // The first three rows have no message and so depend on the join time alone. The others join
    // at second 1, which would give the three-month label if the join time were still looked at
    // once a message exists.
    const Case cases[] = {
        {now.toSecsSinceEpoch() - 100 * day, {}, "No messages in 3 months"},
        {0, {}, "No messages in 3 months"},
        {now.toSecsSinceEpoch() - day, {}, "No messages yet"},
        {1, 0, "Last message today"},
        {1, 1, "Last message yesterday"},
        {1, 2, "Last message 2 days ago"},
        {1, 13, "Last message 13 days ago"},
        {1, 14, "Last message 2 weeks ago"},
        {1, 59, "Last message 8 weeks ago"},
        {1, 60, "Last message 2 months ago"},
        {1, 364, "Last message 12 months ago"},
        {1, 365, "Last message 1 year ago"},
        {1, 800, "Last message 2 years ago"},
    };
    for (const Case& c : cases) {
        const std::optional<qint64> last =
            c.lastDaysAgo ? std::optional<qint64>(daysAgo(*c.lastDaysAgo)) : std::nullopt;
        EXPECT_EQ(lastMessageLabel(*texts, c.joined, last, now), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// By time alone "never1" and "never2" would come before "me", whose activity is 1, so the expected
// order shows that the user's own entry is placed by id. The two without activity must also keep
// their given order, which needs the stable sort.
TEST(LeastActiveFirstTest, MineFirstThenNeverWroteThenOldestActivity) {
    const auto member = [](const QString& id) {
        ChatParticipant p;
        p.userId = id;
        return p;
    };
    const QList<ChatParticipant> sorted = leastActiveFirst(
        {member(u"recent"_s), member(u"me"_s), member(u"never1"_s), member(u"old"_s), member(u"never2"_s)},
        {{u"recent"_s, 500}, {u"old"_s, 100}, {u"me"_s, 1}}, u"me"_s);
    QStringList ids;
    for (const ChatParticipant& p : sorted) {
        ids.append(p.userId);
    }
    EXPECT_EQ(ids, (QStringList{u"me"_s, u"never1"_s, u"never2"_s, u"old"_s, u"recent"_s}));
}

TEST(AuthorsMatchingTest, ABlankQueryListsEveryAuthorAndAccentsAreIgnored) {
    const QList<ChatAuthor> authors{{u"u1"_s, u"Zoë"_s, false}, {u"k1"_s, u"Captain Hook"_s, true}};
    // Authors compare equal by id and kind only, so these checks prove which authors were found,
    // not how their names are spelled.
    EXPECT_EQ(authorsMatching(authors, u"  "_s), authors);
    EXPECT_EQ(authorsMatching(authors, u"zoe"_s), QList<ChatAuthor>{authors[0]});
    EXPECT_EQ(authorsMatching(authors, u" hook"_s), QList<ChatAuthor>{authors[1]});
    EXPECT_TRUE(authorsMatching(authors, u"nobody"_s).isEmpty());
}

class ChatActivityServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        activity_ = std::make_unique<ChatActivityService>(*http_, stub_.url(fake::base::chat).toString());
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<ChatActivityService> activity_;
};

TEST_F(ChatActivityServiceTest, AsksForAnAuthorsLastMessageAndTheMembersActivity) {
    auto& state = stub_.state<fake::ChatExtrasState>();
    // The key carries the author's kind before the id, and the space in "k 1" checks that the id
    // survives the encoding of the query.
    state.lastMessages[u"c1"_s][u"character:k 1"_s] = u"m9"_s;
    // The text "soon" is no whole number, so "u2" must be absent from the map read below.
    state.activity[u"c1"_s] = QJsonObject{{"u1"_L1, 1'700'000'000}, {"u2"_L1, u"soon"_s}};
    EXPECT_EQ(testing::await(activity_->lastMessageId(u"c1"_s, ChatAuthor{u"k 1"_s, u"Hook"_s, true})),
              u"m9"_s);
    EXPECT_EQ(stub_.log().requests().back().queryValue(u"character_id"_s), u"k 1"_s);
    // Nothing was set for this user, so the answer is an empty optional and not an exception.
    EXPECT_FALSE(testing::await(activity_->lastMessageId(u"c1"_s, ChatAuthor{u"u1"_s, u"Zoë"_s, false})));
    const QHash<QString, qint64> seen = testing::await(activity_->memberActivity(u"c1"_s));
    EXPECT_EQ(seen, (QHash<QString, qint64>{{u"u1"_s, 1'700'000'000}}));

    stub_.script(u"GET"_s, fake::base::chat + u"/chats/<id>/activity"_s, {Step::status(403)});
    try {
        testing::await(activity_->memberActivity(u"c1"_s));
        // Reached only when the 403 did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Failed to load activity: 403"_s);
    }
}

TEST_F(ChatActivityServiceTest, WithoutAScriptedAnswerTheStandInReadsTheChatsMessages) {
    const auto message = [](const QString& id, const QString& user, qint64 at,
                            const QString& type = u"ic"_s) {
        return QJsonObject{
            {"message_id"_L1, id}, {"user_id"_L1, user}, {"created_at"_L1, at}, {"message_type"_L1, type}};
    };
    // The newest message, "m4", is a system one and must not count for its user: "u2" stays at 200
    // with "m2", while "u1" gets the later of 100 and 300.
    stub_.state<fake::MessagesState>().chats[u"c2"_s] = {
        message(u"m1"_s, u"u1"_s, 100), message(u"m2"_s, u"u2"_s, 200), message(u"m3"_s, u"u1"_s, 300),
        message(u"m4"_s, u"u2"_s, 400, u"system"_s)};
    EXPECT_EQ(testing::await(activity_->memberActivity(u"c2"_s)),
              (QHash<QString, qint64>{{u"u1"_s, 300}, {u"u2"_s, 200}}));
    EXPECT_EQ(testing::await(activity_->lastMessageId(u"c2"_s, ChatAuthor{u"u1"_s, u"Una"_s, false})),
              u"m3"_s);
    EXPECT_EQ(testing::await(activity_->lastMessageId(u"c2"_s, ChatAuthor{u"u2"_s, u"Bo"_s, false})),
              u"m2"_s);
}

}  // namespace
}  // namespace zt
