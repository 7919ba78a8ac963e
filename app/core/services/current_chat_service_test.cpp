// The open chat: the stack of chat screens, pauses and resumes, and the message to show.

#include "core/services/current_chat_service.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The service outlives each test, so TearDown empties it. That also drops the stored callbacks,
// which hold a pointer to this fixture, before the fixture is destroyed.
class CurrentChatTest : public ::testing::Test {
protected:
    void TearDown() override { chats().reset(); }
    static CurrentChatService& chats() { return CurrentChatService::instance(); }

    // Callbacks that write to one shared list, so a test can check both which screen was called
    // and in what order.
    CurrentChatService::Callbacks log(const QString& name) {
        return {[this, name] { calls_.append(name + u" paused"_s); },
                [this, name] { calls_.append(name + u" refresh"_s); },
                [this, name] { calls_.append(name + u" resumed"_s); }};
    }

    // Only the addresses serve, as two distinct screen identities; the values are not read.
    int screenA_ = 0;
    int screenB_ = 0;
    QStringList calls_;
};

TEST_F(CurrentChatTest, TheTopScreenIsTheChatBeingReadAndPausesAndResumesFollowIt) {
    chats().enterChat(u"A"_s, log(u"A"_s), &screenA_);
    chats().enterChat(u"B"_s, log(u"B"_s), &screenB_);
    EXPECT_EQ(chats().currentChatId(), u"B"_s);
    EXPECT_TRUE(chats().isViewingChat(u"B"_s));
    EXPECT_FALSE(chats().isViewingChat(u"A"_s));
    EXPECT_EQ(calls_, QStringList{u"A paused"_s});

    chats().requestRefresh();
    chats().leaveChat(&screenB_);
    EXPECT_EQ(chats().currentChatId(), u"A"_s);
    EXPECT_EQ(calls_, (QStringList{u"A paused"_s, u"B refresh"_s, u"A resumed"_s}));

    chats().leaveChat(&screenA_);
    EXPECT_FALSE(chats().currentChatId());
    chats().requestRefresh();  // nothing open: nothing asked
    // Still the three earlier entries: closing the last screen resumes nobody, and a refresh with
    // no chat open calls nothing.
    EXPECT_EQ(calls_.size(), 3);
}

TEST_F(CurrentChatTest, AScreenBelowTheTopLeavesQuietlyAndAScreenThatEntersAgainMoves) {
    chats().enterChat(u"A"_s, log(u"A"_s), &screenA_);
    chats().enterChat(u"B"_s, log(u"B"_s), &screenB_);
    calls_.clear();
    chats().leaveChat(&screenA_);
    EXPECT_EQ(chats().currentChatId(), u"B"_s);
    EXPECT_TRUE(calls_.isEmpty());

    // Screen B is already on top, so its old entry is replaced without a pause and the count stays
    // at 1.
    chats().enterChat(u"C"_s, log(u"B"_s), &screenB_);  // the same screen, another chat
    EXPECT_EQ(chats().openCount(), 1);
    EXPECT_EQ(chats().currentChatId(), u"C"_s);
    EXPECT_TRUE(calls_.isEmpty());
    chats().leaveChat(&screenA_);  // unknown by now: ignored
    EXPECT_EQ(chats().openCount(), 1);
}

TEST_F(CurrentChatTest, TheAskedMessageWaitsForItsChat) {
    int told = 0;
    QObject::connect(&chats(), &CurrentChatService::askedMessageChanged, [&] { ++told; });
    chats().showMessage(u"c1"_s, u"m1"_s);
    // A request from the wrong chat must not use the message up; the next line still gets it.
    EXPECT_EQ(chats().takeMessageToShow(u"c2"_s), std::nullopt);
    EXPECT_EQ(chats().takeMessageToShow(u"c1"_s), u"m1"_s);
    EXPECT_EQ(chats().takeMessageToShow(u"c1"_s), std::nullopt);
    // One signal for the asking and one for the successful take; takes that find nothing are
    // silent.
    EXPECT_GE(told, 2);
    // The lambda refers to the local counter, and TearDown emits this signal again after the
    // counter is gone.
    QObject::disconnect(&chats(), &CurrentChatService::askedMessageChanged, nullptr, nullptr);

    chats().showMessage(u"c1"_s, u"m2"_s);
    chats().enterChat(u"A"_s, log(u"A"_s), &screenA_);
    chats().reset();
    EXPECT_FALSE(chats().askedMessage());
    EXPECT_FALSE(chats().currentChatId());
}

}  // namespace
}  // namespace zt
