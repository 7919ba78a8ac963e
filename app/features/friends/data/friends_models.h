#pragma once
// The values and failures of the friends feature: friends and blocked people, friend requests, the
// lookup answer and the friends' rosters with their characters. Immutable values read from the
// friends interface; a read throws JsonTypeError when a required key is missing or of another kind.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace zt {

struct Friend {
    QString userId;
    QString username;
    std::optional<QString> picture;
    qint64 since = 0;  // epoch seconds; for a blocked person the time of blocking

    // `sinceKey`: "since" for friends, "blocked_at" for blocked people.
    static Friend fromJson(const QJsonObject& json, QLatin1StringView sinceKey);
    Friend withUsername(const QString& name) const;
    bool operator==(const Friend&) const = default;
};

struct FriendRequest {
    QString userId;
    QString username;
    std::optional<QString> picture;
    QString direction;  // kept as the service sends it
    qint64 createdAt = 0;

    static FriendRequest fromJson(const QJsonObject& json);
    FriendRequest withUsername(const QString& name) const;
    bool operator==(const FriendRequest&) const = default;
};

struct FriendRequestsResult {
    QList<FriendRequest> received;
    QList<FriendRequest> sent;
    bool operator==(const FriendRequestsResult&) const = default;
};

struct UserLookupResult {
    QString userId;
    QString username;
    static UserLookupResult fromJson(const QJsonObject& json);
    bool operator==(const UserLookupResult&) const = default;
};

struct FriendCharacter {
    QString characterId;
    QString name;
    QString tag;
    std::optional<QString> avatarImageId;
    // The owner's fields, repeated on each character.
    QString userId;
    QString username;
    std::optional<QString> picture;
    bool operator==(const FriendCharacter&) const = default;
};

struct FriendRoster {
    QString userId;
    QString username;
    std::optional<QString> picture;
    QList<FriendCharacter> characters;

    static FriendRoster fromJson(const QJsonObject& json);
    bool operator==(const FriendRoster&) const = default;
};

// A refusal of the friends interface; its text is the message itself (English, as the service or
// the client words it).
class FriendsException : public std::exception {
public:
    explicit FriendsException(QString message);
    const QString& message() const { return message_; }
    QString toString() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// Accepting or rejecting a request the service no longer has (404).
class FriendRequestGone : public std::exception {
public:
    static QString text() { return QStringLiteral("Friend request no longer exists"); }
    const char* what() const noexcept override { return "Friend request no longer exists"; }
};

// The lookup found nobody (404).
class UserNotFoundException : public std::exception {
public:
    static QString text() { return QStringLiteral("No user found with that identifier"); }
    const char* what() const noexcept override { return "No user found with that identifier"; }
};

// The text form of a friends failure: the message of a FriendsException, the fixed texts of the two
// other kinds, else the failure's own text.
QString friendsFailureText(const std::exception_ptr& failure);

}  // namespace zt
