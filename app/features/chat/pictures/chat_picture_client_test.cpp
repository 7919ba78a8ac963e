// The picture client against the stand-in: prices with and without a balance (and the default on a
// failure), the request's body, the status table of failures, a 500 whose body is not JSON, answers
// without "balance" or with a numeric "message_id", the 35 s limit on a fake clock, and the texts.

#include "features/chat/pictures/chat_picture_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chat_pictures_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;
using Kind = ChatPictureFailureKind;

// Runs the real HTTP service, chat service and picture client against a local fake service, so
// paths, bodies and status handling are checked as they go over the wire. All three share one fake
// clock.
class ChatPictureClientTest : public ::testing::Test {
protected:
    // The order matters: the stub's ports exist only after start(), the environment text is made
    // from them, and each service is built on the one before it. If the start fails, the fatal
    // assertion leaves client_ null and gtest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        dotenv::env().loadFromString(QString::fromUtf8(fake::envFileText(stub_.httpPort(), stub_.wsPort())));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        chats_ = std::make_unique<ChatService>(*http_, participants_, prefs_, &clock_);
        client_ = std::make_unique<HttpChatPictureClient>(*chats_, &clock_);
    }
    void TearDown() override { dotenv::env().clear(); }

    void script(int status, const QJsonObject& body = {}) {
        stub_.script(u"POST"_s, fake::base::chat + u"/chats/<id>/pictures"_s, {Step::status(status, body)});
    }
    // The slash in the chat id checks the escaping of the path, and the message id makes the
    // optional body key appear. No request id is given, so every call yields a request with a
    // fresh one.
    ChatPictureRequest request(int cost = 15) {
        return ChatPictureRequest::make(u"c/1"_s, u"the balcony"_s, ChatPictureTier::standard, cost, u"m1"_s);
    }
    // None means that create succeeded. The copy is of the base class, which is enough because the
    // kind, refusal, credits and network flag all live there; an exception of another type is not
    // caught and fails the test.
    std::optional<ChatPictureException> failureOf(ChatPictureRequest r) {
        try {
            testing::await(client_->create(std::move(r)));
        } catch (const ChatPictureException& e) {
            return e;
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the client goes before the chat service, that
    // before the HTTP service, and all three before the clock, tokens, preferences and cache they
    // were built with.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(u"p.json"_s)};
    SqliteChatParticipantCacheDataSource participants_{cache_testing::memoryDatabase()};
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<ChatService> chats_;
    std::unique_ptr<HttpChatPictureClient> client_;
};

TEST_F(ChatPictureClientTest, PricesCarryTheBalanceWhenAnsweredAndDefaultOnAFailure) {
    EXPECT_EQ(testing::await(client_->price(u"c1"_s)), (ChatPicturePrice{15, 60, 500}));
    stub_.state<fake::ChatPicturesState>().priceWithBalance = false;
    stub_.state<fake::ChatPicturesState>().detailedPrice = 80;
    EXPECT_EQ(testing::await(client_->price(u"c1"_s)), (ChatPicturePrice{15, 80, std::nullopt}));
    // A 404 must not throw here: the answer is the default price, 15 and 60 with no balance, even
    // though the answer before it had 80.
    stub_.script(u"GET"_s, fake::base::chat + u"/chats/<id>/pictures"_s, {Step::status(404)});
    EXPECT_EQ(testing::await(client_->price(u"c1"_s)), ChatPicturePrice{});
}

TEST_F(ChatPictureClientTest, ACreatedPictureIsAGeneratedImageWithTheNewBalance) {
    const ChatPictureRequest r = request();
    const ChatPictureResult made = testing::await(client_->create(r));
    EXPECT_TRUE(made.attachment.generated);
    EXPECT_EQ(made.attachment.type, AttachmentType::image);
    EXPECT_EQ(made.attachment.fileName, u"picture.webp"_s);
    EXPECT_TRUE(made.attachment.url.startsWith(stub_.url().toString()));
    // The fake starts at 500 credits, and a standard picture at 15 leaves 485.
    EXPECT_EQ(made.balance, 485);
    const fake::Request sent = stub_.log().requests().back();
    EXPECT_EQ(sent.path, u"/chat/chats/c%2F1/pictures"_s);  // the id stays one path segment
    EXPECT_EQ(sent.jsonObject(), r.toJson());
    // QJsonObject returns its keys sorted, so this list is alphabetical; comparing the whole list
    // also proves that no further key is sent.
    EXPECT_EQ(r.toJson().keys(), (QStringList{u"description"_s, u"expected_cost"_s, u"message_id"_s,
                                              u"quality"_s, u"request_id"_s}));

    // Without "balance" the balance is absent, not 0; a numeric "message_id" is unreadable.
    stub_.state<fake::ChatPicturesState>().createWithBalance = false;
    EXPECT_EQ(testing::await(client_->create(request())).balance, std::nullopt);
    stub_.state<fake::ChatPicturesState>().numericMessageId = true;
    const auto unreadable = failureOf(request());
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->kind(), Kind::failed);
    EXPECT_FALSE(unreadable->network);
}

