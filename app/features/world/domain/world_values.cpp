/*
 * Holds the genres and languages of the World pages with their labels, the strict JSON readers
 * shared by its models, and the wording of boost and session times. The world_wire readers return
 * none for a missing or null key and throw WorldReadError for a value they refuse; callers add
 * their own default with value_or. DiscoveryScore and ScheduledSession are built on them. The time
 * texts take the current moment or the remaining time from the caller, so no clock is read here.
 */
#include "features/world/domain/world_values.h"

#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/utils/date_formats.h"
#include "features/chat/domain/json_values.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Three hours, the same length as in DiscoverChat::isSessionLiveAt; change both together.
constexpr qint64 kLiveSecs = 10'800;

// The pattern of a date skeleton in the locale's own order of pieces ("MMMd": "MMM d" in English,
// "d. MMM" in German); the hour-and-minute skeleton follows the locale's short time format.
QString patternOf(const QString& skeleton, const QString& localeName) {
    // Keeps the language alone, from either separator: "pt_BR" gives "pt", "zh-Hans" gives "zh".
    // The time format below uses the full name instead, since regions sharing a language can write
    // the hour differently.
    const QString language = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (skeleton == "jm"_L1) {
        return QLocale(localeName).timeFormat(QLocale::ShortFormat);
    }
    if (skeleton == "EEE"_L1) {
        return u"ddd"_s;
    }
    if (language == "de"_L1) {
        return u"d. MMM"_s;
    }
    if (language == "ja"_L1 || language == "zh"_L1) {
        return u"M月d日"_s;
    }
    if (language == "ko"_L1) {
        return u"MMM d일"_s;
    }
    if (language == "en"_L1) {
        return u"MMM d"_s;
    }
    // Day before month for the remaining languages, such as Spanish or French.
    return u"d MMM"_s;
}

// Makes a text of any JSON value without failing, so an odd suggestion does not cost the whole
// score. Arrays and objects come out as "null".
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // Whole numbers print without exponent or fraction: 3 gives "3". The bound stays below
            // 2^53, where doubles hold whole numbers exactly and the cast fits; others get 17
            // digits, enough to identify the double.
            return d == std::trunc(d) && std::abs(d) < 9e15 ? QString::number(qint64(d))
                                                            : QString::number(d, 'g', 17);
        }
        case QJsonValue::Bool:
            return value.toBool() ? u"true"_s : u"false"_s;
        default:
            return u"null"_s;
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. A new key
// whose label is more than itself with a capital first letter also needs a case in genreLabel.
const QStringList& worldGenres() {
    static const QStringList genres{u"fantasy"_s, u"scifi"_s,       u"romance"_s, u"horror"_s, u"adventure"_s,
                                    u"mystery"_s, u"sliceoflife"_s, u"fandom"_s,  u"anime"_s,  u"action"_s,
                                    u"drama"_s,   u"comedy"_s,      u"other"_s};
    return genres;
}

const QList<QPair<QString, QString>>& worldLanguages() {
    static const QList<QPair<QString, QString>> languages{{u"en"_s, u"English"_s},   {u"es"_s, u"Español"_s},
                                                          {u"pt"_s, u"Português"_s}, {u"fr"_s, u"Français"_s},
                                                          {u"de"_s, u"Deutsch"_s},   {u"it"_s, u"Italiano"_s},
                                                          {u"ru"_s, u"Русский"_s},   {u"ja"_s, u"日本語"_s},
                                                          {u"ko"_s, u"한국어"_s},    {u"zh"_s, u"中文"_s}};
    return languages;
}

// The match is case-sensitive: "fantasy" is a genre, "Fantasy" is not.
bool isWorldGenre(const QString& key) {
    return worldGenres().contains(key);
}

bool isWorldLanguage(const QString& code) {
    return std::any_of(worldLanguages().begin(), worldLanguages().end(),
                       [&](const auto& entry) { return entry.first == code; });
}

// Works for unknown keys too: "noir" becomes "Noir". The labels are fixed English and do not go
// through AppLocalizations.
QString genreLabel(const QString& key) {
    if (key == "scifi"_L1) {
        return u"Sci-Fi"_s;
    }
    if (key == "sliceoflife"_L1) {
        return u"Slice of Life"_s;
    }
    if (key.isEmpty()) {
        return key;
    }
    return key.left(1).toUpper() + key.mid(1);
}

// An unlisted code is returned as it is, so there is still something to show.
QString languageLabel(const QString& code) {
    for (const auto& [known, name] : worldLanguages()) {
        if (known == code) {
            return name;
        }
    }
    return code;
}

namespace world_wire {

std::optional<qint64> integer(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const std::optional<qint64> n = wire::wholeNumber(value);
    if (!n) {
        throw WorldReadError(u"\"%1\" is not a whole number"_s.arg(key));
    }
    return n;
}

// Unlike `integer`, refuses negatives and anything beyond 32 bits, so the result fits an int
// without wrapping.
std::optional<int> count(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const std::optional<int> n = wire::countInt(value);
    if (!n) {
        throw WorldReadError(u"\"%1\" is not a count"_s.arg(key));
    }
    return n;
}

// Whole numbers pass as well, because QJsonValue reports them as doubles too.
std::optional<double> real(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        throw WorldReadError(u"\"%1\" is not a number"_s.arg(key));
    }
    return value.toDouble();
}

