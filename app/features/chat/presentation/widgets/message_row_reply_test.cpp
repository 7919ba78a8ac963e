// The reply preview above a bubble: what a quoted message is shown as (a picture's or file's label, a
// caption, a lone custom emoji by name with its picture, the moderator's notice, its text with the
// markup taken out and at most two lines), whose name heads it (a character's, an out-of-character
// sender's, nobody's for a narration or an in-character line without a character), the placeholder
// for a message neither loaded nor quoted, and where a tap jumps.
#include <gtest/gtest.h>

#include "core/theme/zt_tokens.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/message_row_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The one id that the fixture's emoji sources know. Another id, such as the bbbbbbbb one in the
// cases below, gets nullopt from them and so plays the unknown emoji.
const QString kWave = u"aaaaaaaa-1111-4222-8333-444444444444"_s;

// The id q1 has to match the replyToMessageId that lay() gives its row. No characterId is set, so
// with the default type this is the in-character line that has no name to show.
Message quoted(const QString& content, MessageType type = MessageType::ic) {
    Message m;
    m.messageId = u"q1"_s;
    m.userId = u"sela"_s;
    m.username = u"Sela"_s;
    m.content = content;
    m.messageType = type;
    return m;
}

// Works on its own copy of the message and replaces the whole attachment list. The file name is
// set whatever the type, so the photo and voice cases also show that their label wins over it.
Message withAttachment(Message m, AttachmentType type) {
    Attachment a;
    a.type = type;
    a.id = u"a1"_s;
    a.url = u"https://cdn.test/a1"_s;
    a.fileName = u"notes.pdf"_s;
    m.attachments = {a};
    return m;
}

// Lays out one row that replies to q1 and lets the tests read the resulting rectangles and texts.
// The labels and sources are fixed here, so an expected string can be traced to the text or lookup
// it came from.
class ReplyPreviewRowTest : public ::testing::Test {
protected:
    // Runs while the fixture is being constructed, to initialise kind_, so it must not read the
    // members. The label texts all differ, which lets a wrong choice of label show up as a wrong
    // string.
    MessageRowKind kind() const {
        MessageRowTexts texts;
        texts.deletedByModerator = u"Message deleted by a moderator"_s;
        texts.photo = u"Photo"_s;
        texts.stickerLabel = u"Sticker"_s;
        texts.videoLabel = u"Video"_s;
        texts.voiceLabel = u"Voice message"_s;
        texts.customEmoji = u"Custom Emoji"_s;
        texts.unknownUser = u"Unknown User"_s;
        MessageRowSources sources;
        sources.emojiUrl = [](const QString& id) -> std::optional<QString> {
            return id == kWave ? std::optional<QString>(u"https://cdn.test/wave.png"_s) : std::nullopt;
        };
        sources.emojiName = [](const QString& id) -> std::optional<QString> {
            return id == kWave ? std::optional<QString>(u"wave"_s) : std::nullopt;
        };
        sources.characterName = [](const QString& id) -> std::optional<QString> {
            return id == u"vex"_s ? std::optional<QString>(u"Vex"_s) : std::nullopt;
        };
        return MessageRowKind(texts, {}, sources);
    }
    // With nullopt the row still names q1 as the message it answers but carries no repliedTo,
    // which is the state that calls for the placeholder.
    std::shared_ptr<PaintedRowLayout> lay(const std::optional<Message>& replied) const {
        auto r = std::make_shared<MessageRow>();
        r->me = u"me"_s;
        r->message.messageId = u"m1"_s;
        r->message.userId = u"bob"_s;
        r->message.content = u"Agreed."_s;
        r->message.replyToMessageId = u"q1"_s;
        if (replied)
            r->repliedTo = std::make_shared<const Message>(*replied);
        r->motionKey = u"m1"_s;
        return rowtest::lay(kind_, r, tokens_);
    }
    // The cast is unchecked and relies on kind_ being a MessageRowKind. The result refers into the
    // shared layout, so a caller keeps the pointer in a local for as long as it reads the
    // reference.
    static const MessageRowLayout& as(const std::shared_ptr<PaintedRowLayout>& l) {
        return static_cast<const MessageRowLayout&>(*l);
    }
    // QString::replace changes the string in place, hence the copy. The visible box makes a slot
    // comparable in a plain literal: "hi □ there" has one drawn emoji between the words.
    static QString shown(const MessageRowLayout& l) {
        QString text = l.replyText;
        return text.replace(MessageSpans::kSlot, u'□');  // an emoji's slot
    }

    ZtTokens tokens_;
    MessageRowKind kind_ = kind();
};

