/*
 * Tests both ends of an event channel over a linked pair of messengers. Server keeps the sink it
 * is handed, Listener records what arrives, and the tests push events through the sink and spin
 * the event loop until they show up. Where nothing more should arrive, a test turns the loop a few
 * times before checking. The last two tests build their own link, to cover a channel nobody serves
 * and an event that cannot be decoded.
 */
#include "engine/event_channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "libs/async/ui_thread.h"
#include "testing/support/test_support.h"

namespace zt::engine {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

const QString kName = QStringLiteral("com.example/compress");

// The serving side of a plug-in: keeps the sink of the last listen, counts cancels.
struct Server {
    EventChannel channel;
    std::unique_ptr<EventSink> sink;
    std::vector<EncodableValue> listenArguments;
    std::vector<EncodableValue> cancelArguments;
    // Returned as the answer to every listen: empty accepts, a value refuses. The sink is stored
    // in both cases.
    std::optional<MethodError> refuseListen;

    // The callbacks capture this, so a Server must stay at the address where it was constructed.
    explicit Server(BinaryMessenger* messenger) : channel(messenger, kName) {
        channel.setStreamHandler(
            StreamHandler{[this](const EncodableValue& arguments,
                                 std::unique_ptr<EventSink> newSink) -> std::optional<MethodError> {
                              listenArguments.push_back(arguments);
                              sink = std::move(newSink);
                              return refuseListen;
                          },
                          [this](const EncodableValue& arguments) -> std::optional<MethodError> {
                              cancelArguments.push_back(arguments);
                              sink.reset();
                              return std::nullopt;
                          }});
    }
};

// The listening side: records everything in arrival order.
struct Listener {
    EventChannel channel;
    std::vector<EncodableValue> events;
    std::vector<MethodError> errors;
    int ends = 0;
    // Latches: one event delivered off the UI thread keeps it true for the rest of the test.
    bool offUiThread = false;

    explicit Listener(BinaryMessenger* messenger) : channel(messenger, kName) {}

    MethodResponse listen(const EncodableValue& arguments = {}) {
        return await(channel.listen(arguments, EventCallbacks{
                                                   [this](const EncodableValue& e) {
                                                       offUiThread = offUiThread || !async::isUiThread();
                                                       events.push_back(e);
                                                   },
                                                   [this](const MethodError& e) { errors.push_back(e); },
                                                   [this] { ++ends; },
                                               }));
    }
};

class EventChannelTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, which lets both channels remove their handlers while
    // the messengers still exist.
    MessengerLink link;
    Server server{&link.platform()};
    Listener listener{&link.app()};
};

TEST_F(EventChannelTest, EventsFromAWorkerArriveInOrderOnTheUiThreadThenTheEnd) {
    ASSERT_TRUE(listener.listen(EncodableMap{{"job", 1}}).isSuccess());
    EXPECT_EQ(server.listenArguments, (std::vector<EncodableValue>{EncodableMap{{"job", 1}}}));
    ASSERT_TRUE(server.sink);
    // The raw pointer stays valid for the worker: the server drops its sink only on a cancel,
    // which is handled on this thread, and this thread is blocked in join() meanwhile.
    EventSink* sink = server.sink.get();
    std::thread worker([sink] {
        for (int i = 0; i < 1000; ++i) {
            sink->success(i / 1000.0);
        }
        sink->error(QStringLiteral("late"), QStringLiteral("a warning"), 7);
        sink->endOfStream();
        sink->success(2.0);  // after the end: dropped
    });
    worker.join();
    // The end is posted last, so once it has arrived all 1000 events (0.0 to 0.999) and the error
    // must have come before it.
    ASSERT_TRUE(spinUntil([&] { return listener.ends == 1; }));
    ASSERT_EQ(listener.events.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(listener.events[i], EncodableValue(i / 1000.0));
    }
    EXPECT_FALSE(listener.offUiThread);
    EXPECT_EQ(
        listener.errors,
        (std::vector<MethodError>{MethodError{QStringLiteral("late"), QStringLiteral("a warning"), 7}}));
    EXPECT_FALSE(listener.channel.isListening());
    // Ending tells the serving side the stream is over, as a cancel would.
    ASSERT_TRUE(spinUntil([&] { return server.cancelArguments.size() == 1; }));
}

