/*
 * Pins down the preferences format through what decode makes of bytes. One test sends values
 * through encode and back, the next hands decode input whose outer structure it must refuse, and
 * the last mixes good and bad entries in a sound file. Together they draw the line between `ok`
 * being false for the file as a whole and `ok` staying true with a count of skipped entries.
 */
#include "libs/prefs/prefs_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zt::prefs::file {
namespace {

TEST(PrefsFile, EveryTypeRoundTripsExactly) {
    // Entries 6 and 7 are picked out by index below, so new cases belong after them.
    const std::vector<Entry> entries = {
        {QStringLiteral("t"), Value(true)},
        {QStringLiteral("f"), Value(false)},
        {QStringLiteral("max"), Value(std::numeric_limits<qint64>::max())},
        {QStringLiteral("min"), Value(std::numeric_limits<qint64>::min())},
        {QStringLiteral("big"), Value(qint64(9007199254740993))},  // not representable as a double
        {QStringLiteral("tenth"), Value(0.1)},
        {QStringLiteral("one"), Value(1.0)},
        {QStringLiteral("negzero"), Value(-0.0)},
        {QStringLiteral("huge"), Value(1e308)},
        {QStringLiteral("tiny"), Value(4.9e-324)},
        {QStringLiteral("inf"), Value(-std::numeric_limits<double>::infinity())},
        {QStringLiteral("nan"), Value(std::numeric_limits<double>::quiet_NaN())},
        {QStringLiteral("text"), Value(QStringLiteral("quote \" slash \\ newline \n ✓"))},
        {QStringLiteral("empty"), Value(QString())},
        {QStringLiteral("list"), Value(QStringList{QStringLiteral("a"), QString(), QStringLiteral("ü")})},
        {QStringLiteral("nolist"), Value(QStringList())},
        {QString(), Value(QStringLiteral("the empty key"))},
    };
    const Decoded decoded = decode(encode(entries));
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.skipped, 0);
    // Ends the test on a differing count, since the loop indexes both lists with the same i.
    ASSERT_EQ(decoded.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(decoded.entries[i].key, entries[i].key);
        // Not ==, because NaN is unequal to itself and the "nan" entry would fail although it came
        // back intact.
        EXPECT_TRUE(sameValue(decoded.entries[i].value, entries[i].value)) << entries[i].key.toStdString();
    }
    // Looks at the sign bit itself, so this check holds independently of how sameValue treats -0.0
    // and 0.0.
    EXPECT_TRUE(std::signbit(std::get<double>(decoded.entries[7].value)));
    EXPECT_EQ(typeOf(decoded.entries[6].value), ValueType::real) << "1.0 stays a double";
}

TEST(PrefsFile, UnusableFilesAreRefusedAsAWhole) {
    // The cases fail at different depths: no bytes, no JSON, an array as the root, a foreign
    // format name, another version, and an object where the entry list belongs.
    const QList<QByteArray> broken = {
        QByteArray(),
        QByteArrayLiteral("{not json"),
        QByteArrayLiteral("[1,2]"),
        QByteArrayLiteral(R"({"format":"other","version":1,"entries":[]})"),
        QByteArrayLiteral(R"({"format":"zt.prefs","version":2,"entries":[]})"),
        QByteArrayLiteral(R"({"format":"zt.prefs","version":1,"entries":{}})"),
    };
    for (const QByteArray& bytes : broken) {
        const Decoded decoded = decode(bytes);
        EXPECT_FALSE(decoded.ok) << bytes.toStdString();
        EXPECT_FALSE(decoded.error.isEmpty());
    }
}

TEST(PrefsFile, MalformedEntriesAreSkippedAndCounted) {
    const Decoded decoded = decode(QByteArrayLiteral(R"({"format":"zt.prefs","version":1,"entries":[
        {"key":"good","type":"int","value":"7"},
        {"key":"badint","type":"int","value":"7.5"},
        {"key":"numberint","type":"int","value":7},
        {"key":"baddouble","type":"double","value":"x"},
        {"key":"badlist","type":"stringList","value":["a",1]},
        {"key":"unknown","type":"date","value":"2024"},
        {"type":"bool","value":true},
        "not an object",
        {"key":"good","type":"string","value":"later"},
        {"key":"last","type":"bool","value":false}]})"));
    ASSERT_TRUE(decoded.ok);
    // The seven items between the two "good" ones. The repeated key replaces a value and is not
    // counted, so ten items give 7 skipped and 2 entries.
    EXPECT_EQ(decoded.skipped, 7);
    EXPECT_FALSE(decoded.error.isEmpty());
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[0], (Entry{QStringLiteral("good"), Value(QStringLiteral("later"))}))
        << "a repeated key keeps its first place and its last value";
    EXPECT_EQ(decoded.entries[1], (Entry{QStringLiteral("last"), Value(false)}));
}

}  // namespace
}  // namespace zt::prefs::file
