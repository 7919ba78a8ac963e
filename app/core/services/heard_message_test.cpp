// A new message heard on the socket: which of the root's hooks it reaches, and the message cached.

#include "core/services/heard_message.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the names of the hooks in the order they ran, with the values they were given; an optional
// left empty means its hook never ran. The hooks capture this object by address, so it has to stay
// in place until the awaited call is done.
struct Heard {
    QStringList calls;
    std::optional<MessageModel> cached;
    std::optional<QDateTime> counted;
    QString countedId;

    HeardMessageHooks hooks() {
        HeardMessageHooks h;
        h.cache = [this](MessageModel m) -> QCoro::Task<void> {
            calls.append(u"cache"_s);
            cached = m;
            co_return;
        };
        h.direct = [this] { calls.append(u"direct"_s); };
        h.count = [this](QDateTime t, QString messageId) {
            calls.append(u"count"_s);
            counted = t;
            countedId = messageId;
        };
        h.unread = [this] { calls.append(u"unread"_s); };
        return h;
    }
};

// Only the type and the time vary between tests. The time goes in raw, so a test picks its unit,
// and the reply id is filled so that its absence from the cached message proves something.
WebSocketMessagePayload payload(const QString& type, qint64 createdAt) {
    WebSocketMessagePayload p;
    p.messageId = u"m1"_s;
    p.chatId = u"c1"_s;
    p.userId = u"u2"_s;
    p.content = u"hello"_s;
    p.messageType = type;
    p.createdAt = createdAt;
    p.characterId = u"k1"_s;
    p.username = u"Ann"_s;
    p.replyToMessageId = u"m0"_s;
    p.ttl = 60;
    return p;
}

// Compares the whole list, so a missing, extra or reordered call fails the case. A fresh recorder
// per case keeps calls from adding up.
TEST(HeardMessage, EachKindReachesItsHooks) {
    struct Case {
        const char* name;
        QString type;
        bool viewing;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        {"another chat", u"ic"_s, false, {u"direct"_s, u"unread"_s, u"count"_s, u"cache"_s}},
        {"the chat on screen", u"OOC"_s, true, {u"direct"_s, u"unread"_s}},
        {"a system line elsewhere", u"System"_s, false, {u"cache"_s}},
        {"a system line on screen", u"system"_s, true, {}},
    };
    for (const Case& c : cases) {
        Heard heard;
        testing::await(heardNewMessage(payload(c.type, 1'700'000'000), heard.hooks(), c.viewing));
        EXPECT_EQ(heard.calls, c.calls) << c.name;
    }
}

TEST(HeardMessage, TheCachedMessageCarriesThePayloadAndReadsBothTimeUnits) {
    // Both values are the same moment: 1'700'000'000 seconds times 1000 gives the
    // 1'700'000'000'000 milliseconds expected below.
    for (const qint64 created : {qint64(1'700'000'000), qint64(1'700'000'000'000)}) {
        Heard heard;
        testing::await(heardNewMessage(payload(u"narrator"_s, created), heard.hooks(), false));
        // Ends the test when nothing was cached, since the next line dereferences the optional.
        ASSERT_TRUE(heard.cached);
        const MessageModel& m = *heard.cached;
        EXPECT_EQ(m.createdAt.toMSecsSinceEpoch(), 1'700'000'000'000) << created;
        EXPECT_EQ(heard.counted, m.createdAt);
        EXPECT_EQ(heard.countedId, u"m1"_s) << "the chat list counts each message once by its id";
        EXPECT_EQ(m.messageType, MessageType::narrator);
        EXPECT_EQ(m.status, MessageStatus::sent);
        EXPECT_EQ(m.username, u"Ann"_s);
        EXPECT_EQ(m.characterId, u"k1"_s);
        EXPECT_FALSE(m.replyToMessageId);  // not carried over
        EXPECT_FALSE(m.isReadByMe);
        EXPECT_TRUE(m.reactions.isEmpty());
    }
}

}  // namespace
}  // namespace zt
