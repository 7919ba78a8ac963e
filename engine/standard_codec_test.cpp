/*
 * Checks the message codec from the outside, through encodeMessage and decodeMessage: values must
 * come back equal, chosen values must have exact bytes, and malformed messages must give none with
 * a reason. sampleOfEveryKind feeds the round-trip and the damage tests with one nested map. hex
 * spells messages out by hand, and mapBytes builds maps whose key order and repeats the test
 * decides, which EncodableMap would sort and merge before encoding. The order and equality of
 * EncodableValue are tested here too, since decoded map keys depend on them. The tests share no
 * state and can run in any order.
 */
#include "engine/standard_codec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace zt::engine {
namespace {

// fromHex skips characters that are not hex digits, so a typo in a case gives shorter or shifted
// bytes and not an error.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The int64 entry is past the int32 range because a smaller one would go out as int32. The bytes
// entry gives its length, 3, since a plain C string would end at its leading zero. The last two
// entries have an integer and a list as keys, so keys other than strings are covered as well.
EncodableValue sampleOfEveryKind() {
    return EncodableMap{
        {"null", EncodableValue()},
        {"true", true},
        {"false", false},
        {"int32", -7},
        {"int64", int64_t(1) << 40},
        {"double", 3.25},
        {"string", QStringLiteral("héllo ✓")},
        {"bytes", QByteArray("\x00\x01\xff", 3)},
        {"int32s", std::vector<int32_t>{1, -2, INT32_MAX}},
        {"int64s", std::vector<int64_t>{INT64_MIN, 0, INT64_MAX}},
        {"float32s", std::vector<float>{0.5f, -1.25f}},
        {"float64s", std::vector<double>{1e300, -0.0}},
        {"list", EncodableList{1, "two", EncodableList{3.5}, EncodableMap{}}},
        {1, "integer key"},
        {EncodableList{1, 2}, "list key"},
    };
}

TEST(StandardCodecTest, EveryKindRoundTripsExactly) {
    // The lengths 300 and 70000 need the 16-bit and the 32-bit size, and the two values one step
    // outside int32 must travel as int64. The last value holds the sample again behind the outer
    // list's type byte and count, so it starts at offset 2 and needs different padding than when
    // it stands alone.
    const std::vector<EncodableValue> values = {
        EncodableValue(),
        true,
        false,
        0,
        INT32_MIN,
        INT32_MAX,
        int64_t(INT32_MAX) + 1,
        int64_t(INT32_MIN) - 1,
        INT64_MIN,
        INT64_MAX,
        0.1,
        -1e-310,  // subnormal
        std::numeric_limits<double>::infinity(),
        QString(),
        QString(300, QLatin1Char('x')),
        QStringLiteral("日本語 and 😀"),
        QByteArray(),
        QByteArray(70000, 'b'),
        std::vector<int32_t>{},
        std::vector<int64_t>{42},
        std::vector<float>{1.5f},
        std::vector<double>{2.5, 3.5},
        EncodableList{},
        EncodableMap{},
        sampleOfEveryKind(),
        EncodableList{sampleOfEveryKind(), EncodableList{EncodableList{EncodableList{}}}},
    };
    for (const auto& value : values) {
        QString error;
        const auto decoded =
            StandardMessageCodec::decodeMessage(StandardMessageCodec::encodeMessage(value), &error);
        // ASSERT ends the test here, because the next line reads the optional and must not do so
        // when it is empty.
        ASSERT_TRUE(decoded.has_value()) << describe(value).toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*decoded, value);
    }
    // NaN is checked by its type and isnan, so this part does not depend on how EncodableValue
    // compares NaNs.
    const double nan = std::nan("");
    const auto decodedNan = StandardMessageCodec::decodeMessage(StandardMessageCodec::encodeMessage(nan));
    ASSERT_TRUE(decodedNan && decodedNan->is<double>());
    EXPECT_TRUE(std::isnan(*decodedNan->getIf<double>()));
}