TEST_F(EventChannelTest, CancelStopsDeliveryAndReachesTheServer) {
    ASSERT_TRUE(listener.listen().isSuccess());
    server.sink->success(1);
    ASSERT_TRUE(spinUntil([&] { return listener.events.size() == 1; }));
    EventSink* sink = server.sink.release();  // keep the old sink alive to show it went quiet
    EXPECT_TRUE(await(listener.channel.cancel(QStringLiteral("why"))).isSuccess());
    EXPECT_EQ(server.cancelArguments, std::vector<EncodableValue>{QStringLiteral("why")});
    sink->success(2);
    // Gives a wrongly delivered 2 the chance to arrive, since an immediate check would pass even
    // if it were still queued.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(listener.events.size(), 1u);
    delete sink;

    // A second cancel finds no stream.
    const auto again = await(MethodChannel(&link.app(), kName).invoke(QStringLiteral("cancel")));
    EXPECT_EQ(again.error,
              (MethodError{QStringLiteral("error"), QStringLiteral("No active stream to cancel"), {}}));
}

TEST_F(EventChannelTest, ASecondListenReplacesTheFirstSink) {
    ASSERT_TRUE(listener.listen().isSuccess());
    std::unique_ptr<EventSink> first = std::move(server.sink);
    ASSERT_TRUE(listener.listen().isSuccess());
    // The listener sent no "cancel" itself; the serving side ran onCancel when the second listen
    // replaced the stream. That happens before onListen, so the reset in onCancel does not hit the
    // new sink.
    EXPECT_EQ(server.cancelArguments.size(), 1u);
    first->success("old");
    server.sink->success("new");
    ASSERT_TRUE(spinUntil([&] { return !listener.events.empty(); }));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(listener.events, std::vector<EncodableValue>{"new"});
}

TEST_F(EventChannelTest, ARefusedListenLeavesNoListener) {
    // Must be set before listening, because onListen reads it when the call arrives.
    server.refuseListen = MethodError{QStringLiteral("denied"), QStringLiteral("no"), {}};
    const auto response = listener.listen();
    EXPECT_EQ(response.error.code, QLatin1String("denied"));
    EXPECT_FALSE(listener.channel.isListening());
}

TEST(EventChannelUnservedTest, ListeningToAnUnservedChannelIsUnavailable) {
    MessengerLink link;
    Listener listener(&link.app());
    // Only a Listener is on this link, so the call finds no handler on the other end.
    EXPECT_EQ(listener.listen().kind, MethodResponse::Kind::Unavailable);
    EXPECT_FALSE(listener.channel.isListening());
}

TEST(EventChannelUnservedTest, AMalformedEventIsReportedAsAnError) {
    MessengerLink link;
    EventChannel server(&link.platform(), kName);
    server.setStreamHandler(
        StreamHandler{[](const EncodableValue&, std::unique_ptr<EventSink>) { return std::nullopt; }, {}});
    Listener listener(&link.app());
    ASSERT_TRUE(listener.listen().isSuccess());
    // Sent directly through the messenger, since a sink would encode the event into a proper
    // envelope.
    link.platform().send(kName, QByteArray::fromHex("0007"));
    ASSERT_TRUE(spinUntil([&] { return !listener.errors.empty(); }));
    EXPECT_EQ(listener.errors[0].code, QLatin1String(kMalformedReplyCode));
    EXPECT_TRUE(listener.channel.isListening());
}

}  // namespace
}  // namespace zt::engine
