/*
 * Orders and searches a chat's participants and remembers the chosen order for each chat.
 * participantsSorted starts from the name order of participantsInOrder and sorts it stably by the
 * chosen key, so people with equal keys stay in name order. Searching cleans the typed text with
 * participantQuery and tries the name, the role names and the character names. The remembered
 * orders sit in one hash shared by the whole process, without a lock, and are gone when it ends.
 */
#include "features/chat/presentation/widgets/participants_search.h"

#include <algorithm>

#include "core/utils/display_text.h"
#include "features/chat/activity/chat_activity.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// Sorts a copy of `base` stably by `before`; equal keys keep their place in `base`.
template <typename Less>
QList<ChatParticipant> stablySorted(QList<ChatParticipant> base, Less before) {
    std::stable_sort(base.begin(), base.end(), before);
    return base;
}

// Lower ranks come first, and -1 puts the owner ahead of rank 0. Without roles all others tie at
// 0, which leaves the owner first and the rest by name.
int rankIn(const ChatParticipant& participant, const QString& ownerId,
           const std::optional<ChatRoles>& roles) {
    if (participant.userId == ownerId) {
        return -1;
    }
    if (!roles || roles->isEmpty()) {
        return 0;
    }
    return roles->rankOf(participant.userId);
}

bool matches(const QString& text, const QString& query) {
    return matchesSearch(text, query, true);
}

}  // namespace

QString participantSortName(ParticipantSort sort) {
    switch (sort) {
        case ParticipantSort::role:
            return QStringLiteral("ParticipantSort.role");
        case ParticipantSort::name:
            return QStringLiteral("ParticipantSort.name");
        case ParticipantSort::recentlyActive:
            return QStringLiteral("ParticipantSort.recentlyActive");
        case ParticipantSort::newest:
            return QStringLiteral("ParticipantSort.newest");
        case ParticipantSort::leastActive:
            break;
    }
    // Also the answer for a value outside the enum, so every path returns a string.
    return QStringLiteral("ParticipantSort.leastActive");
}

QString participantSortLabel(const AppLocalizations& texts, ParticipantSort sort) {
    switch (sort) {
        case ParticipantSort::role:
            return texts.participantsSortRole();
        case ParticipantSort::name:
            return texts.participantsSortName();
        case ParticipantSort::recentlyActive:
            return texts.participantsSortRecent();
        case ParticipantSort::newest:
            return texts.participantsSortNewest();
        case ParticipantSort::leastActive:
            break;
    }
    return texts.activityLeastActiveFirst();
}

// Group 0 is the pinned person, 1 those with a name, 2 those whose name is blank. With Zoe pinned,
// the names Ann, blank, Zoe come out as Zoe, Ann, blank.
QList<ChatParticipant> participantsInOrder(const QList<ChatParticipant>& participants,
                                           const QString& pinnedId) {
    struct Keyed {
        int group;
        QString key;
        const ChatParticipant* participant;
    };
    QList<Keyed> keyed;
    keyed.reserve(participants.size());
    for (const ChatParticipant& p : participants) {
        // An empty pinnedId pins nobody, even if a participant's own id is empty.
        const bool pinned = !pinnedId.isEmpty() && p.userId == pinnedId;
        const int group = pinned ? 0 : (p.username.trimmed().isEmpty() ? 2 : 1);
        // The sort key is made once per person rather than in each comparison. The pointer refers
        // into `participants`, which must stay unchanged until the copies are made below.
        keyed.append({group, sortKey(p.username), &p});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        if (const int byKey = a.key.compare(b.key); byKey != 0) {
            return byKey < 0;
        }
        // The user id settles equal names, so the result does not depend on the order of the
        // input.
        return a.participant->userId < b.participant->userId;
    });
    QList<ChatParticipant> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& k : keyed) {
        ordered.append(*k.participant);
    }
    return ordered;
}

// " @ ann " becomes "ann". Only one leading @ is removed, so "@@ann" becomes "@ann", and a lone
// "@" becomes empty.
QString participantQuery(const QString& text) {
    QString query = text.trimmed();
    if (query.startsWith(QLatin1Char('@'))) {
        query = query.mid(1).trimmed();
    }
    return query;
}

