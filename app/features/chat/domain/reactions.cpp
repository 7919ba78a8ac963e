/*
 * Holds each user's reaction keys for one message, converts them to and from JSON, and derives the
 * grouped view and the row of keys on offer. Input passes through reactionsFromJson, which drops
 * malformed, empty and repeated keys before they reach the map. Changes go through withReaction,
 * which builds a new map and puts the newest key last; the legacy form relies on that order, as it
 * carries just the last key. The map is a list of pairs, so users keep a stable order that
 * equality ignores.
 */
#include "features/chat/domain/reactions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "features/chat/domain/message_text.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// An absent user and a user stored with an empty list give the same result here; contains() tells
// them apart.
QStringList ReactionMap::value(const QString& userId) const {
    const qsizetype i = indexOf(userId);
    return i < 0 ? QStringList() : entries_.at(i).second;
}

// Looking the user up first keeps one entry per user, which operator== depends on. A known user
// keeps the old position, so moving one to the end takes more than an insert.
void ReactionMap::insert(const QString& userId, const QStringList& keys) {
    const qsizetype i = indexOf(userId);
    if (i >= 0) {
        entries_[i].second = keys;
    } else {
        entries_.append({userId, keys});
    }
}

void ReactionMap::remove(const QString& userId) {
    const qsizetype i = indexOf(userId);
    if (i >= 0) {
        entries_.removeAt(i);
    }
}

// With equal sizes and unique users, finding each of our entries in the other map is enough;
// without the size check, extra users on the other side would go unnoticed. The order of users is
// ignored, but the order of one user's keys counts.
bool ReactionMap::operator==(const ReactionMap& other) const {
    if (entries_.size() != other.entries_.size()) {
        return false;
    }
    for (const Entry& e : entries_) {
        const qsizetype j = other.indexOf(e.first);
        if (j < 0 || other.entries_.at(j).second != e.second) {
            return false;
        }
    }
    return true;
}

qsizetype ReactionMap::indexOf(const QString& userId) const {
    // Reactions come from a handful of users; a linear scan beats hashing at this size.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).first == userId) {
            return i;
        }
    }
    return -1;
}

// The heart includes U+FE0F. Keys are compared exactly, so a heart without it would be a different
// reaction.
QStringList defaultQuickReactions() {
    return {u"\u2764\uFE0F"_s, u"\U0001F602"_s, u"\U0001F62E"_s,
            u"\U0001F622"_s,   u"\U0001F525"_s, u"\U0001F44D"_s};
}

// The full form is read first and the legacy form then fills gaps. Users are added in the
// iteration order of the JSON objects, which says nothing about who reacted first.
ReactionMap reactionsFromJson(const QJsonValue& all, const QJsonValue& legacy) {
    ReactionMap map;
    if (all.isObject()) {
        const QJsonObject o = all.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            QStringList keys;
            const QJsonValue v = it.value();
            if (v.isArray()) {
                const QJsonArray list = v.toArray();
                keys.reserve(list.size());
                for (const QJsonValue& k : list) {
                    if (!k.isString()) {
                        continue;
                    }
                    QString key = k.toString();
                    // Keeps the first of repeated keys: ["a", "b", "a"] becomes a, b.
                    if (!key.isEmpty() && !keys.contains(key)) {
                        keys.append(std::move(key));
                    }
                }
            } else if (v.isString()) {
                QString key = v.toString();
                if (!key.isEmpty()) {
                    keys.append(std::move(key));
                }
            }
            // A user left without a usable key is not stored, so the legacy pass below can still
            // supply one for that user.
            if (!keys.isEmpty()) {
                map.insert(it.key(), keys);
            }
        }
    }
    if (legacy.isObject()) {
        const QJsonObject o = legacy.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const QJsonValue v = it.value();
            if (!v.isString()) {
                continue;
            }
            const QString user = it.key();
            // The legacy value is a single key, so letting it win would cut a full list down to
            // one.
            if (map.contains(user)) {
                continue;
            }
            QString key = v.toString();
            if (!key.isEmpty()) {
                map.insert(user, {std::move(key)});
            }
        }
    }
    return map;
}

// A user with an empty list is written as an empty array, which reactionsFromJson leaves out when
// reading it back.
QJsonValue reactionsToJson(const ReactionMap& reactions) {
    QJsonObject o;
    for (const auto& [user, keys] : reactions.entries()) {
        o.insert(user, QJsonArray::fromStringList(keys));
    }
    return o;
}

