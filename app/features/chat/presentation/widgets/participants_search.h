#pragma once
// Ordering and filtering the people of a chat: the base name order, the sorts of the participants
// section, the search match (names, role names, character names) and the per-chat memory of the
// chosen sort. Pure functions over what the caller hands in; nothing asks a service.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/roles/domain/chat_roles.h"

namespace zt {

class AppLocalizations;

enum class ParticipantSort { role, name, recentlyActive, newest, leastActive };

// "ParticipantSort.<member>".
QString participantSortName(ParticipantSort sort);
QString participantSortLabel(const AppLocalizations& texts, ParticipantSort sort);

// The participant with `pinnedId` first, then the named ones, then those with a blank name; within
// each by the name's sort key, then by user id.
QList<ChatParticipant> participantsInOrder(const QList<ChatParticipant>& participants,
                                           const QString& pinnedId);

// Trimmed, one leading "@" dropped and trimmed again.
QString participantQuery(const QString& text);
// An empty query matches everybody; else the name, then a role name, then a character name contains
// it (case and accents ignored).
bool participantMatches(const QString& query, const QStringList& characterNames, const QString& name,
                        const QStringList& roleNames);
// Owner id to the names of their characters, in the given order; unnamed characters add nothing.
QHash<QString, QStringList> characterNamesByOwner(
    const QList<ChatCharacter>& characters,
    const std::function<std::optional<QString>(const QString&)>& nameOf);
// At least two participants have a join time.
bool participantsHaveJoinTimes(const QList<ChatParticipant>& participants);

// A new list in the sort's order; ties keep the base name order. The activity sorts without an
// activity map fall back to the role order; `pinOwner` keeps the owner first when least active.
QList<ChatParticipant> participantsSorted(
    const QList<ChatParticipant>& participants, ParticipantSort sort, const QString& ownerId,
    const std::optional<ChatRoles>& roles,
    const std::optional<QHash<QString, qint64>>& activity = std::nullopt, bool pinOwner = true);

// The sort chosen per chat for as long as the process runs.
class ParticipantSortMemory {
public:
    ParticipantSortMemory() = delete;
    // The remembered sort, role when none.
    static ParticipantSort of(const QString& chatId);
    static ParticipantSort set(const QString& chatId, ParticipantSort sort);
};

}  // namespace zt
