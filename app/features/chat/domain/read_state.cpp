/*
 * Works out who is expected to read a line and how many of them have, by comparing each person's
 * read mark with the line's creation time. readStateOf combines the other two functions. Creation
 * times are cut to whole seconds; join times are compared in seconds, while read marks are in
 * milliseconds and need the factor of 1000.
 */
#include "features/chat/domain/read_state.h"

#include <algorithm>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

QList<ChatParticipant> recipientsOf(const Message& message, const QList<ChatParticipant>& participants,
                                    const QString& me) {
    const qint64 writtenAt = wire::secondsOf(message.createdAt);
    QList<ChatParticipant> out;
    for (const ChatParticipant& p : participants) {
        if (!p.isActive || p.userId == me || p.userId == "ai"_L1 || p.role == "spectator"_L1) {
            continue;
        }
        // Someone who joined in the same second still counts as present: for a line written at
        // second 100, a join at 100 is kept and one at 101 is skipped.
        if (p.joinedAt >= 1 && writtenAt < p.joinedAt) {
            continue;
        }
        out.append(p);
    }
    return out;
}

bool hasRead(const Message& message, const ReadReceipts& receipts, const QString& userId) {
    const auto it = receipts.constFind(userId);
    // No receipt means unread, whatever the age of the line.
    if (it == receipts.constEnd()) {
        return false;
    }
    // Whole seconds, so a line written at 12:00:00.900 counts as written at 12:00:00.000.
    return it.value() >= wire::secondsOf(message.createdAt) * 1000;
}

ReadState readStateOf(const Message& message, const ReadReceipts& receipts,
                      const QList<ChatParticipant>& participants, const QString& me) {
    const QList<ChatParticipant> recipients = recipientsOf(message, participants, me);
    // The check for an empty list also keeps the comparison of counts below from facing zero out
    // of zero.
    if (!recipients.isEmpty()) {
        const auto read = std::count_if(recipients.begin(), recipients.end(), [&](const ChatParticipant& p) {
            return hasRead(message, receipts, p.userId);
        });
        if (read == 0) {
            return ReadState::sent;
        }
        return read == recipients.size() ? ReadState::all : ReadState::partly;
    }
    // With no known recipients nobody can say that all have read, so this part gives at most
    // partly. One mark other than my own is enough.
    for (auto it = receipts.constBegin(); it != receipts.constEnd(); ++it) {
        if (it.key() != me && hasRead(message, receipts, it.key())) {
            return ReadState::partly;
        }
    }
    return ReadState::sent;
}

}  // namespace zt