TEST_F(ChatPictureClientTest, EveryStatusOfTheTableHasItsFailure) {
    // One row per answer. The refusal defaults to other, the exception's own default, so it is
    // checked on rows that are no refusals too. The two 409 rows that end in failed show that a
    // changed price needs both the price_changed error and a credits value.
    struct Case {
        int status;
        QJsonObject body;
        Kind kind;
        int credits = 0;
        ChatPictureRefusal refusal = ChatPictureRefusal::other;
    } cases[] = {
        {400,
         {{"error"_L1, "refused"_L1}, {"reason"_L1, "sexual"_L1}},
         Kind::refused,
         0,
         ChatPictureRefusal::sexual},
        {400,
         {{"error"_L1, "refused"_L1}, {"reason"_L1, "real_person"_L1}},
         Kind::refused,
         0,
         ChatPictureRefusal::realPerson},
        {400,
         {{"error"_L1, "refused"_L1}, {"reason"_L1, "violence"_L1}},
         Kind::refused,
         0,
         ChatPictureRefusal::other},
        {400, {{"error"_L1, "nothing_to_draw"_L1}}, Kind::nothingToDraw},
        {400, {{"error"_L1, "message_has_picture"_L1}}, Kind::messageHasPicture},
        {400, {{"error"_L1, "odd"_L1}}, Kind::failed},
        {402, {{"error"_L1, "x"_L1}, {"credits"_L1, 60}}, Kind::insufficientCredits, 60},
        {402, {{"error"_L1, "x"_L1}}, Kind::insufficientCredits, 15},  // the request's expected cost
        {403, {{"error"_L1, "not_your_message"_L1}}, Kind::notYourMessage},
        {403, {{"error"_L1, "banned"_L1}}, Kind::notMember},
        {404, {{"error"_L1, "not_found"_L1}}, Kind::notFound},
        {409, {{"error"_L1, "price_changed"_L1}, {"credits"_L1, 20}}, Kind::priceChanged, 20},
        {409, {{"error"_L1, "price_changed"_L1}}, Kind::failed},
        {409, {{"error"_L1, "limit"_L1}, {"credits"_L1, 20}}, Kind::failed},
        {429, {{"error"_L1, "slow"_L1}}, Kind::rateLimited},
        {500, {{"error"_L1, "boom"_L1}}, Kind::failed},
    };
    for (const Case& c : cases) {
        script(c.status, c.body);
        const auto failure = failureOf(request());
        ASSERT_TRUE(failure) << c.status;
        EXPECT_EQ(failure->kind(), c.kind)
            << c.status << " " << c.body.value("error"_L1).toString().toStdString();
        // Zero marks a row that makes no claim about credits. The 402 row without a credits value
        // expects 15, the cost request() passes by default.
        if (c.credits) {
            EXPECT_EQ(failure->credits, c.credits) << c.status;
        }
        EXPECT_EQ(failure->refusal, c.refusal);
        EXPECT_FALSE(failure->network);
    }
    // A body that is no JSON still has to end in a typed failure; a parse error escaping create
    // would not be caught by failureOf.
    stub_.script(u"POST"_s, fake::base::chat + u"/chats/<id>/pictures"_s,
                 {Step::respond(fake::Reply::text("<html>oops</html>", 500, "text/html"))});
    const auto html = failureOf(request());
    ASSERT_TRUE(html);
    EXPECT_EQ(html->kind(), Kind::failed);
}

TEST_F(ChatPictureClientTest, ARequestPastThirtyFiveSecondsFailsAsANetworkFailure) {
    stub_.script(u"POST"_s, fake::base::chat + u"/chats/<id>/pictures"_s, {Step::hang()});
    std::optional<ChatPictureException> failure;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await client_->create(request());
        } catch (const ChatPictureException& e) {
            failure = e;
        }
    };
    auto task = run();
    // Waits until the service holds the request, so the clock moves only while create is waiting
    // for an answer.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"hang"_s) == 1; }));
    clock_.advance(34'999);
    // The predicate never holds, so this just keeps events running for a moment and gives a
    // failure that came too early the chance to show.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(failure);
    // 34,999 + 1 reaches 35,000, the value of kCreateLimitMs, so the limit is checked to the
    // millisecond.
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), Kind::failed);
    EXPECT_TRUE(failure->network);
    EXPECT_EQ(chatPictureErrorText(*lookupAppLocalizations(u"en"), *failure),
              u"No internet connection. Please check your network and try again."_s);
    stub_.release(u"hang"_s);
}

TEST_F(ChatPictureClientTest, FailureTextsSayNothingWasCharged) {
    const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(u"en");
    const AppLocalizations& en = *english;
    // The 20 in the text comes from the exception's credits field, which holds the new price for
    // this kind and the needed amount for a shortage.
    EXPECT_EQ(chatPictureErrorText(en, ChatPicturePriceChanged(20)),
              u"The price changed to 20 credits. Nothing was charged."_s);
    EXPECT_EQ(chatPictureErrorText(en, ChatPictureRefused(ChatPictureRefusal::realPerson)),
              u"Pictures can't show real people. Nothing was charged."_s);
    EXPECT_EQ(chatPictureErrorText(en, ChatPictureFailed(false)),
              u"Couldn't make the picture. Nothing was charged. Try again."_s);
}

}  // namespace
}  // namespace zt