std::optional<QDateTime> epoch(const QJsonObject& json, const QString& key, bool strict) {
    const QJsonValue value = json.value(key);
    // Comes before the strict check, so 0, 0.5 or -30 means "no time" and does not throw even when
    // strict.
    if (value.isDouble() && value.toDouble() < 1) {
        return std::nullopt;
    }
    const std::optional<QDateTime> at = wire::instantOf(value, wire::EpochUnit::Seconds);
    // A missing or null key is none in both modes; `strict` only decides whether a present value
    // that is no time throws or is none.
    if (!at && strict && !value.isUndefined() && !value.isNull()) {
        throw WorldReadError(u"\"%1\" is not a time"_s.arg(key));
    }
    return at;
}

}  // namespace world_wire

DiscoveryScore DiscoveryScore::fromJson(const QJsonObject& json) {
    using namespace world_wire;
    DiscoveryScore score;
    score.strengthPercent = count(json, u"strength_percent"_s).value_or(0);
    score.completeness = real(json, u"completeness"_s).value_or(0);
    score.activity = real(json, u"activity"_s).value_or(0);
    score.owner = real(json, u"owner"_s).value_or(0);
    const QJsonValue suggestions = json.value("suggestions"_L1);
    if (suggestions.isArray()) {
        for (const QJsonValue& entry : suggestions.toArray()) {
            score.suggestions.append(textOf(entry));
        }
    } else if (!suggestions.isUndefined() && !suggestions.isNull()) {
        throw WorldReadError(u"\"suggestions\" is not a list"_s);
    }
    // Below 1 is no boost; another kind, or a time no date-time holds, fails the read.
    score.boostExpiresAt = epoch(json, u"boost_expires_at"_s, true);
    // Looser than the other fields: anything but a true flag, even a text or a number, reads as
    // false without failing.
    score.isFull = json.value("is_full"_L1) == QJsonValue(true);
    score.boostCostCredits = count(json, u"boost_cost_credits"_s).value_or(10);
    // 172,800 seconds are 48 hours. The lead times below default to 15 minutes (900) and 14 days
    // (1,209,600).
    score.boostDurationSecs = integer(json, u"boost_duration_secs"_s).value_or(172'800);
    score.sessionAt = epoch(json, u"session_at"_s, true);
    score.sessionRsvps = count(json, u"session_rsvps"_s).value_or(0);
    score.sessionCostCredits = count(json, u"session_cost_credits"_s).value_or(10);
    score.sessionMinLeadSecs = integer(json, u"session_min_lead_secs"_s).value_or(900);
    score.sessionMaxLeadSecs = integer(json, u"session_max_lead_secs"_s).value_or(1'209'600);
    return score;
}

// Only the expiry changes; strength and the other figures stay as last read.
DiscoveryScore DiscoveryScore::withBoostExpiry(const QDateTime& expiresAt) const {
    DiscoveryScore copy = *this;
    copy.boostExpiresAt = expiresAt;
    return copy;
}

ScheduledSession ScheduledSession::fromJson(const QJsonObject& json, const QDateTime& now) {
    using namespace world_wire;
    ScheduledSession session;
    // A start that is missing, null or below 1 becomes `now`; a present value of another kind
    // throws.
    session.sessionAt = epoch(json, u"session_at"_s, true).value_or(now);
    session.creditsSpent = count(json, u"credits_spent"_s).value_or(0);
    // Read for their kind only: the client keeps neither.
    count(json, u"session_rsvps"_s);
    integer(json, u"new_balance"_s);
    return session;
}

QString formatBoostRemaining(const AppLocalizations& texts, qint64 remainingMs) {
    // Negative time counts as 0 and part minutes are cut. 12,000,000 ms are 200 minutes, shown as
    // 3 hours 20 minutes; 30,000 ms are 0 minutes, raised to 1 below so that the text never says
    // 0.
    const qint64 minutes = std::max<qint64>(0, remainingMs) / 60000;
    if (minutes < 60) {
        return texts.durationMinutes(std::max<qint64>(1, minutes));
    }
    return texts.durationHoursMinutes(minutes / 60, minutes % 60);
}

// Tries the wordings from most to least urgent, and the order matters: a start 20 minutes away but
// past midnight gives the minutes, not "tomorrow". Both times are made local first, because the
// day is judged by the user's calendar.
QString sessionWhen(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now) {
    const QDateTime start = time.toLocalTime();
    const QDateTime seen = now.toLocalTime();
    const bool started = start <= seen;
    if (started && seen < start.addSecs(kLiveSecs)) {
        return texts.sessionLiveNow();
    }
    if (!started) {
        // Part minutes are cut: 59 minutes 59 seconds gives 59, and a start 30 seconds away gives
        // 1. From 60 minutes on, the clock time is used.
        const qint64 minutes = seen.msecsTo(start) / 60000;
        if (minutes < 60) {
            return texts.sessionStartsInMinutes(std::max<qint64>(1, minutes));
        }
    }
    const QString locale = texts.localeName();
    const QString clock = dateFormat(patternOf(u"jm"_s, locale), locale).format(start);
    // Counts calendar dates, not spans of 24 hours: from 22:00 to 01:00 is one day. A session that
    // ended earlier today is 0 and still gets the "today" wording.
    const qint64 days = seen.date().daysTo(start.date());
    if (days == 0) {
        return texts.sessionTodayAt(clock);
    }
    if (days == 1) {
        return texts.sessionTomorrowAt(clock);
    }
    // Stops at 6 because a start 7 days ahead falls on today's weekday, and its name alone would
    // mislead.
    if (days >= 2 && days <= 6) {
        return dateFormat(patternOf(u"EEE"_s, locale), locale).format(start) + QLatin1Char(' ') + clock;
    }
    // Serves starts a week or more ahead as well as those on an earlier date, where `days` is
    // negative.
    return dateFormat(patternOf(u"MMMd"_s, locale), locale).format(start) + u", "_s + clock;
}

}  // namespace zt