// The last key is the newest because withReaction appends there. The check for an empty list must
// come first, as last() needs an element.
QList<std::pair<QString, QString>> latestReactions(const ReactionMap& reactions) {
    QList<std::pair<QString, QString>> out;
    for (const auto& [user, keys] : reactions.entries()) {
        if (!keys.isEmpty()) {
            out.append({user, keys.last()});
        }
    }
    return out;
}

QJsonValue latestReactionsToJson(const ReactionMap& reactions) {
    QJsonObject o;
    for (const auto& [user, key] : latestReactions(reactions)) {
        o.insert(user, key);
    }
    return o;
}

ReactionMap withReaction(const ReactionMap& reactions, const QString& userId, const QString& reaction,
                         bool add) {
    QStringList mine = reactions.value(userId);
    // Removing before appending makes adding a key the user already holds a move to the end: with
    // [a, b], adding a gives [b, a] and no repeat.
    mine.removeAll(reaction);
    if (add) {
        mine.append(reaction);
    }
    // The others are copied first and the user inserted after them. Replacing the keys in a plain
    // copy of the map would leave the user at the old position.
    ReactionMap out;
    for (const auto& [user, keys] : reactions.entries()) {
        if (user != userId) {
            out.insert(user, keys);
        }
    }
    if (!mine.isEmpty()) {
        out.insert(userId, mine);
    }
    return out;
}

// Collects the groups in order of first appearance, with a hash from each key to its group's
// position, and sorts at the end. Sorting any earlier would make the stored positions wrong.
QList<ReactionGroup> groupReactions(const ReactionMap& reactions) {
    QList<ReactionGroup> groups;
    QHash<QString, qsizetype> index;
    for (const auto& [user, keys] : reactions.entries()) {
        // Fresh for each user, so a key repeated in one user's list counts that user once.
        QSet<QString> seen;
        for (const QString& key : keys) {
            if (seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            auto it = index.find(key);
            if (it == index.end()) {
                // The size before the append is the position the new group will take, so this line
                // has to precede the append.
                index.insert(key, groups.size());
                groups.append({key, {user}});
            } else {
                groups[it.value()].userIds.append(user);
            }
        }
    }
    for (ReactionGroup& g : groups) {
        std::sort(g.userIds.begin(), g.userIds.end());
    }
    // Each key has one group, so the tie-break never meets equal keys and the result does not
    // depend on the order of users in the map.
    std::sort(groups.begin(), groups.end(), [](const ReactionGroup& a, const ReactionGroup& b) {
        if (a.userIds.size() != b.userIds.size()) {
            return a.userIds.size() > b.userIds.size();
        }
        return a.reaction < b.reaction;  // QString compares by UTF-16 code units
    });
    return groups;
}

// With recent [r], the quick row is r and the first five defaults, and the sixth default drops
// out. Own keys outside that row come in front, so the result has six to eight entries.
QStringList offeredReactions(const QStringList& mine, const QStringList& recent) {
    constexpr qsizetype kQuick = 6;
    QStringList quick;
    for (const QStringList& source : {recent, defaultQuickReactions()}) {
        for (const QString& key : source) {
            // Leaves the inner loop only; when the recent keys alone fill the row, the pass over
            // the defaults stops at its first key.
            if (quick.size() >= kQuick) {
                break;
            }
            if (!quick.contains(key)) {
                quick.append(key);
            }
        }
    }
    QStringList extras;
    // Takes the first two that qualify, from the front of the list. The quick row must be complete
    // by now, or a key could be offered twice.
    for (const QString& key : mine) {
        if (extras.size() >= 2) {
            break;
        }
        if (!quick.contains(key) && !extras.contains(key)) {
            extras.append(key);
        }
    }
    return extras + quick;
}

QString stickerReaction(const QString& emojiId) {
    return ":s:"_L1 + emojiId + QLatin1Char(':');
}

QString customEmojiReaction(const QString& emojiId) {
    return ":e:"_L1 + emojiId + QLatin1Char(':');
}

std::optional<QString> reactionEmojiId(const QString& reaction) {
    const QRegularExpressionMatch m = customEmojiCode().match(reaction);
    // The match may lie anywhere in the text, so start and length are both checked. Without them a
    // code with an extra "x" after it would pass as a custom emoji.
    if (m.hasMatch() && m.capturedStart(0) == 0 && m.capturedLength(0) == reaction.size()) {
        return m.captured(2);
    }
    return std::nullopt;
}

}  // namespace zt
