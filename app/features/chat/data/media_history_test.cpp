// Media history pages against the stand-in (the query, the cursor, 404 as an empty page, other
// failures) and the links of one message.

#include "features/chat/data/media_history.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Rows differ only in their id, which is all the tests need to tell which ones came back.
QJsonObject row(const QString& id) {
    return QJsonObject{{"message_id"_L1, id},         {"chat_id"_L1, u"c1"_s},
                       {"user_id"_L1, u"u1"_s},       {"content"_L1, u"look"_s},
                       {"message_type"_L1, u"ooc"_s}, {"created_at"_L1, 1'700'000'000}};
}

class MediaHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        auto& history = stub_.state<fake::MediaState>().chats[u"c1"_s];
        // The bare 7 is a deliberately malformed row between valid ones; it takes up a place in a
        // page but must not show up as a message.
        history.media = QJsonArray{row(u"m3"_s), row(u"m2"_s), 7, row(u"m1"_s)};
    }
    // Waits for the page to load; an exception from the load comes out of this call, which the
    // failure test relies on.
    MediaHistoryPage page(const QString& chatId, std::optional<qint64> before, int limit) {
        return testing::await(loadMediaPage(*http_, stub_.url(fake::base::chat).toString(), chatId,
                                            MediaHistoryKind::media, before, limit));
    }
    static QStringList ids(const MediaHistoryPage& page) {
        QStringList list;
        for (const MessageModel& m : page.messages) {
            list.append(m.messageId);
        }
        return list;
    }

    // http_ is declared last and so destroyed first, while the clock and token source it was given
    // still exist.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
};

// With a limit of 3 the first page covers m3, m2 and the 7, so two messages remain; the second
// page holds m1 and ends the paging.
TEST_F(MediaHistoryTest, PagesFollowTheCursorAndSkipRowsThatAreNoObjects) {
    const MediaHistoryPage first = page(u"c1"_s, std::nullopt, 3);
    // The first request must leave "before" out altogether.
    EXPECT_EQ(stub_.log().requests().back().query.toString(), u"kind=media&limit=3"_s);
    EXPECT_EQ(ids(first), (QStringList{u"m3"_s, u"m2"_s}));
    ASSERT_TRUE(first.nextBefore);
    const MediaHistoryPage second = page(u"c1"_s, first.nextBefore, 3);
    // The cursor from the first answer is sent back unchanged.
    EXPECT_EQ(stub_.log().requests().back().query.toString(), u"kind=media&limit=3&before=2"_s);
    EXPECT_EQ(ids(second), QStringList{u"m1"_s});
    EXPECT_FALSE(second.nextBefore);
}

// The unknown chat gives an empty page without throwing. The second half uses "c1", which does
// exist, so the error can come only from the scripted 500.
TEST_F(MediaHistoryTest, NotFoundIsAnEmptyPageAndOtherStatusesFail) {
    const MediaHistoryPage none = page(u"unknown"_s, std::nullopt, 10);
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_FALSE(none.nextBefore);
    stub_.script(u"GET"_s, fake::base::chat + u"/chats/<id>/media"_s, {Step::status(500)});
    try {
        page(u"c1"_s, std::nullopt, 10);
        // Reached only if the load did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Media page failed: 500"_s);
    }
}

TEST(LinksInTest, OneRecordPerLinkInTextOrder) {
    Message message;
    message.content = u"see [the map](https://maps.example/x) and www.wiki.example/page"_s;
    const QList<MessageLink> links = linksIn(message);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].shown, u"the map"_s);
    EXPECT_EQ(links[0].uri, QUrl(u"https://maps.example/x"_s));
    EXPECT_EQ(links[1].shown, u"www.wiki.example/page"_s);
    message.content = u"no links here"_s;
    EXPECT_TRUE(linksIn(message).isEmpty());
}

}  // namespace
}  // namespace zt
