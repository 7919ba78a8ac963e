// When a failed AI reply is told to the user: an error within 180 s of asking or 5 s after the AI of
// the chat stopped typing, never after a completed reply of the chat, never for the user's own key or
// a short balance; and the texts of the notice.

#include "features/chat/presentation/ai_reply/ai_reply_failure.h"

#include <gtest/gtest.h>

#include "features/chat/presentation/bloc/quiet_chat_room.h"
#include "libs/async/fake_clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

class AiReplyFailureWatchTest : public ::testing::Test {
protected:
    void error(const QString& text = u"model unavailable"_s, std::optional<QString> ownKey = std::nullopt) {
        auto r = std::make_shared<AiErrorResponse>();
        r->error = text;
        r->ownKey = std::move(ownKey);
        Q_EMIT room_.responses(r);
    }
    void typing(bool on, const QString& chatId = u"c1"_s) {
        auto r = std::make_shared<AiTypingResponse>();
        r->chatId = chatId;
        r->characterId = u"ch1"_s;
        r->isTyping = on;
        Q_EMIT room_.responses(r);
    }
    void complete(const QString& chatId = u"c1"_s) {
        auto r = std::make_shared<AiResponseCompleteResponse>();
        r->chatId = chatId;
        r->creditsUsed = 1;
        Q_EMIT room_.responses(r);
    }

    async::FakeClock clock_;
    testing::QuietChatRoom room_;
    QStringList failures_;
    AiReplyFailureWatch watch_{u"c1"_s, room_,
                               [this](const AiErrorResponse& e) { failures_.append(e.error); }, clock_};
};

TEST_F(AiReplyFailureWatchTest, AnErrorCountsWithin180SecondsOfAsking) {
    watch_.asked();
    clock_.advance(179'000);
    error();
    EXPECT_EQ(failures_, QStringList{u"model unavailable"_s});

    watch_.asked();
    clock_.advance(181'000);
    error();
    EXPECT_EQ(failures_.size(), 1);
}

TEST_F(AiReplyFailureWatchTest, AnErrorCountsWithinFiveSecondsAfterTypingStopped) {
    typing(true);
    typing(false);
    clock_.advance(5'000);
    error(u"late"_s);
    typing(false);
    clock_.advance(5'001);
    error(u"too late"_s);
    // Typing of another chat opens no window.
    typing(false, u"c2"_s);
    error(u"other chat"_s);
    EXPECT_EQ(failures_, QStringList{u"late"_s});
}

TEST_F(AiReplyFailureWatchTest, ACompletionOrAnErrorClosesTheWindow) {
    watch_.asked();
    complete(u"c2"_s);  // another chat's completion changes nothing
    complete();
    error();
    EXPECT_TRUE(failures_.isEmpty());

    watch_.asked();
    error(u"first"_s);
    error(u"second"_s);
    EXPECT_EQ(failures_, QStringList{u"first"_s});
}

TEST_F(AiReplyFailureWatchTest, OwnKeyAndShortBalanceErrorsAreLeftToTheirFlows) {
    watch_.asked();
    error(u"INSUFFICIENT CREDITS for this reply"_s);
    watch_.asked();
    error(u"bad key"_s, u"openai"_s);
    EXPECT_TRUE(failures_.isEmpty());
    EXPECT_TRUE(isShortBalance(u"Insufficient credits"_s));
    EXPECT_FALSE(isShortBalance(u"insufficient"_s));

    watch_.dispose();
    watch_.asked();
    error();
    EXPECT_TRUE(failures_.isEmpty());
}

}  // namespace
}  // namespace zt
