/*
 * Pins the byte layout of calls and envelopes and checks that decoding reverses encoding. The
 * malformed inputs are tables of bytes with a fragment of the expected reason, so each case has to
 * fail for its own cause and not merely fail. Bytes are written as hex text and converted by one
 * helper.
 */
#include "engine/method_codec.h"

#include <gtest/gtest.h>

namespace zt::engine {
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(MethodCodecTest, CallsRoundTripWithArgumentsAlignedToTheMessage) {
    const MethodCall call{QStringLiteral("m"), 1.5};
    const QByteArray bytes = StandardMethodCodec::encodeMethodCall(call);
    // 07 01 6d is the text m with its tag and size, 06 at offset 3 is the tag of a double, four
    // zeros pad from offset 4 to 8, and 1.5 follows as eight little-endian bytes.
    EXPECT_EQ(bytes.toHex(), hex("07016d0600000000"
                                 "000000000000f83f")
                                 .toHex());
    EXPECT_EQ(StandardMethodCodec::decodeMethodCall(bytes), call);

    const MethodCall withMap{QStringLiteral("notify"), EncodableMap{{"id", 3}, {"title", "hi"}}};
    EXPECT_EQ(StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(withMap)), withMap);
}

TEST(MethodCodecTest, MalformedCallsAreRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The second case is complete as values (the int32 1, then null), so the type check on the
    // name has to refuse it. The last one has a null argument and one byte too many.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "truncated"},
        {"name is no text", hex("030100000000"), "not a text"},
        {"truncated arguments", hex("07016d03"), "truncated"},
        {"trailing bytes", hex("07016d0000"), "left after"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(c.bytes, &error).has_value()) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

TEST(MethodCodecTest, EnvelopesCarrySuccessErrorAndNotImplemented) {
    const QByteArray success = StandardMethodCodec::encodeSuccessEnvelope(true);
    EXPECT_EQ(success.toHex(), hex("0001").toHex());
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(success), MethodResponse::success(true));

    const MethodError error{QStringLiteral("busy"), QStringLiteral("already compressing"),
                            EncodableMap{{"attempt", 2}}};
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope(error)),
              MethodResponse::failure(error));

    // An empty message goes out as null and comes back as the empty text.
    const QByteArray bare =
        StandardMethodCodec::encodeErrorEnvelope(MethodError{QStringLiteral("x"), {}, {}});
    // Kind 1, the text x, a null message and null details.
    EXPECT_EQ(bare.toHex(), hex("010701780000").toHex());
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(bare),
              MethodResponse::failure(MethodError{QStringLiteral("x"), {}, {}}));

    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(QByteArray()), MethodResponse::notImplemented());
}

TEST(MethodCodecTest, MalformedEnvelopesAreRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Both type cases hold three readable values, so they get past reading and fail on the types.
    // A missing details value is truncation, even though null details would need just one byte,
    // 00.
    const std::vector<Case> cases = {
        {"unknown kind", hex("0200"), "unknown envelope kind 2"},
        {"success without value", hex("00"), "truncated"},
        {"success with trailing bytes", hex("000000"), "left after"},
        {"error code is no text", hex("0103000000000000"), "error envelope"},
        {"error message is a number", hex("01070178030100000000"), "error envelope"},
        {"error without details", hex("0107017800"), "truncated"},
        {"error with trailing bytes", hex("0107017800000000"), "left after"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(c.bytes, &error).has_value()) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

}  // namespace
}  // namespace zt::engine