bool participantMatches(const QString& query, const QStringList& characterNames, const QString& name,
                        const QStringList& roleNames) {
    // Takes the text as typed, since it is cleaned here. An empty query matches everyone, so
    // clearing the field shows the full list.
    const QString q = participantQuery(query);
    if (q.isEmpty() || matches(name, q)) {
        return true;
    }
    const auto hit = [&q](const QString& text) { return matches(text, q); };
    return std::any_of(roleNames.begin(), roleNames.end(), hit) ||
           std::any_of(characterNames.begin(), characterNames.end(), hit);
}

QHash<QString, QStringList> characterNamesByOwner(
    const QList<ChatCharacter>& characters,
    const std::function<std::optional<QString>(const QString&)>& nameOf) {
    QHash<QString, QStringList> names;
    for (const ChatCharacter& character : characters) {
        const std::optional<QString> name = nameOf(character.characterId);
        // Characters without a known name are skipped, so an owner with none of them named has no
        // entry. Names keep the order of `characters`, repeats included.
        if (name && !name->isEmpty()) {
            names[character.ownerId].append(*name);
        }
    }
    return names;
}

bool participantsHaveJoinTimes(const QList<ChatParticipant>& participants) {
    const auto timed = std::count_if(participants.begin(), participants.end(),
                                     [](const ChatParticipant& p) { return p.joinedAt > 0; });
    // A join time of 0 or less counts as unknown. With fewer than two known times there is nothing
    // to compare.
    return timed >= 2;
}

QList<ChatParticipant> participantsSorted(const QList<ChatParticipant>& participants, ParticipantSort sort,
                                          const QString& ownerId, const std::optional<ChatRoles>& roles,
                                          const std::optional<QHash<QString, qint64>>& activity,
                                          bool pinOwner) {
    // Nobody is pinned here, so in the name order the owner stands among the others.
    const QList<ChatParticipant> base = participantsInOrder(participants, QString());
    // Also the fallback for both activity orders when no activity is given.
    const auto byRole = [&] {
        return stablySorted(base, [&](const ChatParticipant& a, const ChatParticipant& b) {
            return rankIn(a, ownerId, roles) < rankIn(b, ownerId, roles);
        });
    };
    switch (sort) {
        case ParticipantSort::role:
            return byRole();
        case ParticipantSort::name:
            return base;
        case ParticipantSort::recentlyActive:
            if (!activity) {
                return byRole();
            }
            return stablySorted(base, [&](const ChatParticipant& a, const ChatParticipant& b) {
                // Someone without an entry reads as -1 and comes after even a time of 0. Times of
                // 500, none and 900 give 900, 500, none.
                return activity->value(a.userId, -1) > activity->value(b.userId, -1);
            });
        case ParticipantSort::newest:
            return stablySorted(base, [](const ChatParticipant& a, const ChatParticipant& b) {
                // Negative times are raised to 0, so all unknown join times tie and stand last, in
                // name order.
                return std::max<qint64>(a.joinedAt, 0) > std::max<qint64>(b.joinedAt, 0);
            });
        case ParticipantSort::leastActive:
            break;
    }
    if (!activity) {
        return byRole();
    }
    // `pinOwner` affects this order only; the empty id stands for no pinned person.
    return leastActiveFirst(base, *activity, pinOwner ? ownerId : QString());
}

namespace {
QHash<QString, ParticipantSort>& sortsByChat() {
    static QHash<QString, ParticipantSort> byChat;
    return byChat;
}
}  // namespace

ParticipantSort ParticipantSortMemory::of(const QString& chatId) {
    // A chat with no stored choice starts in role order, and asking does not add an entry.
    return sortsByChat().value(chatId, ParticipantSort::role);
}

ParticipantSort ParticipantSortMemory::set(const QString& chatId, ParticipantSort sort) {
    // Replaces the chat's earlier choice. The order is handed back so that a caller can store and
    // use it in one expression.
    sortsByChat().insert(chatId, sort);
    return sort;
}

}  // namespace zt
