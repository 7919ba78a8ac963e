// The composer holder: a send trimmed into MessageAdded with the speaker's type and character and the
// reply, blank text without attachments sending nothing (the reply kept), a send clearing the reply
// but not the redraft, and two redrafts of the same text as two requests.

#include "features/chat/presentation/cubit/message_composer_cubit.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

Message messageWithId(const QString& id) {
    Message m;
    m.messageId = id;
    return m;
}

// Uses the callback constructor, so each event lands in sent_ and no messages holder is needed.
// sent_ is declared before composer_, so it exists for as long as the callback that captures it.
class MessageComposerTest : public ::testing::Test {
protected:
    QList<MessageAdded> sent_;
    MessageComposerCubit composer_{[this](MessageAdded e) { sent_.append(std::move(e)); }};
};

// Runs three speakers through the same send; only the character speaker may leave an id on the
// event.
TEST_F(MessageComposerTest, ASendIsTrimmedAndCarriesTheSpeakerAndTheReply) {
    struct Case {
        Speaker speaker;
        QString type;
        std::optional<QString> character;
    } cases[] = {
        {Speaker::yourself(), u"ooc"_s, std::nullopt},
        {Speaker::narratorSpeaker(), u"narrator"_s, std::nullopt},
        {Speaker::character(u"ch1"_s), u"ic"_s, u"ch1"_s},
    };
    for (const Case& c : cases) {
        sent_.clear();
        // Set anew for each case, because the send of the previous one cleared the reply.
        composer_.startReply(messageWithId(u"m1"_s));
        composer_.send({}, u"c1"_s, u"  hello \n"_s, c.speaker, {});
        ASSERT_EQ(sent_.size(), 1);
        EXPECT_EQ(sent_[0].chatId, u"c1"_s);
        EXPECT_EQ(sent_[0].content, u"hello"_s);
        EXPECT_EQ(sent_[0].messageType, c.type);
        EXPECT_EQ(sent_[0].characterId, c.character);
        EXPECT_EQ(sent_[0].replyToMessageId, u"m1"_s);
        EXPECT_FALSE(composer_.state().replyingTo.has_value());
    }
}

TEST_F(MessageComposerTest, BlankTextSendsOnlyWithAnAttachmentAndARedraftOutlivesTheSend) {
    composer_.startReply(messageWithId(u"m1"_s));
    composer_.redraft(u"again"_s);
    // Three spaces trim to nothing and there is no attachment, so send returns before the callback
    // and before the reply is touched.
    composer_.send({}, u"c1"_s, u"   "_s, Speaker::yourself());
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(composer_.state().replyingTo.has_value());

    Attachment picture;
    // The attachment alone lets the send through, with empty content.
    composer_.send({picture}, u"c1"_s, QString(), Speaker::yourself());
    ASSERT_EQ(sent_.size(), 1);
    EXPECT_EQ(sent_[0].content, QString());
    EXPECT_EQ(sent_[0].attachments.size(), 1);
    EXPECT_FALSE(composer_.state().replyingTo.has_value());
    // Still request 1 with its text: the send published a state without the reply but left the
    // redraft as it was.
    EXPECT_EQ(composer_.state().redraft, std::pair(1, u"again"_s));
}

TEST_F(MessageComposerTest, TwoRedraftsOfTheSameTextAreTwoRequests) {
    QList<MessageComposerState> states;
    composer_.listen([&states](const MessageComposerState& s) { states.append(s); });
    composer_.redraft(u"fix"_s);
    composer_.redraft(u"fix"_s);
    // Two redrafts give exactly two states, so the listener was not called with the state that
    // existed when it was added.
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[1].redraft, std::pair(2, u"fix"_s));
    composer_.startReply(messageWithId(u"m2"_s));
    // Cancelling drops the reply without any send.
    composer_.cancelReply();
    EXPECT_FALSE(composer_.state().replyingTo.has_value());
}

}  // namespace
}  // namespace zt