TEST(StandardCodecTest, KnownValuesHaveTheStandardBytes) {
    struct Case {
        const char* name;
        EncodableValue value;
        QByteArray bytes;
    };
    // Padding can be counted in the bytes. A lone double has its type byte at offset 0, seven
    // zeros, then its value at 8. In "double after odd string" the list header takes offsets 0 and
    // 1, the string 2 to 4 and the double's type byte 5, so two zeros at 6 and 7 bring the value
    // to 8.
    const std::vector<Case> cases = {
        {"null", EncodableValue(), hex("00")},
        {"true", true, hex("01")},
        {"false", false, hex("02")},
        {"int32 max", INT32_MAX, hex("03ffffff7f")},
        {"int32 min", INT32_MIN, hex("0300000080")},
        {"int64 above int32", int64_t(INT32_MAX) + 1, hex("040000008000000000")},
        {"int64 below int32", int64_t(INT32_MIN) - 1, hex("04ffffff7fffffffff")},
        {"small int64 goes out as int32", EncodableValue(int64_t(5)), hex("0305000000")},
        {"double aligned to 8", 1.0,
         hex("0600000000000000"
             "000000000000f03f")},
        {"empty string", QString(), hex("0700")},
        {"utf-8 string", QStringLiteral("é"), hex("0702c3a9")},
        {"bytes", QByteArray("\x01\x02\x03", 3), hex("0803010203")},
        {"int32 list aligned to 4", std::vector<int32_t>{1, 2},
         hex("09020000"
             "01000000"
             "02000000")},
        {"int64 list aligned to 8", std::vector<int64_t>{1},
         hex("0a01000000000000"
             "0100000000000000")},
        {"float32 list aligned to 4", std::vector<float>{1.0f},
         hex("0e010000"
             "0000803f")},
        {"float64 list aligned to 8", std::vector<double>{1.0},
         hex("0b01000000000000"
             "000000000000f03f")},
        // The double follows a string of odd length: padding counts from the start of the message.
        {"double after odd string", EncodableList{"a", 1.0},
         hex("0c02070161060000"
             "000000000000f03f")},
        {"map", EncodableMap{{"a", 1}},
         hex("0d0107016103"
             "01000000")},
    };
    // Both directions are compared with the written bytes, since an encoder and decoder that
    // shared one mistake would still pass a round trip. The hex form makes a failure readable.
    for (const auto& c : cases) {
        EXPECT_EQ(StandardMessageCodec::encodeMessage(c.value).toHex(), c.bytes.toHex()) << c.name;
        const auto decoded = StandardMessageCodec::decodeMessage(c.bytes);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(*decoded, c.value) << c.name;
    }
}

// Tests both sides of each switch: 253 is the last one-byte size (fd), 254 becomes fe then fe00,
// 65535 is the last 16-bit size, and 65536 becomes ff then 00000100.
TEST(StandardCodecTest, SizesSwitchEncodingAt254And65536) {
    struct Case {
        qsizetype length;
        QByteArray prefix;
    };
    const std::vector<Case> cases = {
        {253, hex("07fd")},
        {254, hex("07fefe00")},
        {65535, hex("07feffff")},
        {65536, hex("07ff00000100")},
    };
    for (const auto& c : cases) {
        // 'z' is one byte in UTF-8, so the character count is also the declared byte count.
        const QString text(c.length, QLatin1Char('z'));
        const QByteArray bytes = StandardMessageCodec::encodeMessage(text);
        EXPECT_EQ(bytes.left(c.prefix.size()).toHex(), c.prefix.toHex()) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(StandardMessageCodec::decodeMessage(bytes), EncodableValue(text));
    }
}

TEST(StandardCodecTest, AnEmptyMessageIsNull) {
    // An empty optional does not equal a value, so this also fails if the empty message is
    // refused.
    EXPECT_EQ(StandardMessageCodec::decodeMessage(QByteArray()), EncodableValue());
}

