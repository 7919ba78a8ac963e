/*
 * Checks the delivery rules of the linked messenger ends by sending real messages through the
 * event loop. Since delivery happens on later turns, a test sends first, then spins the loop until
 * an expected result shows up, and only then compares. Where the point is that nothing more
 * happens, it runs a few extra turns before checking. Handlers and replies write into local
 * variables by reference, so these have to stay alive while the loop runs.
 */
#include "engine/binary_messenger.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <thread>

#include "libs/async/ui_thread.h"
#include "testing/support/test_support.h"

namespace zt::engine {
namespace {

using Status = BinaryResponse::Status;
using zt::testing::spinUntil;

// The link is declared first because members are initialized in that order and the two references
// are taken from it. Each test gets a fresh link, so no handlers carry over.
class BinaryMessengerTest : public ::testing::Test {
protected:
    MessengerLink link;
    BinaryMessenger& native = link.platform();
    BinaryMessenger& app = link.app();
};

TEST_F(BinaryMessengerTest, MessagesAndRepliesArriveOnLaterTurnsInOrder) {
    std::vector<QByteArray> received;
    bool inSend = false;
    bool deliveredInsideSend = false;
    native.setMessageHandler(QStringLiteral("c"), [&](const QByteArray& message, MessageReply reply) {
        // Sticky: one delivery during any of the 50 sends keeps it true to the end, where it is
        // checked.
        deliveredInsideSend = deliveredInsideSend || inSend;
        received.push_back(message);
        reply.send("re:" + message);
    });
    std::vector<QByteArray> replies;
    bool inHandlerReply = false;
    for (int i = 0; i < 50; ++i) {
        // Raised only around the call, so the handler can tell whether it was entered from within
        // send().
        inSend = true;
        app.send(QStringLiteral("c"), QByteArray::number(i), [&](const BinaryResponse& response) {
            EXPECT_FALSE(inHandlerReply);
            EXPECT_TRUE(async::isUiThread());
            ASSERT_EQ(response.status, Status::Answered);
            replies.push_back(response.message);
        });
        inSend = false;
    }
    // The loop has not run since the first send, so even message 0 must still be waiting.
    EXPECT_TRUE(received.empty());
    // The replies are the last step of each exchange, so 50 of them mean that all 50 messages were
    // received too.
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 50; }));
    EXPECT_FALSE(deliveredInsideSend);
    for (int i = 0; i < 50; ++i) {
        // Both lists are compared by index, so a swapped pair fails even though the counts are
        // right.
        EXPECT_EQ(received[i], QByteArray::number(i));
        EXPECT_EQ(replies[i], "re:" + QByteArray::number(i));
    }
}

// What lets a handler close the window whose code sent the message.
TEST_F(BinaryMessengerTest, AHandlerMayDeleteTheSendersObject) {
    struct Sender : QObject {
        BinaryMessenger* messenger = nullptr;
        int afterSend = 0;
        bool* sawSenderGone = nullptr;
        void go() {
            // The reply runs after the sender is deleted, so it captures a QPointer, which turns
            // null by itself, and a copy of the flag's address instead of reading either through
            // this.
            QPointer<Sender> self(this);
            bool* gone = sawSenderGone;
            messenger->send(QStringLiteral("close"), "now",
                            [self, gone](const BinaryResponse&) { *gone = self.isNull(); });
            afterSend = 1;  // would write to freed memory if the handler ran inside send()
        }
    };
    bool sawSenderGone = false;
    auto* sender = new Sender;
    sender->messenger = &app;
    sender->sawSenderGone = &sawSenderGone;
    QPointer<Sender> watch(sender);
    native.setMessageHandler(QStringLiteral("close"), [&](const QByteArray&, MessageReply reply) {
        // Deletes the sender before answering, so the reply is on its way to a callback whose
        // object no longer exists.
        delete watch.data();
        reply.send("closed");
    });
    sender->go();
    // Reached with the sender still alive, because the handler that deletes it waits for the loop
    // to run.
    EXPECT_EQ(sender->afterSend, 1);
    // The flag is set only by the reply, so this proves both that the answer arrived and that the
    // sender was gone by then.
    ASSERT_TRUE(spinUntil([&] { return sawSenderGone; }));
    EXPECT_TRUE(watch.isNull());
}

