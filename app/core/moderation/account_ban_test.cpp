/*
 * Pins how a ban is recognised in each place it can arrive: a marker inside text, a JSON value, an
 * HTTP answer and a thrown failure. The first two tests walk tables of literal cases through one
 * parser each, so a new rule needs only a new row; the later ones check single calls. The last
 * test works on the process-wide notice, whose state outlives a test, and so empties it before it
 * starts.
 */
#include "core/moderation/account_ban.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "core/errors/app_exception.h"
#include "libs/cognito/cognito_exception.h"

namespace zt {
namespace {

// The 17 bytes of {"reason":"spam"} leave two over after five groups of three, so they encode to
// 23 characters, or to 24 with the closing = that `padded` keeps. Both forms must decode.
QString marker(const QByteArray& json, bool padded = false) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded) {
        options |= QByteArray::OmitTrailingEquals;
    }
    return QStringLiteral("ZANTU_ACCOUNT_BANNED:") + QString::fromLatin1(json.toBase64(options));
}

// The payload is the unbroken run of base64url characters right after the colon: the full stop of
// ". Bye" ends it, a space leaves it empty, and the + of the standard alphabet cuts it off. What
// does not decode to a JSON object gives no ban, while an empty object still gives one with reason
// `other`.
TEST(AccountBan, TheMarkerIsFoundWhereverItStandsAndStopsAtTheFirstForeignCharacter) {
    const QByteArray spam = R"({"reason":"spam"})";
    const QByteArray sexual =
        R"({"reason":"sexual_content","note":"  see rules  "})";  // encodes with '+' or '/' in standard
                                                                  // base64
    const struct {
        const char* name;
        QString text;
        std::optional<AccountBanReason> reason;
    } cases[] = {
        {"inside a sentence",
         QStringLiteral("PreAuthentication failed with error ") + marker(spam) + QStringLiteral(". Bye"),
         AccountBanReason::spam},
        {"padded", marker(spam, true), AccountBanReason::spam},
        {"at the very end", QStringLiteral("x") + marker(sexual), AccountBanReason::sexualContent},
        {"no marker", QStringLiteral("NotAuthorizedException: Incorrect username or password."),
         std::nullopt},
        {"marker without payload", QStringLiteral("ZANTU_ACCOUNT_BANNED: {}"), std::nullopt},
        {"standard base64 stops early", QStringLiteral("ZANTU_ACCOUNT_BANNED:eyJyZWFzb24iOiJzcGFtIn0+/+/"),
         AccountBanReason::spam},
        {"not base64 JSON", QStringLiteral("ZANTU_ACCOUNT_BANNED:bm90IGpzb24"), std::nullopt},
        {"JSON but not an object", marker("[1,2]"), std::nullopt},
        {"an object without members", marker("{}"), AccountBanReason::other},
        {"broken UTF-8", marker("{\"reason\":\"\xff\xfe\"}"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AccountBan> ban = AccountBan::fromText(c.text);
        // Presence is compared first and the reason only when both sides have one, so a mismatch
        // is reported without reading an empty optional.
        EXPECT_EQ(ban.has_value(), c.reason.has_value());
        if (ban && c.reason) {
            EXPECT_EQ(ban->reason, *c.reason);
        }
    }
}

// A member of the wrong type or with an unknown value is dropped by itself and does not spoil the
// ban around it: a note of 5 or of blanks counts as no note, an end of "tomorrow" as no end.
TEST(AccountBan, ReasonsNotesAndEndsAreReadStrictly) {
    const struct {
        const char* json;
        AccountBanReason reason;
        std::optional<qint64> untilSeconds;
        std::optional<QString> note;
    } cases[] = {
        {R"({"reason":"hate_speech","until":1700000000.75})", AccountBanReason::hateSpeech, 1700000000,
         std::nullopt},
        {R"({"reason":"HATE_SPEECH"})", AccountBanReason::other, std::nullopt, std::nullopt},
        {R"({"reason":"scam","note":"   "})", AccountBanReason::scam, std::nullopt, std::nullopt},
        {R"({"reason":"violence","note":5})", AccountBanReason::violence, std::nullopt, std::nullopt},
        {R"({"reason":"harassment","note":" Be kind "})", AccountBanReason::harassment, std::nullopt,
         QStringLiteral("Be kind")},
        {R"({"until":"tomorrow"})", AccountBanReason::other, std::nullopt, std::nullopt},
        // Absurd ends are clamped to what a date can hold instead of failing on the way to the screen.
        {R"({"until":1e300})", AccountBanReason::other, 253402300799LL, std::nullopt},
        {R"({"until":-5e20})", AccountBanReason::other, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Text that fails to parse becomes an empty object here, and so a default ban; the ASSERT
        // alone does not notice a mistyped row.
        const std::optional<AccountBan> ban = AccountBan::fromJson(QJsonDocument::fromJson(c.json).object());
        ASSERT_TRUE(ban);
        EXPECT_EQ(ban->reason, c.reason);
        EXPECT_EQ(ban->note, c.note);
        EXPECT_EQ(ban->until.has_value(), c.untilSeconds.has_value());
        if (ban->until && c.untilSeconds) {
            EXPECT_EQ(ban->until->toSecsSinceEpoch(), *c.untilSeconds);
            // The seconds are the same in every time zone, so local time needs a check of its own.
            EXPECT_EQ(ban->until->timeSpec(), Qt::LocalTime);
        }
    }
    EXPECT_FALSE(AccountBan::fromJson(QJsonValue(QStringLiteral("spam"))).has_value());
}

TEST(AccountBan, OnlyA403WithTheBanErrorIsABanAnswer) {
    EXPECT_EQ(AccountBan::fromResponse(403, R"({"error":"account_banned","ban":{"reason":"spam"}})")->reason,
              AccountBanReason::spam);
    // Status and error alone make it a ban. A missing or unusable "ban" falls back to the
    // defaults: reason `other`, no end, no note.
    EXPECT_EQ(AccountBan::fromResponse(403, R"({"error":"account_banned"})"), AccountBan{});
    EXPECT_EQ(AccountBan::fromResponse(403, R"({"error":"account_banned","ban":"x"})"), AccountBan{});
    EXPECT_FALSE(AccountBan::fromResponse(401, R"({"error":"account_banned","ban":{}})"));
    EXPECT_FALSE(AccountBan::fromResponse(403, R"({"error":"forbidden"})"));
    EXPECT_FALSE(AccountBan::fromResponse(403, "<html>"));
}

TEST(AccountBan, FromErrorLooksInTheMessageTheCauseAndTheWrappedText) {
    const QString m = marker(R"({"reason":"spam"})");
    using cognito::CognitoException;
    const CognitoException inMessage =
        CognitoException::fromService(400, QStringLiteral("UserLambdaValidationException"), m);
    // The message carries no marker here, so the ban is found only if the underlying failure, the
    // last argument, is searched as well.
    const CognitoException inCause(CognitoException::Kind::service, QStringLiteral("X"),
                                   QStringLiteral("failed"), {}, m);
    // Only the text survives this wrapping, with the marker somewhere behind the prefix.
    const Exception wrapped(QStringLiteral("Failed to sign in: ") + inMessage.toString());
    EXPECT_TRUE(AccountBan::fromError(inMessage));
    EXPECT_TRUE(AccountBan::fromError(inCause));
    EXPECT_TRUE(AccountBan::fromError(wrapped));
    EXPECT_TRUE(AccountBan::fromError(std::make_exception_ptr(wrapped)));
    EXPECT_FALSE(AccountBan::fromError(std::runtime_error("plain")));
}

TEST(AccountBan, TheTextFormNamesTheReasonAndTheEnd) {
    EXPECT_EQ(AccountBan{}.toString(), QStringLiteral("AccountBan(AccountBanReason.other, until: null)"));
    // Built in local time, which is also how the text is written, so the expected string does not
    // depend on the machine's time zone.
    AccountBan ban{AccountBanReason::hateSpeech, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), std::nullopt};
    EXPECT_EQ(ban.toString(),
              QStringLiteral("AccountBan(AccountBanReason.hateSpeech, until: 2024-03-05 07:08:09.000)"));
}

TEST(AccountBanNotice, KeepsTheLastBanUntilItIsTaken) {
    // Drops a ban an earlier test may have left, before the spy exists, so nothing this call emits
    // is counted.
    AccountBanNotice::take();
    QSignalSpy changed(&AccountBanNotice::instance(), &AccountBanNotice::pendingChanged);
    AccountBanNotice::show(AccountBan{AccountBanReason::spam, std::nullopt, std::nullopt});
    AccountBanNotice::show(AccountBan{AccountBanReason::scam, std::nullopt, std::nullopt});
    // Each show signals, even when it replaces a ban nobody has taken.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(AccountBanNotice::take()->reason, AccountBanReason::scam);
    EXPECT_FALSE(AccountBanNotice::take().has_value());
}

}  // namespace
}  // namespace zt
