/*
 * Builds the picker's lists of people and characters, and turns composer key events into picker
 * actions. Participants are first folded into one entry per user id; that list then serves both as
 * the source of people and as the lookup for a character's player. People and characters pass the
 * same name clean-up and query match, and both lists are sorted last with one shared query key.
 * Nothing is kept between calls.
 */
#include "features/chat/presentation/mentions/mention_candidates.h"

#include <QSet>
#include <algorithm>

#include "core/utils/display_text.h"
#include "core/utils/username_rules.h"
#include "features/chat/presentation/widgets/composer_keys.h"

namespace zt {

namespace {

// Every run of white space as one space, trimmed.
QString tidy(const QString& name) {
    return name.simplified();
}

std::optional<QString> usableName(const QString& username) {
    // Tidying runs after sanitizing, so a result of white space alone also ends up empty and
    // counts as no name.
    const QString name = tidy(sanitizeUsername(username, QString()));
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

// Moves each candidate next to its precomputed key, sorts those, then refills the emptied list.
// For "ro", Rowan goes before Aaron because the prefix flag is compared before the keys. An empty
// query key is a prefix of every key, which leaves plain key order.
void sortCandidates(QList<MentionCandidate>& list, const QString& queryKey) {
    struct Keyed {
        QString key;
        bool prefix;
        MentionCandidate candidate;
    };
    QList<Keyed> keyed;
    keyed.reserve(list.size());
    for (MentionCandidate& c : list) {
        QString key = sortKey(c.name());
        // Must be read before the next statement moves the key away.
        const bool prefix = key.startsWith(queryKey);
        keyed.append({std::move(key), prefix, std::move(c)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) {
            return a.prefix;
        }
        return a.key < b.key;
    });
    list.clear();
    for (Keyed& k : keyed) {
        list.append(std::move(k.candidate));
    }
}

}  // namespace

MentionCandidates mentionCandidates(const QList<ChatCharacter>& characters,
                                    const CandidateCharacterLookup& characterOf,
                                    const std::optional<QString>& myUserId,
                                    const QList<ChatParticipant>& participants, const QString& query) {
    // A repeated user id takes the later entry at the earlier one's place.
    QList<ChatParticipant> indexed;
    // Holds positions rather than pointers, since appending to the list may move its elements.
    QHash<QString, qsizetype> at;
    for (const ChatParticipant& p : participants) {
        const auto it = at.constFind(p.userId);
        if (it != at.constEnd()) {
            indexed[*it] = p;
        } else {
            at.insert(p.userId, indexed.size());
            indexed.append(p);
        }
    }
    // Searches the unfiltered list, so inactive players and the signed-in user are found too. The
    // pointer stays valid because the list no longer changes.
    const auto participantOf = [&](const QString& userId) -> const ChatParticipant* {
        const auto it = at.constFind(userId);
        return it == at.constEnd() ? nullptr : &indexed.at(*it);
    };

    MentionCandidates out;
    for (const ChatParticipant& p : indexed) {
        if (!p.isActive || (myUserId && p.userId == *myUserId)) {
            continue;
        }
        const std::optional<QString> name = usableName(p.username);
        if (!name || !matchesSearch(*name, query)) {
            continue;
        }
        MentionCandidate c;
        c.mention = {MentionKind::user, p.userId, *name, std::nullopt};
        c.picture = p.profilePicture;
        out.people.append(std::move(c));
    }

    QSet<QString> seen;
    for (const ChatCharacter& cc : characters) {
        if (seen.contains(cc.characterId)) {
            continue;
        }
        seen.insert(cc.characterId);
        const std::optional<CandidateCharacter> character =
            characterOf ? characterOf(cc.characterId) : std::nullopt;
        const QString name = character ? tidy(character->name) : QString();
        if (name.isEmpty() || !matchesSearch(name, query)) {
            continue;
        }
        MentionCandidate c;
        c.mention = {MentionKind::character, cc.characterId, name, std::nullopt};
        // Safe to dereference: a missing character gave an empty name and was skipped above.
        c.avatarImageId = character->avatarImageId;
        c.isAi = cc.isAi;
        if (!cc.isAi) {
            if (const ChatParticipant* player = participantOf(cc.ownerId)) {
                c.ownerName = usableName(player->username);
                c.ownerPicture = player->profilePicture;
            }
            c.mine = myUserId && cc.ownerId == *myUserId;
        }
        out.characters.append(std::move(c));
    }

    const QString queryKey = searchKey(query.trimmed());
    sortCandidates(out.people, queryKey);
    sortCandidates(out.characters, queryKey);
    return out;
}

MentionKey mentionKeyOf(const ComposerKey& event) {
    if (event.phase == KeyPhase::up) {
        return MentionKey::pass;
    }
    switch (event.key) {
        case Qt::Key_Down:
            return MentionKey::down;
        case Qt::Key_Up:
            return MentionKey::up;
        case Qt::Key_Escape:
            return MentionKey::close;
        default:
            break;
    }
    // Has to follow the switch, or held arrows would stop moving the selection.
    if (event.phase == KeyPhase::repeat) {
        return MentionKey::pass;
    }
    if (event.isEnter() || event.key == Qt::Key_Tab) {
        return MentionKey::pick;
    }
    return MentionKey::pass;
}

}  // namespace zt
