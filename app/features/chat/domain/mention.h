#pragma once
// Mentions of chat members and characters in a message: the "@" + name tokens of the text and the
// values that say whom each name means.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

enum class MentionKind { user, character };

QString mentionKindName(MentionKind kind);

struct Mention {
    MentionKind kind = MentionKind::user;
    QString id;                     // the user id, or the character id
    QString name;                   // as written after "@"; never blank
    std::optional<QString> userId;  // for a character: the user who plays it, as the service fills it in

    // "@" followed by the name.
    QString token() const { return QLatin1Char('@') + name; }

    // For a user mention of that id, or for any mention whose player is that user.
    bool isFor(const std::optional<QString>& someUserId) const;

    static std::optional<Mention> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    bool operator==(const Mention&) const = default;
};

// A message carries at most this many mentions.
inline constexpr int kMaxMentions = 20;

// The readable mentions of a JSON list, first of each (kind, id), at most 20; empty for a non-list.
QList<Mention> mentionsFromJson(const QJsonValue& json);

// The mentions whose token stands in the text as a whole word, in the given order.
QList<Mention> mentionsIn(const QString& text, const QList<Mention>& mentions);

// Whether a line of another author mentions `me` by a token that stands in its text.
bool mentionsMe(const std::optional<QString>& me, const QList<Mention>& mentions, const QString& authorId,
                const QString& text);

struct MentionPiece {
    std::optional<Mention> mention;  // none for plain text
    QString text;
    bool operator==(const MentionPiece&) const = default;
};

// The text cut into plain pieces and mention pieces; longer tokens win over shorter ones they contain
// ("@Ann Lee" over "@Ann").
QList<MentionPiece> splitMentions(const QString& text, const QList<Mention>& mentions);

// True unless a word character (letter, mark, number or underscore) stands right before `position`.
bool startsMention(const QString& text, qsizetype position);

// The start of the first whole-word occurrence of `token` at or after `from`, or -1.
qsizetype findWholeWord(const QString& text, const QString& token, qsizetype from = 0);

}  // namespace zt
