#pragma once
// Reactions of members to a line: per user, the reaction keys that user gave, oldest first. A key is a
// Unicode emoji as typed, or a custom emoji code (":e:<id>:", or ":s:<id>:" for one sent as a sticker).

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace zt {

// The reactions of one message: user id to that user's keys, oldest first, without repeats. Users keep
// the order in which they were added; equality ignores that order, as a map's does.
class ReactionMap {
public:
    using Entry = std::pair<QString, QStringList>;

    ReactionMap() = default;

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    const QList<Entry>& entries() const { return entries_; }
    bool contains(const QString& userId) const { return indexOf(userId) >= 0; }
    // The user's keys; empty when the user has none.
    QStringList value(const QString& userId) const;

    // Replaces the user's keys in place, or appends the user. An empty list is stored as given
    // (writers skip such users where the wire form asks).
    void insert(const QString& userId, const QStringList& keys);
    void remove(const QString& userId);

    bool operator==(const ReactionMap& other) const;

private:
    qsizetype indexOf(const QString& userId) const;
    QList<Entry> entries_;
};

// The default quick reactions, in order.
QStringList defaultQuickReactions();

// Reads "all_reactions" (user id to a list of keys, or to a single key) and the legacy "reactions"
// (user id to the last key), which only adds users that "all_reactions" lacks. Never fails; a
// malformed entry drops only itself.
ReactionMap reactionsFromJson(const QJsonValue& all, const QJsonValue& legacy = QJsonValue());

// The map written as "all_reactions", and the legacy "reactions" (each user's last key).
QJsonValue reactionsToJson(const ReactionMap& reactions);
QJsonValue latestReactionsToJson(const ReactionMap& reactions);

// User id to that user's last key; users without keys are left out.
QList<std::pair<QString, QString>> latestReactions(const ReactionMap& reactions);

// The map with the user's `reaction` removed and, when adding, appended last; the user's entry moves
// to the end, and a user left without keys is removed. The input is not changed.
ReactionMap withReaction(const ReactionMap& reactions, const QString& userId, const QString& reaction,
                         bool add);

struct ReactionGroup {
    QString reaction;
    QStringList userIds;  // sorted
    bool operator==(const ReactionGroup&) const = default;
};

// Groups by key: most users first, ties by the key's code-unit order.
QList<ReactionGroup> groupReactions(const ReactionMap& reactions);

// What the hold menu offers: up to two of my own keys outside the quick row, then the quick row (the
// recent keys followed by the defaults, six distinct keys).
QStringList offeredReactions(const QStringList& mine, const QStringList& recent);

QString stickerReaction(const QString& emojiId);
QString customEmojiReaction(const QString& emojiId);

// The custom emoji id a key names (as written), when the whole key is a custom emoji code.
std::optional<QString> reactionEmojiId(const QString& reaction);

}  // namespace zt