TEST(StandardCodecTest, MalformedInputIsRefusedWithAReason) {
    QByteArray deep;
    // The <= makes kMaxDepth + 1 lists, 257 of them, each holding one element: the first depth
    // that must be refused.
    for (int i = 0; i <= StandardMessageCodec::kMaxDepth; ++i) {
        deep += hex("0c01");
    }
    deep += hex("00");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Each size here is little-endian. "huge float64 list" declares 0x00100000, or 1048576
    // elements, in a message of 16 bytes, and "huge map count" declares 65535 entries with two
    // bytes left. "truncated list" has a count of 2 that fits the bytes left; it fails later, at
    // the int32 that has no payload.
    const std::vector<Case> cases = {
        {"truncated int32", hex("030102"), "truncated"},
        {"truncated int64", hex("04010203040506"), "truncated"},
        {"truncated double padding", hex("060000"), "truncated"},
        {"truncated 16-bit size", hex("07fe01"), "truncated"},
        {"truncated list", hex("0c020003"), "truncated"},
        {"truncated map value", hex("0d01070161"), "truncated"},
        {"string longer than the message", hex("07056162"), "exceeds"},
        {"huge 32-bit string size", hex("07ffffffffff41"), "exceeds"},
        {"huge list count", hex("0cffffffffff00"), "exceeds"},
        {"huge map count", hex("0dfeffff0000"), "exceeds"},
        {"huge int32 list", hex("09ffffffff0000000000000000"), "exceeds"},
        {"huge float64 list", hex("0bff0000100000000000000000000000"), "exceeds"},
        {"unknown type byte", hex("0f"), "unknown type byte 15"},
        {"obsolete large integer", hex("050130"), "unknown type byte 5"},
        {"type byte 255", hex("ff"), "unknown type byte 255"},
        {"unknown nested type", hex("0c0120"), "unknown type byte 32 at offset 2"},
        {"trailing bytes", hex("0000"), "1 bytes left"},
        {"trailing after list", hex("0c0001020304"), "4 bytes left"},
        {"nesting too deep", deep, "nesting deeper"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(StandardMessageCodec::decodeMessage(c.bytes, &error).has_value()) << c.name;
        // Only a part of the reason is compared, so the rest of the wording can change without
        // breaking the test.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

TEST(StandardCodecTest, NestingUpToTheBoundIsAccepted) {
    EncodableValue value = 1;
    // Wraps the integer in exactly kMaxDepth lists. With the refused message of one list more in
    // the test above, this fixes the bound from both sides.
    for (int i = 0; i < StandardMessageCodec::kMaxDepth; ++i) {
        value = EncodableList{value};
    }
    EXPECT_EQ(StandardMessageCodec::decodeMessage(StandardMessageCodec::encodeMessage(value)), value);
}

// A map of the given keys (values 0, 1, …) as the wire has it, in this order, so that no map of the
// test's own orders or merges them before the decoder does. It is the list of keys and values with
// the map's type byte and half the count: the headers are of one size, so the alignment holds.
QByteArray mapBytes(const std::vector<EncodableValue>& keys) {
    // Keys and values alternate, as they do in a map's payload; each value is the index of its
    // key, so a test can tell which of two equal keys won.
    EncodableList flat;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        flat.push_back(keys[i]);
        flat.push_back(int(i));
    }
    QByteArray bytes = StandardMessageCodec::encodeMessage(flat);
    bytes[0] = '\x0d';
    // The count of the flat list must fit the one-byte size, so this takes at most 126 keys (252
    // elements). For three keys the header 0c 06 becomes 0d 03.
    bytes[1] = char(keys.size());
    return bytes;
}

TEST(StandardCodecTest, ListKeysNestedDeepCompareInOnePass) {
    // Two keys that differ only at the bottom of 60 levels: comparing them must not double per level.
    EncodableValue one = 1;
    EncodableValue two = 2;
    // Work that doubled at each level would take about 2^60 steps here, so a slow comparison shows
    // as a test that does not end.
    for (int i = 0; i < 60; ++i) {
        one = EncodableList{one, "x"};
        two = EncodableList{two, "x"};
    }
    // The entries arrive as two=0, one=1, two=2. The decoder must sort one before two and let the
    // second two replace the first, which leaves one=1, two=2.
    const auto decoded = StandardMessageCodec::decodeMessage(mapBytes({two, one, two}));
    ASSERT_TRUE(decoded.has_value());
    const auto& map = std::get<EncodableMap>(decoded->variant());
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, one);
    EXPECT_EQ(map.begin()->second, EncodableValue(1));
    EXPECT_EQ(std::next(map.begin())->second, EncodableValue(2)) << "a repeated key takes the later value";
    EXPECT_LT(one, two);
    EXPECT_NE(one, two);
}

TEST(StandardCodecTest, DoubleKeysAreTotallyOrderedWithNanLastAndNegativeZeroFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ten keys go in with the values 0 to 9. nan (0) and -nan (6) fall together, which leaves
    // nine.
    const auto decoded = StandardMessageCodec::decodeMessage(
        mapBytes({nan, 1.0, 0.0, -0.0, inf, -inf, -nan, -1.0, EncodableList{nan}, EncodableList{1.0}}));
    ASSERT_TRUE(decoded.has_value());
    const auto& map = std::get<EncodableMap>(decoded->variant());
    std::vector<EncodableValue> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    // All NaNs are one key; every other double is its own, in this order, the lists after them.
    ASSERT_EQ(keys.size(), 9u);
    // The six doubles that are not NaN, in the order the map must hold them; NaN follows at index
    // 6 and the two list keys at 7 and 8.
    const std::vector<double> order{-inf, -1.0, -0.0, 0.0, 1.0, inf};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double key = std::get<double>(keys[i].variant());
        EXPECT_EQ(key, order[i]) << i;
        // -0.0 == 0.0 is true, so only the sign bit shows that the two zeros came in the right
        // order.
        EXPECT_EQ(std::signbit(key), std::signbit(order[i])) << i;
    }
    EXPECT_TRUE(std::isnan(std::get<double>(keys[6].variant())));
    EXPECT_EQ(map.at(nan), EncodableValue(6)) << "the later NaN key takes the value";
    // Lists compare by their elements under the same order, so the list with 1.0 comes before the
    // one with NaN.
    EXPECT_EQ(keys[7], EncodableValue(EncodableList{1.0}));
    EXPECT_EQ(keys[8], EncodableValue(EncodableList{nan}));
    // Encoding follows the same order, so a map encodes and decodes to itself.
    EXPECT_EQ(StandardMessageCodec::decodeMessage(StandardMessageCodec::encodeMessage(*decoded)), decoded);
    // The same rules hold inside typed lists: NaN equals NaN, and -0.0 comes before 0.0.
    EXPECT_EQ(EncodableValue(std::vector<float>{std::nanf("")}),
              EncodableValue(std::vector<float>{std::nanf("")}));
    EXPECT_LT(EncodableValue(std::vector<double>{-0.0}), EncodableValue(std::vector<double>{0.0}));
}

