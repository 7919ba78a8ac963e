#pragma once
// The sentence of a chat event line in the reader's language, seen from the reader ("You joined"
// against "Ann joined"), the sentence of a grouped run of joins or leaves ("Ann, Bob and Cid
// joined"), the time phrase of sessions, and the people and characters a line names.
//
//     ChatLineText text{l10n, me, u"en_US"_s, userName, characterName};
//     const std::optional<QString> sentence = run ? text.ofRun(*run) : text.of(message);
//
// Names: a participant's username, else the name the message or event carried, else "Unknown User"
// (each passing the username rule); characters by the event's name, else the loaded character's,
// else "Character". Pure values; the clock is the caller's.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "features/chat/domain/message.h"

namespace zt {

class AppLocalizations;

struct ChatLineText {
    const AppLocalizations& l10n;
    std::optional<QString> currentUserId;
    QString localeName = QStringLiteral("en_US");
    std::function<std::optional<QString>(const QString& userId)> userName;
    std::function<std::optional<QString>(const QString& characterId)> characterName;
    std::function<QDateTime()> clock;

    // None unless the message is a system line with an event.
    std::optional<QString> of(const Message& message) const;
    // None for an empty run; a run of two or more people joining or leaving is one sentence.
    std::optional<QString> ofRun(const QList<Message>& run) const;
    // "Sat, Dec 19 3:04 PM"; the year only for another year than now.
    QString when(const QDateTime& time) const;
    QString characters(const QStringList& names) const;
    QString people(const QStringList& names) const;

    // The actor of a message, and a target named by id with a fallback name.
    QString person(const QString& userId, const std::optional<QString>& carried) const;
};

// Whom a line names: for a single line its actor (none for moderation lines) and, for removals and
// roles, the target; for a run, each message's author with the time of their line; first mention wins.
struct ChatLinePerson {
    QString userId;
    std::optional<QString> username;
    std::optional<QDateTime> at;
    bool operator==(const ChatLinePerson&) const = default;
};

struct ChatLineDetails {
    QList<ChatLinePerson> people;
    QList<ChatEventCharacter> characters;

    static ChatLineDetails of(const Message& message, const std::optional<QList<Message>>& run);
    bool operator==(const ChatLineDetails&) const = default;
};

}  // namespace zt
