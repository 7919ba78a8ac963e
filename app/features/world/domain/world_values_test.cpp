// The World's shared values: genre and language labels, the discovery score's reading table (defaults,
// numbers read exactly or refused, absent boosts, failing kinds), the scheduling answer, a boost's time left
// and the session time texts at a fixed "now" (live window, minutes ahead, today, tomorrow, weekday, month).

#include "features/world/domain/world_values.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "l10n/localizations.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse, or whose top level is not an object, comes back as an empty object. In
// the table of failing kinds a mistyped literal would therefore read as the defaults, throw
// nothing and show up as a failed expectation.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(WorldLabels, GenresAndLanguages) {
    EXPECT_EQ(worldGenres().size(), 13);
    EXPECT_EQ(worldLanguages().size(), 10);
    EXPECT_EQ(genreLabel(u"mystery"_s), u"Mystery"_s);
    EXPECT_EQ(genreLabel(u"scifi"_s), u"Sci-Fi"_s);
    EXPECT_EQ(genreLabel(u"sliceoflife"_s), u"Slice of Life"_s);
    EXPECT_EQ(genreLabel(QString()), QString());
    // A key without a label of its own takes the general rule, first character upper-cased, and is
    // not refused.
    EXPECT_EQ(genreLabel(u"western"_s), u"Western"_s);
    EXPECT_EQ(languageLabel(u"ja"_s), u"日本語"_s);
    EXPECT_EQ(languageLabel(u"pl"_s), u"pl"_s);
    EXPECT_EQ(worldLanguages().first().first, u"en"_s);
    EXPECT_EQ(worldLanguages().last().first, u"zh"_s);
}

TEST(DiscoveryScoreReading, AnEmptyAnswerGivesTheDefaults) {
    const DiscoveryScore score = DiscoveryScore::fromJson({});
    EXPECT_EQ(score.strengthPercent, 0);
    EXPECT_TRUE(score.suggestions.isEmpty());
    EXPECT_FALSE(score.boostExpiresAt);
    EXPECT_EQ(score.boostCostCredits, 10);
    // Written as products so the units can be read: 48 * 3600 is the field default 172'800, 15 *
    // 60 is 900 and 14 * 86400 is 1'209'600.
    EXPECT_EQ(score.boostDurationSecs, 48 * 3600);
    EXPECT_FALSE(score.sessionAt);
    EXPECT_EQ(score.sessionRsvps, 0);
    EXPECT_EQ(score.sessionCostCredits, 10);
    EXPECT_EQ(score.sessionMinLeadSecs, 15 * 60);
    EXPECT_EQ(score.sessionMaxLeadSecs, 14 * 86400);
    EXPECT_FALSE(score.isFull);
}

TEST(DiscoveryScoreReading, NumbersTimesAndSuggestions) {
    // Times below 1 read as none and do not fail: 0 and 0.9 here, -4 for the session further down.
    // From 1 up the fraction survives, so 1.9 seconds become 1'900 ms.
    EXPECT_FALSE(DiscoveryScore::fromJson(json(R"({"boost_expires_at": 0})")).boostExpiresAt);
    EXPECT_EQ(DiscoveryScore::fromJson(json(R"({"boost_expires_at": 1.9})")).boostExpiresAt,
              QDateTime::fromMSecsSinceEpoch(1'900));
    EXPECT_FALSE(DiscoveryScore::fromJson(json(R"({"boost_expires_at": 0.9})")).boostExpiresAt);
    EXPECT_EQ(DiscoveryScore::fromJson(json(R"({"strength_percent": 37})")).strengthPercent, 37);
    // Only the list itself has to be of the right kind; a number inside it is turned into text, so
    // 1 becomes "1".
    EXPECT_EQ(DiscoveryScore::fromJson(json(R"({"suggestions": [1, "title"]})")).suggestions,
              (QStringList{u"1"_s, u"title"_s}));
    // The flag is lenient where numbers are strict: the string "true" reads as false and does not
    // fail the read.
    EXPECT_FALSE(DiscoveryScore::fromJson(json(R"({"is_full": "true"})")).isFull);
    EXPECT_TRUE(DiscoveryScore::fromJson(json(R"({"is_full": true})")).isFull);
    EXPECT_FALSE(DiscoveryScore::fromJson(json(R"({"session_at": -4})")).sessionAt);

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000);
    const DiscoveryScore boosted = DiscoveryScore::fromJson(json(R"({"boost_expires_at": 1000})"));
    EXPECT_FALSE(boosted.isBoostedAt(now));  // at exactly the expiry
    EXPECT_TRUE(boosted.isBoostedAt(now.addSecs(-1)));
    // withBoostExpiry() answers a changed copy, so `boosted` keeps its old expiry and the other
    // terms are carried over.
    const DiscoveryScore extended = boosted.withBoostExpiry(now.addSecs(60));
    EXPECT_TRUE(extended.isBoostedAt(now));
    EXPECT_EQ(extended.boostCostCredits, boosted.boostCostCredits);
}

// Several numbers sit just past a limit. 4294967306 is 2^32 + 10, so cutting it to 32 bits would
// give 10, the default cost, and hide the error. 2147483648 is one more than a 32-bit int holds,
// and 9.5e18 and 1e19 exceed a signed 64-bit integer.
TEST(DiscoveryScoreReading, AWrongKindFailsTheWholeRead) {
    for (const char* text :
         {R"({"boost_expires_at": "12"})", R"({"strength_percent": "5"})", R"({"suggestions": "title"})",
          R"({"boost_cost_credits": true})", R"({"session_at": "100"})",
          // Numbers that do not fit what they mean fail as a wrong kind does.
          R"({"strength_percent": 37.8})", R"({"boost_cost_credits": 4294967306})",
          R"({"boost_cost_credits": -1})", R"({"session_cost_credits": 1e19})",
          R"({"boost_duration_secs": 1e308})", R"({"session_rsvps": 2147483648})",
          R"({"boost_expires_at": 1.5e205})", R"({"boost_expires_at": 9.5e18})", R"({"session_at": 1.5e205})",
          R"({"session_at": 9.5e18})"}) {
        // The literal is streamed into the message because one expectation serves the whole table.
        EXPECT_THROW(DiscoveryScore::fromJson(json(text)), WorldReadError) << text;
    }
}

TEST(ScheduledSessionReading, MissingStartIsNowAndUnkeptNumbersAreChecked) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(5'000);
    EXPECT_EQ(ScheduledSession::fromJson({}, now).sessionAt, now);
    const ScheduledSession read =
        ScheduledSession::fromJson(json(R"({"session_at": 9000, "credits_spent": 10})"), now);
    EXPECT_EQ(read.sessionAt, QDateTime::fromSecsSinceEpoch(9000));
    EXPECT_EQ(read.creditsSpent, 10);
    // `new_balance` has no field in ScheduledSession, yet a bad value there must still fail the
    // read.
    for (const char* text : {R"({"new_balance": "3"})", R"({"credits_spent": 10.7})",
                             R"({"new_balance": 1e19})", R"({"session_at": 9.5e18})"}) {
        EXPECT_THROW(ScheduledSession::fromJson(json(text), now), WorldReadError) << text;
    }
}

// The fixed "now" lies ten minutes before midnight, so a start on the next calendar day can still
// be less than an hour away.
class WorldTimeTexts : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> texts_ = lookupAppLocalizations(u"en");
    // Seen at 23:50 local time on a Tuesday.
    const QDateTime now_{QDate(2026, 3, 10), QTime(23, 50)};

    QString when(const QDateTime& time) const { return sessionWhen(*texts_, time, now_); }
    // Expected clock texts are made with the English short time format instead of being typed out,
    // so they do not depend on how the locale data spaces or writes the time.
    QString clock(const QDateTime& time) const {
        return QLocale(u"en"_s).toString(time, QLocale(u"en"_s).timeFormat(QLocale::ShortFormat));
    }
};

