/*
 * Checks how ScriptBook hands out steps and how the Step builders combine. No service runs here,
 * so gates and delays are only read back as fields. Since next consumes steps, the order of the
 * calls in a test is part of what it checks.
 */
#include "testing/fake_service/script.h"

#include <gtest/gtest.h>

namespace zt::fake {
namespace {

TEST(ScriptBookTest, StepsAreTakenInOrderThenRequestsPass) {
    ScriptBook book;
    book.add(QStringLiteral("GET"), QStringLiteral("/chats/<id>"),
             {Step::status(502), Step::status(503).after(20), Step::pass()});
    EXPECT_EQ(book.remaining(QStringLiteral("GET"), QStringLiteral("/chats/1")), 3);

    // The arrow relies on next finding a step; the calls expected to find none use has_value()
    // instead.
    EXPECT_EQ(book.next(QStringLiteral("GET"), QStringLiteral("/chats/1"))->reply.status, 502);
    // Other methods and paths do not consume the script.
    EXPECT_FALSE(book.next(QStringLiteral("POST"), QStringLiteral("/chats/1")).has_value());
    EXPECT_FALSE(book.next(QStringLiteral("GET"), QStringLiteral("/chats")).has_value());
    // Steps belong to the pattern, not to one path: "/chats/2" takes the second step of the script
    // that "/chats/1" started.
    const Step second = *book.next(QStringLiteral("GET"), QStringLiteral("/chats/2"));
    EXPECT_EQ(second.reply.status, 503);
    EXPECT_EQ(second.delayMs, 20);
    // A scripted pass is a real step that uses up a place in the script, unlike the empty result
    // on the next line.
    EXPECT_EQ(book.next(QStringLiteral("GET"), QStringLiteral("/chats/1"))->kind, Step::Kind::pass);
    EXPECT_FALSE(book.next(QStringLiteral("GET"), QStringLiteral("/chats/1")).has_value());
    EXPECT_EQ(book.remaining(QStringLiteral("GET"), QStringLiteral("/chats/1")), 0);
}

TEST(ScriptBookTest, ScriptsQueueUpAndAlwaysNeverRunsOut) {
    ScriptBook book;
    book.add(QStringLiteral("*"), QStringLiteral("/x"), {Step::status(500)});
    // The lower-case "get" still matches GET requests, because the method is stored in upper case.
    book.always(QStringLiteral("get"), QStringLiteral("/x"), Step::drop());
    // Never reached: the repeating drop step was added earlier and does not run out, so 401 must
    // not show up below.
    book.add(QStringLiteral("GET"), QStringLiteral("/x"), {Step::status(401)});

    EXPECT_EQ(book.next(QStringLiteral("GET"), QStringLiteral("/x"))->reply.status, 500);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(book.next(QStringLiteral("GET"), QStringLiteral("/x"))->kind, Step::Kind::drop);
    }
    book.clear();
    EXPECT_FALSE(book.next(QStringLiteral("GET"), QStringLiteral("/x")).has_value());
}

TEST(StepTest, BuildersComposeKindGateAndDelay) {
    const Step hang = Step::hang();
    EXPECT_EQ(hang.kind, Step::Kind::pass);
    EXPECT_EQ(hang.gate, QStringLiteral("hang"));
    // Chaining keeps what earlier builders set: the reply and the gate survive after(), and -5 is
    // stored as 0.
    const Step held = Step::status(502, QJsonObject{{QStringLiteral("message"), QStringLiteral("busy")}})
                          .heldBy(QStringLiteral("g"))
                          .after(-5);
    EXPECT_EQ(held.kind, Step::Kind::respond);
    EXPECT_EQ(held.reply.body, QByteArray(R"({"message":"busy"})"));
    EXPECT_EQ(held.gate, QStringLiteral("g"));
    EXPECT_EQ(held.delayMs, 0);
}

}  // namespace
}  // namespace zt::fake
