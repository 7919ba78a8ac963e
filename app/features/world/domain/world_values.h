#pragma once
// The shared values and texts of World listings: the genres and languages a chat is listed under,
// a chat's discovery score with the terms of boosts and sessions, the answer to scheduling a
// session, and the two time texts (a boost's time left and when a session takes place).
//
//     const DiscoveryScore score = DiscoveryScore::fromJson(answer);   // throws WorldReadError
//     if (score.isBoostedAt(now)) label = formatBoostRemaining(texts, now.msecsTo(*score.boostExpiresAt));
//     line = sessionWhen(texts, listing.sessionAt.value(), now);
//
// Readers are strict where the wire is: a number or list key present with another kind fails the
// whole read with WorldReadError (callers turn it into their own failure). Times on the wire are epoch
// seconds and come back as local date-times. Nothing here holds state.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace zt {

class AppLocalizations;

// A World answer that does not read.
class WorldReadError : public std::runtime_error {
public:
    explicit WorldReadError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The thirteen genre keys in their fixed order (stored in a chat's settings, sent as `genre`).
const QStringList& worldGenres();
// The ten World language codes with their own names, in their fixed order.
const QList<QPair<QString, QString>>& worldLanguages();
bool isWorldGenre(const QString& key);
bool isWorldLanguage(const QString& code);

// "Sci-Fi", "Slice of Life", else the key with its first character upper-cased ("" stays "").
QString genreLabel(const QString& key);
// The language's own name; a code outside the list is answered as it is.
QString languageLabel(const QString& code);

// The World readers' numbers, on the app's checked readers (features/chat/domain/json_values.h): a
// number is read exactly or fails as a value of another kind does.
namespace world_wire {
// A whole JSON number within 64 bits; none when absent or null; WorldReadError for anything else
// (another kind, a fraction, a number beyond 64 bits).
std::optional<qint64> integer(const QJsonObject& json, const QString& key);
// A count or a number of credits: a whole JSON number from 0 up within 32 bits; none when absent or
// null; WorldReadError for anything else.
std::optional<int> count(const QJsonObject& json, const QString& key);
std::optional<double> real(const QJsonObject& json, const QString& key);
// Epoch seconds of 1 and above as a local date-time (fractions kept to the millisecond); none for less.
// A value of another kind or beyond what a date-time holds fails when `strict`, else reads as none.
std::optional<QDateTime> epoch(const QJsonObject& json, const QString& key, bool strict);
}  // namespace world_wire

// How strongly one chat ranks in World and the terms of its boosts and sessions.
struct DiscoveryScore {
    int strengthPercent = 0;
    double completeness = 0;
    double activity = 0;
    double owner = 0;
    QStringList suggestions;
    std::optional<QDateTime> boostExpiresAt;
    bool isFull = false;
    int boostCostCredits = 10;
    qint64 boostDurationSecs = 172'800;
    std::optional<QDateTime> sessionAt;
    int sessionRsvps = 0;
    int sessionCostCredits = 10;
    qint64 sessionMinLeadSecs = 900;
    qint64 sessionMaxLeadSecs = 1'209'600;

    static DiscoveryScore fromJson(const QJsonObject& json);
    bool isBoostedAt(const QDateTime& now) const { return boostExpiresAt && *boostExpiresAt > now; }
    DiscoveryScore withBoostExpiry(const QDateTime& expiresAt) const;

    bool operator==(const DiscoveryScore&) const = default;
};

// The answer to scheduling a session; a missing start reads as `now`.
struct ScheduledSession {
    QDateTime sessionAt;
    int creditsSpent = 0;

    static ScheduledSession fromJson(const QJsonObject& json, const QDateTime& now);
    bool operator==(const ScheduledSession&) const = default;
};

// The time left of a boost: negative counts as zero; under an hour "<m>m" (at least 1), else "<h>h <m>m".
QString formatBoostRemaining(const AppLocalizations& texts, qint64 remainingMs);

// When a session takes place, seen at `now`: "Happening now" from its start for three hours, "Starts
// in <m> min" under an hour ahead, then today, tomorrow, the weekday (2 to 6 days) or month and day,
// each with the clock time. Days are calendar days of the local calendar, so a change to or from
// daylight saving time does not move a session to another day.
QString sessionWhen(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now);

}  // namespace zt