// Drives one message into each possible outcome, with a drop on the UI thread and another on a
// worker. No handler is set for "missing".
TEST_F(BinaryMessengerTest, NoHandlerNotImplementedAndDroppedAreTold) {
    native.setMessageHandler(QStringLiteral("empty"),
                             [](const QByteArray&, MessageReply reply) { reply.send(); });
    native.setMessageHandler(QStringLiteral("drop"), [](const QByteArray&, MessageReply) {});
    native.setMessageHandler(QStringLiteral("worker-drop"), [](const QByteArray&, MessageReply reply) {
        // The move leaves the worker with the only copy, so assigning an empty reply there
        // releases the shared state on that thread. The lambda is mutable because it changes its
        // captured reply.
        std::thread([reply = std::move(reply)]() mutable { reply = MessageReply(); }).detach();
    });
    std::map<QString, BinaryResponse> responses;
    for (const char* channel : {"missing", "empty", "drop", "worker-drop"}) {
        app.send(QString::fromLatin1(channel), "x", [&responses, channel](const BinaryResponse& r) {
            EXPECT_TRUE(async::isUiThread());
            // Stored by channel name, since the worker's drop may arrive at any point among the
            // others.
            responses[QString::fromLatin1(channel)] = r;
        });
    }
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 4; }));
    EXPECT_EQ(responses["missing"].status, Status::NoHandler);
    // An empty answer has to stay distinct from a drop: the message is empty in both, and only the
    // status tells them apart.
    EXPECT_EQ(responses["empty"], (BinaryResponse{Status::Answered, {}}));
    EXPECT_EQ(responses["drop"].status, Status::Dropped);
    EXPECT_EQ(responses["worker-drop"].status, Status::Dropped);
}

TEST_F(BinaryMessengerTest, AReplyIsAnsweredAtMostOnce) {
    std::optional<MessageReply> kept;
    native.setMessageHandler(QStringLiteral("c"), [&](const QByteArray&, MessageReply reply) {
        reply.send("first");
        reply.send("second");
        // The copy shares the answered state and outlives the handler, so the test can query it
        // after the reply has arrived.
        kept = reply;
    });
    int calls = 0;
    app.send(QStringLiteral("c"), "x", [&](const BinaryResponse& r) {
        ++calls;
        EXPECT_EQ(r.message, "first");
    });
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_TRUE(kept->isAnswered());
    kept.reset();  // an answered reply going away is no drop
    // Gives a second callback, from the extra answer or from the released copy, time to arrive
    // before the count is checked.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(calls, 1);
}

// Both ends use the same channel name, so a message looked up in its sender's own table would
// raise the wrong counter.
TEST_F(BinaryMessengerTest, EachEndReachesOnlyTheOtherEndsHandlers) {
    int nativeCalls = 0;
    int appCalls = 0;
    native.setMessageHandler(QStringLiteral("c"),
                             [&](const QByteArray&, MessageReply r) { ++nativeCalls, r.send(); });
    app.setMessageHandler(QStringLiteral("c"),
                          [&](const QByteArray&, MessageReply r) { ++appCalls, r.send(); });
    int replies = 0;
    app.send(QStringLiteral("c"), "to native", [&](const BinaryResponse&) { ++replies; });
    native.send(QStringLiteral("c"), "to app", [&](const BinaryResponse&) { ++replies; });
    // Waits for both replies; each handler counts its call before it answers, so the counters are
    // final by then.
    ASSERT_TRUE(spinUntil([&] { return replies == 2; }));
    EXPECT_EQ(nativeCalls, 1);
    EXPECT_EQ(appCalls, 1);
}

TEST_F(BinaryMessengerTest, AStaleOwnerCannotRemoveANewerHandler) {
    const auto first =
        native.setMessageHandler(QStringLiteral("c"), [](const QByteArray&, MessageReply r) { r.send("1"); });
    native.setMessageHandler(QStringLiteral("c"), [](const QByteArray&, MessageReply r) { r.send("2"); });
    // On a fresh link the two handlers have ids 1 and 2. Removing 1 must do nothing, and the
    // answer "2" below shows that the newer handler is still there.
    native.removeMessageHandler(QStringLiteral("c"), first);
    std::optional<BinaryResponse> response;
    app.send(QStringLiteral("c"), "x", [&](const BinaryResponse& r) { response = r; });
    ASSERT_TRUE(spinUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->message, "2");
}

#ifndef QT_NO_DEBUG
// Compiled only where Qt's debug checks are on, since the thread assertion exists for debug
// builds.
TEST(BinaryMessengerThreadTest, SendingFromAWorkerThreadStopsADebugBuild) {
    // The "threadsafe" style starts the test program anew for the dying statement instead of only
    // forking, which matters because that statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MessengerLink link;
            std::thread([&link] { link.app().send(QStringLiteral("c"), "x"); }).join();
        },
        "must run on the UI thread");
}
#endif

// The message is queued while the link lives, but the loop first runs after the inner scope has
// destroyed it. The queued task then finds no core and returns, so neither the handler nor the
// reply is called, not even with NoHandler or Dropped.
TEST(BinaryMessengerLinkTest, NothingIsDeliveredAfterTheLinkIsGone) {
    bool called = false;
    {
        MessengerLink link;
        link.platform().setMessageHandler(QStringLiteral("c"),
                                          [&](const QByteArray&, MessageReply) { called = true; });
        link.app().send(QStringLiteral("c"), "x", [&](const BinaryResponse&) { called = true; });
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace zt::engine
