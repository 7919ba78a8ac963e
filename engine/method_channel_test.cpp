/*
 * Runs MethodChannel end to end over a MessengerLink: calls leave through invoke at the app end
 * and are answered by handlers set at the platform end. await turns each pending call into a
 * MethodResponse to compare. Besides plain answers, the tests fix which response kind or error
 * code a caller sees when a handler throws, drops its result, sends bad bytes or is absent, and
 * how object lifetimes affect handlers and pending calls.
 */
#include "engine/method_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/support/test_support.h"

namespace zt::engine {
namespace {

using Kind = MethodResponse::Kind;
using zt::testing::await;

// The channels are given the link's two ends, so link is declared first: members are built in this
// order and destroyed in reverse.
class MethodChannelTest : public ::testing::Test {
protected:
    MessengerLink link;
    MethodChannel host{&link.platform(), QStringLiteral("com.example/window")};
    MethodChannel app{&link.app(), QStringLiteral("com.example/window")};
};

TEST_F(MethodChannelTest, CallsReachTheHandlerAndAnswersComeBack) {
    host.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("echo")) {
            result.success(call.arguments);
        } else if (call.method == QLatin1String("refuse")) {
            result.error(QStringLiteral("busy"), QStringLiteral("already compressing"),
                         EncodableMap{{"n", 1}});
        } else if (call.method == QLatin1String("throw")) {
            throw std::runtime_error("boom");
        } else if (call.method == QLatin1String("drop")) {
            // the result goes away unanswered
        } else {
            result.notImplemented();
        }
    });
    // 1 << 40 does not fit 32 bits, so the echo also shows that a wide integer survives the trip
    // both ways.
    const EncodableValue arguments = EncodableMap{{"id", int64_t(1) << 40}, {"title", "t"}};
    EXPECT_EQ(await(app.invoke(QStringLiteral("echo"), arguments)), MethodResponse::success(arguments));
    EXPECT_EQ(await(app.invoke(QStringLiteral("refuse"))),
              MethodResponse::failure(MethodError{
                  QStringLiteral("busy"), QStringLiteral("already compressing"), EncodableMap{{"n", 1}}}));
    // Differs from echo only in case; the handler compares exactly, so the call falls through to
    // notImplemented.
    EXPECT_EQ(await(app.invoke(QStringLiteral("Echo"))).kind, Kind::NotImplemented);
    // An exception in the handler comes back as an ordinary error reply, with its what() text as
    // the message.
    const auto thrown = await(app.invoke(QStringLiteral("throw")));
    EXPECT_EQ(thrown.error.code, QLatin1String(kHandlerFailedCode));
    EXPECT_EQ(thrown.error.message, QLatin1String("boom"));
    EXPECT_EQ(await(app.invoke(QStringLiteral("drop"))).error.code, QLatin1String(kReplyDroppedCode));
}

TEST_F(MethodChannelTest, AnUnservedChannelIsUnavailableNotUnimplemented) {
    MethodChannel pasteboard(&link.app(), QStringLiteral("com.example/pasteboard"));
    EXPECT_EQ(await(pasteboard.invoke(QStringLiteral("probe"))).kind, Kind::Unavailable);
}

TEST_F(MethodChannelTest, MalformedTrafficGetsErrorsNotCrashes) {
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(); });
    std::optional<BinaryResponse> raw;
    // Goes around MethodChannel to send a broken call: a text that declares one byte and then
    // ends.
    link.app().send(host.name(), QByteArray::fromHex("0701"), [&](const BinaryResponse& r) { raw = r; });
    ASSERT_TRUE(zt::testing::spinUntil([&] { return raw.has_value(); }));
    const auto refused = StandardMethodCodec::decodeEnvelope(raw->message);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error.code, QLatin1String(kMalformedCallCode));

    link.platform().setMessageHandler(QStringLiteral("garbage"), [](const QByteArray&, MessageReply reply) {
        // A reply has to start with kind 0 or 1, so decodeEnvelope refuses this one and the caller
        // sees malformed_reply.
        reply.send(QByteArray::fromHex("09"));
    });
    MethodChannel garbage(&link.app(), QStringLiteral("garbage"));
    const auto response = await(garbage.invoke(QStringLiteral("x")));
    EXPECT_EQ(response.kind, Kind::Error);
    EXPECT_EQ(response.error.code, QLatin1String(kMalformedReplyCode));
}

TEST_F(MethodChannelTest, DestroyingAChannelRemovesOnlyItsOwnHandler) {
    {
        MethodChannel temporary(&link.platform(), QStringLiteral("temp"));
        temporary.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(1); });
    }
    MethodChannel caller(&link.app(), QStringLiteral("temp"));
    EXPECT_EQ(await(caller.invoke(QStringLiteral("x"))).kind, Kind::Unavailable);

    auto stale = std::make_unique<MethodChannel>(&link.platform(), QStringLiteral("window"));
    stale->setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(1); });
    // Takes over the name while stale still exists; destroying stale afterwards must leave this
    // handler in place, hence the expected 2 and not 1.
    MethodChannel replacement(&link.platform(), QStringLiteral("window"));
    replacement.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(2); });
    stale.reset();
    MethodChannel window(&link.app(), QStringLiteral("window"));
    EXPECT_EQ(await(window.invoke(QStringLiteral("x"))), MethodResponse::success(2));
}

TEST_F(MethodChannelTest, ACallOutlivesTheChannelObjectThatMadeIt) {
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success("late"); });
    auto caller = std::make_unique<MethodChannel>(&link.app(), host.name());
    auto task = caller->invoke(QStringLiteral("x"));
    // Destroyed before the answer is awaited: the pending task must not depend on the channel
    // object.
    caller.reset();
    EXPECT_EQ(await(std::move(task)), MethodResponse::success("late"));
}

TEST(MethodChannelWithoutMessengerTest, CallsAnswerUnavailableOnceTheMessengerIsGone) {
    auto link = std::make_unique<MessengerLink>();
    MethodChannel channel(&link->app(), QStringLiteral("c"));
    // The channel now outlives its messenger, so invoke has to notice that instead of using the
    // pointer it was given.
    link.reset();
    EXPECT_EQ(await(channel.invoke(QStringLiteral("x"))).kind, Kind::Unavailable);
}

}  // namespace
}  // namespace zt::engine
