// The checked number readers every wire and cache reader uses: a whole number within the field's
// range is read exactly (also beyond 2^53), anything else (a fraction, one past a limit, 1e19, 1e308,
// NaN, another type) gives none; wire times in seconds and milliseconds within what a date-time
// holds, fractions of a second kept to the millisecond.

#include "features/chat/domain/json_values.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace zt {
namespace {

// The value as the service's answer carries it: parsed from its JSON text.
QJsonValue parsed(const char* text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.isArray() ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();

struct NumberCase {
    const char* text;
    std::optional<qint64> whole;
    std::optional<int> int32;
    std::optional<int> count;
};

TEST(WireNumbers, ReadExactlyOrNotAtAll) {
    const NumberCase cases[] = {
        {"0", 0, 0, 0},
        {"-0", 0, 0, 0},
        {"7", 7, 7, 7},
        {"-7", -7, -7, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
        {"-0.5", std::nullopt, std::nullopt, std::nullopt},
        {"1e3", 1000, 1000, 1000},
        {"2147483647", 2147483647, 2147483647, 2147483647},
        {"2147483648", 2147483648LL, std::nullopt, std::nullopt},
        {"-2147483648", -2147483648LL, std::numeric_limits<int>::min(), std::nullopt},
        {"-2147483649", -2147483649LL, std::nullopt, std::nullopt},
        {"4294967306", 4294967306LL, std::nullopt, std::nullopt},              // would wrap to 10
        {"9007199254740993", 9007199254740993LL, std::nullopt, std::nullopt},  // beyond 2^53, exact
        {"9223372036854775807", kMax64, std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"-9223372036854775808", kMin64, std::nullopt, std::nullopt},
        // (A text below the 64-bit minimum is rounded to it by the JSON parser itself: the reader only
        // sees the minimum.)
        {"1e19", std::nullopt, std::nullopt, std::nullopt},
        {"9.5e18", std::nullopt, std::nullopt, std::nullopt},
        {"1.5e205", std::nullopt, std::nullopt, std::nullopt},
        {"1e308", std::nullopt, std::nullopt, std::nullopt},
        {"-1e308", std::nullopt, std::nullopt, std::nullopt},
        {"\"12\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt, std::nullopt},
        {"{\"a\":1}", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QJsonValue v = parsed(c.text);
        ASSERT_FALSE(v.isUndefined());
        EXPECT_EQ(wire::wholeNumber(v), c.whole);
        EXPECT_EQ(wire::wholeInt(v), c.int32);
        EXPECT_EQ(wire::countInt(v), c.count);
    }
    // What JSON cannot carry but a value built in code (or a corrupt cache) can.
    for (const double d :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(wire::wholeNumber(QJsonValue(d)), std::nullopt);
        EXPECT_EQ(wire::countInt(QJsonValue(d)), std::nullopt);
        EXPECT_EQ(wire::instantOf(QJsonValue(d), wire::EpochUnit::Milliseconds), std::nullopt);
    }
    EXPECT_EQ(wire::wholeNumberIn(parsed("6"), 1, 6), 6);
    EXPECT_EQ(wire::wholeNumberIn(parsed("7"), 1, 6), std::nullopt);
    EXPECT_EQ(wire::wholeNumberIn(parsed("0"), 1, 6), std::nullopt);
}

TEST(WireNumbers, StrictReadersThrowWhereTheLenientGiveNone) {
    const QJsonObject o = QJsonDocument::fromJson(
                              R"({"ok":5,"big":3000000000,"half":2.5,"neg":-1,"text":"5","nul":null,
                                  "t":1700000000.25,"far":1e300})")
                              .object();
    EXPECT_EQ(wire::optInt(o, QLatin1String("ok")), 5);
    EXPECT_EQ(wire::optInt(o, QLatin1String("nul")), std::nullopt);
    EXPECT_EQ(wire::optInt(o, QLatin1String("missing")), std::nullopt);
    EXPECT_EQ(wire::optCount(o, QLatin1String("ok")), 5);
    EXPECT_EQ(wire::optInteger(o, QLatin1String("big")), 3000000000LL);
    for (const char* key : {"big", "half", "text", "far"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(wire::optInt(o, QLatin1String(key)), JsonTypeError);
    }
    EXPECT_THROW(wire::optCount(o, QLatin1String("neg")), JsonTypeError);
    EXPECT_EQ(wire::optInstant(o, QLatin1String("t"), wire::EpochUnit::Seconds)->toMSecsSinceEpoch(),
              1700000000250LL);
    EXPECT_THROW(wire::optInstant(o, QLatin1String("far"), wire::EpochUnit::Seconds), JsonTypeError);
    EXPECT_THROW(wire::optInstant(o, QLatin1String("text"), wire::EpochUnit::Seconds), JsonTypeError);
}

struct TimeCase {
    const char* text;
    wire::EpochUnit unit;
    std::optional<qint64> ms;
};

TEST(WireTimes, SecondsAndMillisecondsWithinWhatADateTimeHolds) {
    using wire::EpochUnit;
    const TimeCase cases[] = {
        {"0", EpochUnit::Seconds, 0},
        {"1700000000", EpochUnit::Seconds, 1700000000000LL},
        {"1700000000.5", EpochUnit::Seconds, 1700000000500LL},  // a fraction is kept, not 1970
        {"-1.5", EpochUnit::Seconds, -1500},
        {"8640000000000", EpochUnit::Seconds, 8640000000000000LL},
        {"8640000000001", EpochUnit::Seconds, std::nullopt},
        {"-8640000000001", EpochUnit::Seconds, std::nullopt},
        {"9.5e18", EpochUnit::Seconds, std::nullopt},
        {"1.5e205", EpochUnit::Seconds, std::nullopt},
        {"1e308", EpochUnit::Seconds, std::nullopt},
        {"1700000000123", EpochUnit::Milliseconds, 1700000000123LL},
        {"1700000000123.9", EpochUnit::Milliseconds, 1700000000123LL},
        {"8640000000000000", EpochUnit::Milliseconds, 8640000000000000LL},
        {"8640000000000001", EpochUnit::Milliseconds, std::nullopt},
        {"9223372036854775807", EpochUnit::Milliseconds, std::nullopt},
        {"1e19", EpochUnit::Milliseconds, std::nullopt},
        {"\"1700000000\"", EpochUnit::Seconds, std::nullopt},
        {"true", EpochUnit::Seconds, std::nullopt},
        {"null", EpochUnit::Milliseconds, std::nullopt},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> at = wire::instantOf(parsed(c.text), c.unit);
        ASSERT_EQ(at.has_value(), c.ms.has_value());
        if (at) {
            EXPECT_EQ(at->toMSecsSinceEpoch(), *c.ms);
            EXPECT_EQ(at->timeSpec(), Qt::LocalTime);
        }
    }
    // Told apart by size: seconds up to 10^10, milliseconds above.
    EXPECT_EQ(wire::instantOfEither(parsed("10000000000"))->toMSecsSinceEpoch(), 10000000000000LL);
    EXPECT_EQ(wire::instantOfEither(parsed("10000000001"))->toMSecsSinceEpoch(), 10000000001LL);
    EXPECT_EQ(wire::instantFromEither(kMin64), std::nullopt);  // seconds × 1000 would overflow
    EXPECT_EQ(wire::instantFromEither(kMax64), std::nullopt);
}

}  // namespace
}  // namespace zt
