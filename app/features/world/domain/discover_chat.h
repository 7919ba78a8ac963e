#pragma once
// What the World feed is made of: a public chat as listed (`DiscoverChat`, read by
// `DiscoverChatModel::fromJson`), one page of the feed, one of the user's own sessions and the four
// orders of the feed. The client never writes a listing back.
//
//     const DiscoverFeedPage page = DiscoverFeedPage::fromJson(answer);   // throws WorldReadError
//     for (const DiscoverChat& chat : page.items) if (chat.isSessionLiveAt(now)) …
//
// Reading is strict by kind: a key present with a value of the wrong kind (a text where a number is
// expected, a number where a flag is) fails the whole read; a missing key or a null takes the default.
// A listing without "chat_id" fails, and with it the whole page.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

struct DiscoverChat {
    QString chatId;
    QString title;
    QString description;
    std::optional<QString> thumbnail;  // an empty text reads as none
    std::optional<QString> language;
    std::optional<QString> genre;
    bool mature = false;
    int maxParticipants = 0;
    int activeParticipantCount = 0;
    int messageCount = 0;
    QString ownerUserId;
    QString ownerUsername;  // sanitised: "Unknown" for a missing, blank or id-shaped name
    bool isOwn = false;
    std::optional<QDateTime> boostExpiresAt;
    std::optional<QString> tagline;
    std::optional<QString> nameplate;
    bool isFull = false;
    QDateTime createdAt;  // epoch second 0 when missing or unreadable
    std::optional<QDateTime> sessionAt;
    int sessionRsvps = 0;
    bool going = false;
    bool isMember = false;
    int threadCount = 0;

    // Only `going` and `sessionRsvps` replaced.
    DiscoverChat withRsvp(bool going, int rsvps) const;
    bool isBoostedAt(const QDateTime& now) const { return boostExpiresAt && *boostExpiresAt > now; }
    bool isSessionAheadAt(const QDateTime& now) const { return sessionAt && *sessionAt > now; }
    // From the start (inclusive) for three hours (exclusive).
    bool isSessionLiveAt(const QDateTime& now) const;

    bool operator==(const DiscoverChat&) const = default;
};

struct DiscoverChatModel {
    static DiscoverChat fromJson(const QJsonObject& json);
};

struct DiscoverFeedPage {
    QList<DiscoverChat> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    static DiscoverFeedPage fromJson(const QJsonObject& json);
    bool operator==(const DiscoverFeedPage&) const = default;
};

// One of the signed-in user's own upcoming sessions; a start that does not read is `now`.
struct MySession {
    QString chatId;
    QString title;
    QDateTime sessionAt;

    static MySession fromJson(const QJsonObject& json, const QDateTime& now);
    bool operator==(const MySession&) const = default;
};

enum class DiscoverSort { hot, upcoming, recent, random };

// "hot", "upcoming", "recent", "random".
QString wireName(DiscoverSort sort);

}  // namespace zt