// Each case compares the body text and the picture beside it. An empty thumb means that no picture
// may be shown, neither as an address nor as a rectangle.
TEST_F(ReplyPreviewRowTest, WhatAQuotedMessageIsShownAs) {
    Message deleted = quoted(u"the secret plan"_s);
    // The content stays in the message, so the expected notice proves that the event takes
    // precedence over the text. The event must exist before its kind can be set through the arrow.
    deleted.chatEvent = ChatEvent{};
    deleted.chatEvent->kind = ChatEventKind::messageDeleted;
    struct Case {
        const char* name;
        Message message;
        QString body;
        QString thumb;
    };
    const QList<Case> cases{
        {"a photo with a caption: the label and the picture",
         withAttachment(quoted(u"look"_s), AttachmentType::image), u"📷 Photo"_s, u"https://cdn.test/a1"_s},
        {"a file with a caption: the caption", withAttachment(quoted(u"the notes"_s), AttachmentType::file),
         u"the notes"_s, QString()},
        {"a file alone: its name", withAttachment(quoted(QString()), AttachmentType::file), u"📎 notes.pdf"_s,
         QString()},
        {"a voice message alone", withAttachment(quoted(QString()), AttachmentType::audio),
         u"🎤 Voice message"_s, QString()},
        {"a lone custom emoji: its name and its picture", quoted(u":e:"_s + kWave + u":"_s), u":wave:"_s,
         u"https://cdn.test/wave.png"_s},
        {"an unknown emoji among words: by the catalogue's name",
         quoted(u"hi :bbbbbbbb-1111-4222-8333-444444444444: there"_s), u"hi :Custom Emoji: there"_s,
         QString()},
        {"a known emoji among words: drawn in its slot", quoted(u"hi :e:"_s + kWave + u": there"_s),
         u"hi □ there"_s, QString()},
        {"removed by a moderator, whatever it said", deleted, u"Message deleted by a moderator"_s, QString()},
        {"link and action marks taken out", quoted(u"_waves_ at [the inn](https://inn.example)"_s),
         u"waves at the inn"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = lay(c.message);
        EXPECT_EQ(shown(as(layout)), c.body);
        EXPECT_EQ(as(layout).replyThumbUrl, c.thumb);
        EXPECT_EQ(as(layout).replyThumb.isEmpty(), c.thumb.isEmpty());
        // Qt's contains() answers false for a null rectangle, so the cases without a picture have
        // to pass through the second half of the condition.
        EXPECT_TRUE(as(layout).reply.contains(as(layout).replyThumb) || c.thumb.isEmpty());
    }
}

// The cases differ in type, character and presence, while the jump target stays q1 throughout,
// because it has to work even where no name is shown.
TEST_F(ReplyPreviewRowTest, WhoseNameHeadsItAndWhereATapJumps) {
    Message asVex = quoted(u"Hold the door."_s);
    asVex.characterId = u"vex"_s;
    struct Case {
        const char* name;
        // nullopt stands for a message that is neither loaded nor quoted, and lay() then leaves
        // repliedTo null.
        std::optional<Message> message;
        QString title;
        QString jump;
    };
    const QList<Case> cases{
        {"a character's line", asVex, u"Vex"_s, u"q1"_s},
        {"an out-of-character line", quoted(u"brb"_s, MessageType::ooc), u"Sela"_s, u"q1"_s},
        {"a narration", quoted(u"Rain falls."_s, MessageType::narrator), QString(), u"q1"_s},
        {"in character without a character", quoted(u"Hm."_s), QString(), u"q1"_s},
        {"not loaded nor quoted: the placeholder", std::nullopt, QString(), u"q1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = lay(c.message);
        const MessageRowLayout& l = as(layout);
        EXPECT_EQ(l.replyName, c.title);
        EXPECT_EQ(l.replyType.has_value(), c.message.has_value())
            << "the placeholder's edge has no type colour";
        if (!c.message) {
            EXPECT_EQ(l.replyText, u"Replied to a message"_s);
        }
        // The tap is tried at the middle of the preview. The placeholder must give q1 as well: the
        // row's own reply id is enough to jump, without the message itself.
        EXPECT_EQ(MessageRowKind::hitKey(l, l.reply.center()), c.jump);
        // Y grows downwards, so a bubble top greater than the preview's bottom means that the two
        // neither overlap nor touch.
        EXPECT_GT(l.bubble.top(), l.reply.bottom()) << "above the bubble";
    }
}

// The sentence has 32 characters with its trailing space, so twenty of them make 640, far more
// than two lines of at most 320 pixels can hold.
TEST_F(ReplyPreviewRowTest, ALongQuoteStopsAtTwoLines) {
    const auto layout = lay(quoted(QString(u"A long night on the marsh road. "_s).repeated(20)));
    const MessageRowLayout& l = as(layout);
    // Stops the test here when there is no body, since the next check dereferences it.
    ASSERT_TRUE(l.replyBody);
    EXPECT_EQ(l.replyBody->lineCount(), 2);
    EXPECT_TRUE(l.replyElided);
    EXPECT_LE(l.reply.width(), 320);
}

}  // namespace
}  // namespace zt
