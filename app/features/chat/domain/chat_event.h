#pragma once
// What a system line of a chat reports: joins and leaves, renames, switched settings, sessions,
// characters, threads, game moves, roles and moderator deletions. The line's author is the actor.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

enum class ChatEventKind {
    chatCreated,
    memberJoined,
    memberLeft,
    memberRemoved,
    titleChanged,
    descriptionChanged,
    storyChanged,
    pictureChanged,
    worldListing,
    public_,  // wire "public"
    nsfw,
    moderationNsfw,
    aiCharacters,
    sessionScheduled,
    sessionCancelled,
    charactersAdded,
    charactersRemoved,
    startedFrom,
    narratorForEveryone,
    game,
    roleGiven,
    roleTaken,
    messageDeleted,
};

QString chatEventKindWire(ChatEventKind kind);
// The kind of an exact wire name, else none.
std::optional<ChatEventKind> chatEventKindFromWire(const QString& wire);

struct ChatEventCharacter {
    QString id;                   // never empty
    std::optional<QString> name;  // none when blank
    bool ai = false;

    QJsonObject toJson() const;
    bool operator==(const ChatEventCharacter&) const = default;
};

struct ChatEventRole {
    QString id;
    QString name;                  // trimmed, never empty
    std::optional<QString> color;  // as the service writes it

    static std::optional<ChatEventRole> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    bool operator==(const ChatEventRole&) const = default;
};

enum class GameLineEvent { joined, banked, farkled, timedOut, won };

QString gameLineEventWire(GameLineEvent event);
std::optional<GameLineEvent> gameLineEventFromWire(const QJsonValue& value);

// A Farkle move reported by a system line.
struct GameLine {
    GameLineEvent event = GameLineEvent::joined;
    std::optional<qint64> points;  // farkled: none or below 1 means nothing was lost
    std::optional<qint64> total;
    std::optional<QString> card;  // carried back unchanged

    // Banked lines need points and total, won lines a total.
    static std::optional<GameLine> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    bool operator==(const GameLine&) const = default;
};

struct ChatEvent {
    ChatEventKind kind = ChatEventKind::chatCreated;
    std::optional<QString> targetId;
    std::optional<QString> targetName;
    QList<ChatEventCharacter> characters;
    std::optional<QString> title;  // the new title; for startedFrom, the origin chat's title
    std::optional<bool> on;
    std::optional<QDateTime> at;  // a session's time, whole seconds
    std::optional<QString> via;   // carried back unchanged
    std::optional<GameLine> game;
    std::optional<ChatEventRole> role;

    // None for anything but an object with a known kind that is complete for that kind; thread events
    // are dropped while the threads feature is off. Never throws.
    static std::optional<ChatEvent> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    bool operator==(const ChatEvent&) const = default;
};

}  // namespace zt
