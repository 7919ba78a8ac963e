/*
 * Checks the read state of the user's own line at the edges: marks and join times that just reach
 * or just miss the line's second, and chats without expected readers. ownLine and member build the
 * smallest inputs the functions need, and each test varies times or roles around kNoon.
 */
#include "features/chat/domain/read_state.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// In epoch milliseconds, noon UTC. Being a whole second, it divides by 1000 without a remainder,
// so join times in seconds can be derived from it.
const qint64 kNoon = 1700049600000;  // a whole second

Message ownLine(qint64 createdMs) {
    Message m;
    m.messageId = QStringLiteral("m");
    m.userId = QStringLiteral("me");
    m.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs);
    return m;
}

// The defaults describe an expected reader: active, an ordinary participant, and with join time 0,
// which counts as always present. The join time is in seconds, unlike the receipts.
ChatParticipant member(const char* id, qint64 joinedAt = 0, bool active = true,
                       const char* role = "participant") {
    ChatParticipant p;
    p.userId = QString::fromUtf8(id);
    p.joinedAt = joinedAt;
    p.isActive = active;
    p.role = QString::fromUtf8(role);
    return p;
}

TEST(ReadState, MarksCoverTheWholeSecond) {
    const Message line = ownLine(kNoon + 900);  // 12:00:00.900 counts as 12:00:00.000
    // The mark is 900 ms older than the line and still covers it, since the line's time is cut to
    // kNoon. One millisecond less, below, does not.
    EXPECT_TRUE(hasRead(line, {{QStringLiteral("u1"), kNoon}}, QStringLiteral("u1")));
    EXPECT_FALSE(hasRead(line, {{QStringLiteral("u1"), kNoon - 1}}, QStringLiteral("u1")));
    EXPECT_FALSE(hasRead(line, {}, QStringLiteral("u1")));
}

TEST(ReadState, ExpectedReaders) {
    const Message line = ownLine(kNoon);
    // The first five each break a single rule, so a failure points to that rule. "late" joined one
    // second after the line and "exact" in its very second, which is still in time.
    const QList<ChatParticipant> people = {
        member("me"),
        member("ai"),
        member("watcher", 0, true, "spectator"),
        member("gone", 0, false),
        member("late", kNoon / 1000 + 1),
        member("exact", kNoon / 1000),
        member("u1"),
    };
    const auto recipients = recipientsOf(line, people, QStringLiteral("me"));
    ASSERT_EQ(recipients.size(), 2);
    EXPECT_EQ(recipients[0].userId, QStringLiteral("exact"));
    EXPECT_EQ(recipients[1].userId, QStringLiteral("u1"));
}

TEST(ReadState, States) {
    const Message line = ownLine(kNoon);
    const QList<ChatParticipant> three = {member("a"), member("b"), member("c")};
    // c has no mark yet, so two of three have read and the state is partly, until the insert below
    // completes it.
    ReadReceipts receipts{{QStringLiteral("a"), kNoon}, {QStringLiteral("b"), kNoon + 5}};
    EXPECT_EQ(readStateOf(line, {}, three, QStringLiteral("me")), ReadState::sent);
    EXPECT_EQ(readStateOf(line, receipts, three, QStringLiteral("me")), ReadState::partly);
    receipts.insert(QStringLiteral("c"), kNoon);
    EXPECT_EQ(readStateOf(line, receipts, three, QStringLiteral("me")), ReadState::all);

    // Without expected readers the receipts alone decide; my own mark does not count.
    const QList<ChatParticipant> onlyOthers = {member("ai"), member("gone", 0, false)};
    EXPECT_EQ(readStateOf(line, {{QStringLiteral("me"), kNoon}}, onlyOthers, QStringLiteral("me")),
              ReadState::sent);
    EXPECT_EQ(readStateOf(line, {{QStringLiteral("x"), kNoon}}, onlyOthers, QStringLiteral("me")),
              ReadState::partly);
    // An empty participant list takes the same path as one without expected readers. The mark
    // misses the line by one millisecond, so it stays sent.
    EXPECT_EQ(readStateOf(line, {{QStringLiteral("x"), kNoon - 1}}, {}, QStringLiteral("me")),
              ReadState::sent);
}

}  // namespace
}  // namespace zt
