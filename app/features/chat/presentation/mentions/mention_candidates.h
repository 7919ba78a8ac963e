#pragma once
// Who can be mentioned in a group chat, in the order the mention picker offers them.
//
//     const MentionCandidates found = mentionCandidates(chatCharacters, characterOf, me, participants,
//     u"ro"_s); found.people;       // other active participants whose name matches, "Rowan" before "Aaron"
//     found.characters;   // the chat's loaded characters whose name matches
//
// Names that begin with the query come first, then the rest, each group by sort key. The signed-in
// user is never a person to mention; their characters are. People without a usable name (missing,
// blank, shaped like a user id) and characters not loaded yet are left out. Pure.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/mention.h"

class QKeyEvent;

namespace zt {

struct ComposerKey;

// What the candidates read of a character: its name and its avatar picture's id.
struct CandidateCharacter {
    QString name;
    std::optional<QString> avatarImageId;
};

// The character of an id as far as it is known now; none while it is not loaded.
using CandidateCharacterLookup = std::function<std::optional<CandidateCharacter>(const QString& characterId)>;

struct MentionCandidate {
    Mention mention;                       // no owner user id is set
    std::optional<QString> picture;        // a person's profile picture
    std::optional<QString> avatarImageId;  // a character's avatar
    std::optional<QString> ownerName;      // the player of a character played by a person
    std::optional<QString> ownerPicture;
    bool mine = false;  // a character of the signed-in user
    bool isAi = false;

    const QString& name() const { return mention.name; }
    bool operator==(const MentionCandidate&) const = default;
};

struct MentionCandidates {
    QList<MentionCandidate> characters;
    QList<MentionCandidate> people;
    bool isEmpty() const { return characters.isEmpty() && people.isEmpty(); }
    bool operator==(const MentionCandidates&) const = default;
};

MentionCandidates mentionCandidates(const QList<ChatCharacter>& characters,
                                    const CandidateCharacterLookup& characterOf,
                                    const std::optional<QString>& myUserId,
                                    const QList<ChatParticipant>& participants, const QString& query);

// The picker's reading of a key event.
enum class MentionKey { up, down, pick, close, pass };

// Arrows and Escape act on press and repeat; Enter, numpad Enter and Tab pick on press only.
MentionKey mentionKeyOf(const ComposerKey& event);

}  // namespace zt