TEST(StandardCodecTest, EmptyTypedListsDecode) {
    for (const EncodableValue& empty :
         {EncodableValue(std::vector<int32_t>{}), EncodableValue(std::vector<int64_t>{}),
          EncodableValue(std::vector<float>{}), EncodableValue(std::vector<double>{}),
          EncodableValue(QByteArray())}) {
        EXPECT_EQ(StandardMessageCodec::decodeMessage(StandardMessageCodec::encodeMessage(empty)), empty)
            << describe(empty).toStdString();
    }
}

TEST(StandardCodecTest, EveryProperPrefixIsRefusedAndDamageNeverCrashes) {
    const QByteArray bytes = StandardMessageCodec::encodeMessage(sampleOfEveryKind());
    // Starts at 1 because zero bytes are a valid message, the null value. Any shorter cut must
    // fail, since the map's count at the front still promises all entries.
    for (qsizetype n = 1; n < bytes.size(); ++n) {
        EXPECT_FALSE(StandardMessageCodec::decodeMessage(bytes.left(n)).has_value()) << n;
    }
    // Flipped bytes may still decode to something, but must never read outside the message.
    QRandomGenerator random(1234);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = bytes;
        for (int flips = 0; flips < 3; ++flips) {
            // The new byte is random and may equal the old one, or hit the same place twice, so a
            // round changes at most three bytes. The fixed seed repeats the same damage on every
            // run.
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        }
        QString error;
        const auto decoded = StandardMessageCodec::decodeMessage(damaged, &error);
        // Either outcome is allowed, but a refusal must come with a reason.
        EXPECT_TRUE(decoded.has_value() || !error.isEmpty());
    }
}

}  // namespace
}  // namespace zt::engine