TEST_F(WorldTimeTexts, BoostRemaining) {
    // A negative rest counts as zero, and the lower bound then lifts it to one minute, as it does
    // for 20 seconds.
    EXPECT_EQ(formatBoostRemaining(*texts_, -5 * 60'000), u"1m"_s);
    EXPECT_EQ(formatBoostRemaining(*texts_, 20'000), u"1m"_s);
    // Seconds are dropped, not rounded: 59 min 59 s stays "59m", and the hour form starts at
    // exactly 60 minutes.
    EXPECT_EQ(formatBoostRemaining(*texts_, 59 * 60'000 + 59'000), u"59m"_s);
    EXPECT_EQ(formatBoostRemaining(*texts_, 60 * 60'000), u"1h 0m"_s);
    EXPECT_EQ(formatBoostRemaining(*texts_, (47 * 60 + 5) * 60'000), u"47h 5m"_s);
}

TEST_F(WorldTimeTexts, SessionWhenAroundTheStart) {
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
    const auto at = [&](const QDateTime& seen, const QDateTime& start) {
        return sessionWhen(*texts_, start, seen);
    };
    // Half a minute ahead still shows 1, never "0 min".
    EXPECT_EQ(at(noon, noon.addSecs(30)), u"Starts in 1 min"_s);
    EXPECT_EQ(at(noon, noon.addSecs(59 * 60)), u"Starts in 59 min"_s);
    // Exactly 60 minutes ahead is already outside the minutes form, which ends at 59.
    EXPECT_EQ(at(noon, noon.addSecs(60 * 60)), u"Today, "_s + clock(noon.addSecs(3600)));
    EXPECT_EQ(at(noon, noon), u"Happening now"_s);
    EXPECT_EQ(at(noon.addSecs(2 * 3600 + 59 * 60), noon), u"Happening now"_s);
    // Three hours after the start it falls through to the date forms.
    EXPECT_EQ(at(noon.addSecs(3 * 3600), noon), u"Today, "_s + clock(noon));
}

TEST_F(WorldTimeTexts, SessionWhenOnLaterDays) {
    const QDateTime halfPastMidnight(QDate(2026, 3, 11), QTime(0, 30));
    // 23:50 to 00:30 is 40 minutes, so the minutes form wins over "Tomorrow" although the date has
    // changed.
    EXPECT_EQ(when(halfPastMidnight), u"Starts in 40 min"_s);
    const QDateTime tenTomorrow(QDate(2026, 3, 11), QTime(10, 0));
    EXPECT_EQ(when(tenTomorrow), u"Tomorrow, "_s + clock(tenTomorrow));
    // From Tuesday 23:50 to Monday 18:00 fewer than six full days pass, but the dates are six
    // apart, and the dates decide.
    const QDateTime sixDays(QDate(2026, 3, 16), QTime(18, 0));
    EXPECT_EQ(when(sixDays), u"Mon "_s + clock(sixDays));
    // Seven days on is a Tuesday again, where a weekday name would be ambiguous, so the month form
    // takes over.
    const QDateTime sevenDays(QDate(2026, 3, 17), QTime(18, 0));
    EXPECT_EQ(when(sevenDays), u"Mar 17, "_s + clock(sevenDays));
    // A start on an earlier date, past its live window, also gets the month form.
    const QDateTime ended(QDate(2026, 3, 1), QTime(9, 0));
    EXPECT_EQ(when(ended), u"Mar 1, "_s + clock(ended));
}

}  // namespace
}  // namespace zt
