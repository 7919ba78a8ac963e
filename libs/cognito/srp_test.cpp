/*
 * Checks the password proof against a fixed vector read from a JSON file and against small tables
 * of expected texts. `vector` loads the file, `field` picks a text from it and `hex` turns that
 * into a number. The tests compare single steps and the finished claim, then show that bad
 * challenges are refused and that two clients differ.
 */
#include "libs/cognito/srp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "libs/cognito/cognito_exception.h"
#include "testing/support/test_support.h"

namespace zt::cognito::srp {
namespace {

// The fixed vector that testdata/srp_known_answer.py derives with plain Python integers.
QJsonObject vector() {
    // `ASSERT_TRUE` cannot be used in a function that returns a value, so a missing file is only
    // noted here. The object is then empty.
    QFile file(zt::testing::testDataDir() + QStringLiteral("/testdata/srp_vector.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A missing key gives an empty string, which `hex` reports as a failure because `fromHex` refuses
// empty text.
QString field(const QJsonObject& v, const char* key) {
    return v.value(QLatin1String(key)).toString();
}

// Falls back to 0 after noting the failure, so the test runs on without reading an empty optional.
BigNum hex(const QString& text) {
    std::optional<BigNum> value = BigNum::fromHex(text.toLatin1());
    EXPECT_TRUE(value.has_value()) << text.toStdString();
    return value ? *value : BigNum();
}

// The values are compared in the order they build on one another, so the first mismatch points to
// the step that went wrong.
TEST(Srp, EveryStepMatchesTheIndependentlyDerivedVector) {
    const QJsonObject v = vector();
    // Stops here if the vector could not be read; otherwise the comparisons below would fail one
    // after another and hide the cause.
    ASSERT_FALSE(v.isEmpty());
    const QString pool = field(v, "poolName");
    const QString user = field(v, "userId");
    const QString password = field(v, "password");

    EXPECT_EQ(QString::fromLatin1(multiplierK().toHex()), field(v, "k"));
    const SrpClient client(hex(field(v, "a")));
    EXPECT_EQ(QString::fromLatin1(client.publicAHex()), field(v, "A"));
    const BigNum x = passwordX(pool, user, password, hex(field(v, "salt")));
    EXPECT_EQ(QString::fromLatin1(x.toHex()), field(v, "x"));
    EXPECT_EQ(QString::fromLatin1(verifier(x).toHex()), field(v, "v"));
    EXPECT_EQ(QString::fromLatin1(scramblingU(client.publicA(), hex(field(v, "B"))).toHex()), field(v, "u"));

    const QByteArray key = client.sessionKey(pool, user, password, field(v, "salt"), field(v, "B"));
    EXPECT_EQ(QString::fromLatin1(key.toHex()), field(v, "key"));

    const QDateTime when = QDateTime::fromString(field(v, "timeUtc"), Qt::ISODate);
    // The time is passed in and not read from the clock, which is what makes the signature
    // repeatable.
    const SrpClient::Claim claim =
        client.claim(pool, user, password, field(v, "salt"), field(v, "B"), field(v, "secretBlock"), when);
    EXPECT_EQ(claim.timestamp, field(v, "timestamp"));
    EXPECT_EQ(QString::fromLatin1(claim.signature), field(v, "signature"));
}

TEST(Srp, TheVectorExercisesTheLeadingZeroPadding) {
    // A, B, S and the salt all start with a digit of 8 or more: each is hashed with "00" in front.
    const QJsonObject v = vector();
    // S comes from the vector, since `sessionKey` keeps its own S to itself.
    for (const char* key : {"A", "B", "S", "salt"}) {
        EXPECT_TRUE(padHex(hex(field(v, key))).startsWith("00")) << key;
    }
}

// "8ab" needs one "0" for an even length and then no longer starts high, while "ff00" is even and
// gets the full "00". "0007" loses its zeros when parsed and returns as "07".
TEST(Srp, PadHexKeepsTheSignOfEveryNumberPositive) {
    const struct {
        const char* in;
        const char* padded;
    } cases[] = {
        {"0", "00"},     {"1", "01"},        {"7f", "7f"},   {"80", "0080"},       {"abc", "0abc"},
        {"8ab", "08ab"}, {"ff00", "00ff00"}, {"0007", "07"}, {"123456", "123456"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(padHex(hex(QString::fromLatin1(c.in))), QByteArray(c.padded)) << c.in;
    }
}

// The row with an offset of 7200 s is two hours ahead of UTC, so 09:08:09 there has to read
// 07:08:09.
TEST(Srp, TheTimestampWritesTheDayWithoutALeadingZero) {
    const struct {
        QDateTime when;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0), Qt::UTC), "Mon Jan 1 00:00:00 UTC 2024"},
        {QDateTime(QDate(2024, 2, 9), QTime(9, 5, 7), Qt::UTC), "Fri Feb 9 09:05:07 UTC 2024"},
        {QDateTime(QDate(2024, 2, 10), QTime(23, 59, 59), Qt::UTC), "Sat Feb 10 23:59:59 UTC 2024"},
        {QDateTime(QDate(2025, 12, 31), QTime(12, 0, 0), Qt::UTC), "Wed Dec 31 12:00:00 UTC 2025"},
        // Local time is read as the instant it is.
        {QDateTime(QDate(2024, 3, 5), QTime(9, 8, 9), Qt::OffsetFromUTC, 7200),
         "Tue Mar 5 07:08:09 UTC 2024"},
    };
    // The spaces around the day make this strict: " Jul 01 " would not match " Jul 1 ".
    for (int day = 1; day <= 9; ++day) {
        const QDateTime when(QDate(2024, 7, day), QTime(1, 2, 3), Qt::UTC);
        EXPECT_TRUE(timestamp(when).contains(QStringLiteral(" Jul %1 01:02:03 ").arg(day))) << day;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(timestamp(c.when), QString::fromLatin1(c.text));
    }
}

TEST(Srp, AChallengeThatWouldMakeTheProofIndependentOfThePasswordIsRefused) {
    const QJsonObject v = vector();
    const SrpClient client(hex(field(v, "a")));
    // Appending "0" to hex text multiplies by 16. The result is neither 0 nor N and short enough
    // for `fromHex`, so only the reduction mod N exposes it. The last two entries are refused
    // earlier, as unreadable numbers.
    const QString n = QString::fromLatin1(groupN().toHex());
    // 0, N and 16·N are all ≡ 0 (mod N).
    const QString badBs[] = {QStringLiteral("0"), n, n + QStringLiteral("0"), QStringLiteral("not hex"),
                             QString()};
    for (const QString& b : badBs) {
        EXPECT_THROW(
            client.claim(field(v, "poolName"), field(v, "userId"), field(v, "password"), field(v, "salt"), b,
                         field(v, "secretBlock"), QDateTime::currentDateTimeUtc()),
            CognitoException)
            << b.left(20).toStdString();
    }
    // A salt or secret block that cannot be read is refused too.
    EXPECT_THROW(
        client.claim(field(v, "poolName"), field(v, "userId"), field(v, "password"), QStringLiteral("zz"),
                     field(v, "B"), field(v, "secretBlock"), QDateTime::currentDateTimeUtc()),
        CognitoException);
    // The other arguments are valid here, so the exception can only come from the secret block.
    EXPECT_THROW(
        client.claim(field(v, "poolName"), field(v, "userId"), field(v, "password"), field(v, "salt"),
                     field(v, "B"), QStringLiteral("***"), QDateTime::currentDateTimeUtc()),
        CognitoException);
}

// The private exponents cannot be read from outside, so the public values stand in for them: equal
// exponents would give equal public values.
TEST(Srp, FreshClientsUseFreshSecrets) {
    const SrpClient one;
    const SrpClient two;
    EXPECT_NE(one.publicAHex(), two.publicAHex());
}

}  // namespace
}  // namespace zt::cognito::srp
